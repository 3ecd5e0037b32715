/*
 * Checks and stores a new post in three steps that the route calls in order. parse_new_post checks
 * the multipart form against the composer's limits without storing anything. store_files writes
 * the option pictures and the medium and records their paths in NewPost::files. insert_post writes
 * the post, its files, tags, poll and hashtags through one connection and queues the
 * notifications. The helpers in the anonymous namespace each check one field and throw
 * http::Error, mostly 400 through refuse, so the first failing check decides the reply.
 */
#include "features/posts/create.hpp"

#include <boost/json.hpp>
#include <boost/url/parse.hpp>

#include <set>

#include "features/missions/missions.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/notifications/notifications.hpp"
#include "features/posts/text.hpp"
#include "features/posts/visibility.hpp"
#include "http/params.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::posts {
namespace json = boost::json;

namespace {

// Every check failure routed here becomes a 400 with a message for the page and a machine-readable
// code.
[[noreturn]] void refuse(std::string message, std::string code) { throw http::Error(400, std::move(message), std::move(code)); }

// Parses a form field that holds JSON text. A syntax error becomes 400 INVALID_FIELD, naming the
// field through `what`.
json::value parse_json_field(const PostForm& form, std::string_view name, std::string_view what) {
    boost::system::error_code ec;
    auto v = json::parse(form.text(name), ec);
    if (ec) refuse("El campo " + std::string(what) + " no es válido.", "INVALID_FIELD");
    return v;
}

// Trims before measuring, and measures in UTF-16 units as the page counts.
std::string limited(const json::object& o, std::string_view key, std::size_t max, const std::string& too_long) {
    auto text = http::trim(http::text_field(o, key));
    if (utf16_length(text) > max) refuse(too_long, "TEXT_TOO_LONG");
    return text;
}

bool web_address(const std::string& s) {
    if (s.empty()) return true;
    auto u = boost::urls::parse_absolute_uri(s);
    if (!u) return false;
    const auto scheme = u->scheme_id();
    return (scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) && u->has_authority() &&
           !u->host().empty();
}

// A mute with an end time reports that time both in the message and as mutedUntil. An open-ended
// mute sends mutedUntil as null. Both carry muted: true for the page.
void check_mute(store::Connection& c, std::int64_t author, std::int64_t now) {
    const auto m = moderation::active_mute(c, author, now);
    if (!m) return;
    json::object extra{{"muted", true}};
    if (m->ends_at) {
        extra["mutedUntil"] = store::iso8601(*m->ends_at);
        throw http::Error(403, "Estás silenciado hasta el " + store::iso8601(*m->ends_at) + ".", "MUTED", extra);
    }
    extra["mutedUntil"] = nullptr;
    throw http::Error(403, "Has sido silenciado y no puedes publicar.", "MUTED", extra);
}

std::vector<std::int64_t> parse_tagged(store::Connection& c, const PostForm& form) {
    std::vector<std::int64_t> out;
    // A missing or blank field means no tags rather than an error.
    if (!form.has("taggedUserIds") || http::trim(form.text("taggedUserIds")).empty()) return out;
    const auto v = parse_json_field(form, "taggedUserIds", "de personas etiquetadas");
    if (!v.is_array()) refuse("El campo de personas etiquetadas no es válido.", "INVALID_FIELD");
    std::set<std::int64_t> seen;
    for (const auto& item : v.as_array()) {
        const auto id = http::id_value(&item);
        if (!id) refuse("El campo de personas etiquetadas no es válido.", "INVALID_FIELD");
        // Duplicates are refused inside the loop, before the count check. So 31 ids that include a
        // repeat report DUPLICATE_TAG rather than TOO_MANY_TAGS.
        if (!seen.insert(*id).second) refuse("Cada persona se etiqueta una sola vez.", "DUPLICATE_TAG");
        out.push_back(*id);
    }
    if (out.size() > kMaxTagged)
        refuse("Puedes etiquetar a " + std::to_string(kMaxTagged) + " personas como máximo.", "TOO_MANY_TAGS");
    // Each tagged id costs one query, and the first unknown id rejects the whole post.
    for (const auto id : out)
        if (c.exec("SELECT 1 FROM users WHERE id = $1", id).empty())
            refuse("Una de las personas etiquetadas no existe.", "TAGGED_USER_NOT_FOUND");
    return out;
}

PollInput parse_poll(const PostForm& form, std::int64_t now) {
    const auto v = parse_json_field(form, "poll", "de la encuesta");
    if (!v.is_object()) refuse("La encuesta no es válida.", "INVALID_POLL");
    const auto& o = v.as_object();
    PollInput p;
    p.question = limited(o, "question", kMaxQuestion, "La pregunta supera los 150 caracteres.");
    if (p.question.empty()) refuse("Escribe una pregunta para la encuesta.", "INVALID_POLL");
    const auto* options = o.if_contains("options");
    if (!options || !options->is_array()) refuse("La encuesta no es válida.", "INVALID_POLL");
    std::set<std::string> seen;
    for (const auto& item : options->as_array()) {
        if (!item.is_object()) refuse("La encuesta no es válida.", "INVALID_POLL");
        PollOptionInput opt;
        opt.text = limited(item.as_object(), "text", kMaxOptionText, "Una opción supera los 80 caracteres.");
        if (opt.text.empty()) refuse("Las opciones de la encuesta no pueden estar vacías.", "INVALID_POLL");
        opt.has_image = http::flag_field(item.as_object(), "hasImage");
        // Duplicates are compared after lower(), so "Yes" and "yes" count as the same option. The
        // stored text keeps its case.
        if (!seen.insert(lower(opt.text)).second) refuse("Hay opciones repetidas.", "DUPLICATE_OPTIONS");
        p.options.push_back(std::move(opt));
    }
    // The count limits are checked only after every option has been checked. So an empty option in
    // a list of seven is reported as empty, not as too many.
    if (p.options.size() < kMinOptions) refuse("Necesitas al menos 2 opciones.", "INVALID_POLL");
    if (p.options.size() > kMaxOptions) refuse("Máximo 6 opciones.", "INVALID_POLL");
    p.allow_multiple = http::flag_field(o, "allowMultiple");
    // A missing or null audience keeps the default "everyone"; any string other than the two
    // allowed values is refused.
    if (const auto* a = o.if_contains("audience"); a && !a->is_null()) {
        if (!a->is_string() || (a->as_string() != "everyone" && a->as_string() != "followers"))
            refuse("El público de la encuesta no es válido.", "INVALID_POLL");
        p.audience = std::string(a->as_string());
    }
    if (const auto* e = o.if_contains("expiresAt"); e && !e->is_null()) {
        const auto at = e->is_string() ? store::parse_iso8601(e->as_string()) : std::nullopt;
        if (!at) refuse("La fecha límite de la encuesta no es válida.", "INVALID_POLL");
        // A deadline equal to now counts as already past; it must be strictly later.
        if (*at <= now) refuse("La fecha límite debe ser en el futuro.", "POLL_EXPIRED");
        p.expires_at = at;
    }
    return p;
}

MusicInput parse_music(const PostForm& form) {
    const auto v = parse_json_field(form, "music", "de la música");
    if (!v.is_object()) refuse("La música adjunta no es válida.", "INVALID_MUSIC");
    const auto& o = v.as_object();
    MusicInput m;
    m.title = limited(o, "title", 200, "El título de la canción es demasiado largo.");
    m.author = limited(o, "author", 200, "El autor de la canción es demasiado largo.");
    m.thumb = http::trim(http::text_field(o, "thumb"));
    m.preview_url = http::trim(http::text_field(o, "preview_url"));
    if (m.title.empty()) refuse("La música adjunta no tiene título.", "INVALID_MUSIC");
    // Thumb and preview are optional, but when given they must be web addresses of at most 2000
    // bytes. Here size() counts bytes, not UTF-16 units.
    if (!web_address(m.thumb) || !web_address(m.preview_url) || m.thumb.size() > 2000 || m.preview_url.size() > 2000)
        refuse("La música adjunta tiene una dirección no válida.", "INVALID_MUSIC");
    return m;
}

// Size is checked before content, so an oversized file gets 413 without being inspected. A wrong
// type gets 400.
void check_medium(const Upload& file, bool video, const UploadLimits& limits) {
    if (video) {
        if (file.bytes.size() > limits.video_max_bytes)
            throw http::Error(413, "El video supera el tamaño máximo permitido.", "FILE_TOO_LARGE");
        if (!looks_like_video(file.bytes)) refuse("El archivo no es un video que podamos procesar.", "INVALID_VIDEO");
    } else {
        if (file.bytes.size() > limits.image_max_bytes)
            throw http::Error(413, "La imagen supera el tamaño máximo permitido.", "FILE_TOO_LARGE");
        if (!image_extension(file.bytes)) refuse("La imagen debe ser PNG, JPEG, GIF o WebP.", "INVALID_IMAGE");
    }
}

// Cuts the text to 100 UTF-16 units and marks the cut. A 150-unit text becomes its first 100 units
// plus "...", while a 60-unit text is returned whole.
std::string snippet(const std::string& text) {
    auto s = prefix_utf16(text, 100);
    return s.size() < text.size() ? s + "..." : s;
}

}  // namespace

NewPost parse_new_post(store::Connection& c, std::int64_t author, const PostForm& form, bool video,
                       const UploadLimits& limits, std::int64_t now) {
    // Muting is checked first, so a muted author gets 403 even for a form that is otherwise
    // invalid.
    check_mute(c, author, now);
    NewPost p;
    p.author = author;
    p.content = http::trim(form.text("content"));
    if (utf16_length(p.content) > kMaxContent) refuse("La publicación supera los 500 caracteres.", "CONTENT_TOO_LONG");
    if (form.has("communityId") && !http::trim(form.text("communityId")).empty()) {
        const auto community = http::parse_id(http::trim(form.text("communityId")));
        if (!community) refuse("El identificador de la comunidad no es válido.", "INVALID_ID");
        check_destination(c, author, *community);
    }
    p.tagged = parse_tagged(c, form);
    if (form.has("poll") && !http::trim(form.text("poll")).empty()) p.poll = parse_poll(form, now);
    if (form.has("music") && !http::trim(form.text("music")).empty()) p.music = parse_music(form);

    // The route decides the medium kind. On the video route a missing file is an error; on the
    // picture route it just means the post has no medium.
    if (form.medium) p.medium = video ? MediumKind::video : MediumKind::image;
    else if (video) refuse("Falta el video de la publicación.", "VIDEO_REQUIRED");
    // A poll rules out a medium, and a post needs at least text, a medium or a poll.
    if (p.poll && p.medium != MediumKind::none)
        refuse("Una publicación no puede tener a la vez una encuesta y una foto o video.", "POLL_WITH_MEDIUM");
    if (p.content.empty() && p.medium == MediumKind::none && !p.poll)
        refuse("La publicación no puede estar vacía.", "EMPTY_POST");

    std::size_t with_image = 0;
    if (p.poll)
        for (const auto& o : p.poll->options) with_image += o.has_image ? 1 : 0;
    // Each option flagged hasImage needs exactly one uploaded picture. Example: three options with
    // two flagged need exactly two option_images. store_files relies on this match to pair them in
    // order.
    if (with_image != form.option_images.size())
        refuse("Las imágenes de la encuesta no coinciden con sus opciones.", "POLL_IMAGES_MISMATCH");
    // Files are checked last, after all the cheaper field checks.
    for (const auto& img : form.option_images) check_medium(img, false, limits);
    if (form.medium) check_medium(*form.medium, video, limits);
    return p;
}

// Pictures are paired with flagged options in order: the first uploaded option picture goes to the
// first option with has_image, and so on.
void store_files(const Services& s, const UploadLimits& limits, const PostForm& form, NewPost& post) {
    try {
        std::size_t next_image = 0;
        if (post.poll)
            for (auto& o : post.poll->options)
                if (o.has_image) {
                    // Each path is appended to files right after it is stored, so the catch below
                    // removes exactly what was written.
                    o.image_url = store_image(s, limits, form.option_images.at(next_image++).bytes);
                    post.files.push_back(o.image_url);
                }
        if (post.medium == MediumKind::image) {
            post.image_url = store_image(s, limits, form.medium->bytes);
            post.files.push_back(post.image_url);
        } else if (post.medium == MediumKind::video) {
            post.video = store_video(s, limits, form.medium->bytes);
            post.files.push_back(post.video->url);
            post.files.push_back(post.video->thumb);
        }
    } catch (...) {
        // Removes the files stored so far, then rethrows the original error.
        remove_stored(s, post.files);
        throw;
    }
}

std::int64_t insert_post(store::Connection& c, const NewPost& p, std::int64_t now) {
    std::optional<std::string> image, video_id, video_url, video_thumb;
    if (!p.image_url.empty()) image = p.image_url;
    // A stored video is recorded with a "local:" prefix on its id.
    if (p.video) video_id = "local:" + p.video->id, video_url = p.video->url, video_thumb = p.video->thumb;
    std::optional<std::string> mt, ma, mth, mp;
    if (p.music) mt = p.music->title, ma = p.music->author, mth = p.music->thumb, mp = p.music->preview_url;
    const auto id = c.exec("INSERT INTO posts (user_id, content, image_url, video_id, video_url, video_thumb, "
                           "music_title, music_author, music_thumb, music_preview_url, created_at) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) RETURNING id",
                           p.author, p.content, image, video_id, video_url, video_thumb, mt, ma, mth, mp, now)
                        .first()
                        .integer("id");
    // post_files records every stored path against the new post id.
    for (const auto& f : p.files) c.exec("INSERT INTO post_files (post_id, path) VALUES ($1, $2)", id, f);
    for (std::size_t i = 0; i < p.tagged.size(); ++i)
        c.exec("INSERT INTO post_mentions (post_id, user_id, position) VALUES ($1, $2, $3)", id, p.tagged[i], i);
    if (p.poll) {
        const auto poll_id = c.exec("INSERT INTO polls (post_id, question, allow_multiple, audience, expires_at) "
                                    "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                                    id, p.poll->question, p.poll->allow_multiple, p.poll->audience, p.poll->expires_at)
                                 .first()
                                 .integer("id");
        for (std::size_t i = 0; i < p.poll->options.size(); ++i) {
            const auto& o = p.poll->options[i];
            // Options keep their form order through position. An option without a picture stores
            // NULL.
            c.exec("INSERT INTO poll_options (poll_id, position, option_text, image_url) VALUES ($1, $2, $3, $4)",
                   poll_id, i, o.text, o.image_url.empty() ? std::nullopt : std::optional<std::string>(o.image_url));
        }
    }
    for (const auto& tag : hashtags(p.content))
        c.exec("INSERT INTO post_hashtags (post_id, hashtag) VALUES ($1, $2)", id, tag);

    notifications::NewNotification note;
    note.sender_id = p.author;
    note.post_id = id;
    note.type = "post_mention";
    note.content = "publicó y te etiquetó en una publicación";
    // The same note object is reused. Tagged users get "post_mention" first; then the type and
    // content are changed for the followers.
    for (const auto user : p.tagged) {
        note.recipient_id = user;
        notifications::notify(c, note);
    }
    const std::set<std::int64_t> tagged(p.tagged.begin(), p.tagged.end());
    note.type = "new_post";
    // Example: the content "hi" on a video gives "hi [VIDEO]", and an empty video post gives
    // "[VIDEO]".
    note.content = snippet(p.content) + (p.video ? (p.content.empty() ? "[VIDEO]" : " [VIDEO]") : "");
    // friend is 1 when the author also follows that follower back; it is passed on as is_friend.
    for (const auto& r : c.exec("SELECT f.follower_id, CASE WHEN EXISTS (SELECT 1 FROM follows b WHERE "
                                "b.follower_id = $1 AND b.followee_id = f.follower_id) THEN 1 ELSE 0 END AS friend "
                                "FROM follows f WHERE f.followee_id = $1",
                                p.author)
                             .rows) {
        const auto follower = r.integer("follower_id");
        if (tagged.contains(follower)) continue;  // told by "post_mention" already
        note.recipient_id = follower;
        note.is_friend = r.integer("friend") != 0;
        notifications::notify(c, note);
    }
    // Mission progress is recorded through the same connection as the post.
    missions::record_progress(c, p.author, "create_post", now);
    return id;
}

}  // namespace zn::features::posts
