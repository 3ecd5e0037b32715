// Relayed media: photos, videos and voice notes travel as binary attachments of
// "send_media_relay". A new album or voice note becomes one stored message whose content is built
// here; every item is passed on to the participants and kept as a temporary copy that members may
// fetch. A re-send (isNew false) answers one member's "request_media_relay" and goes to that member only.
#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/store.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {
// Upper bound on the items of one "send_media_relay"; read_items refuses an eleventh item with
// TOO_MANY_FILES before it reads any item.
constexpr std::size_t kMaxItems = 10;
// Per-item limit of 15 × 1024 × 1024 = 15,728,640 bytes; a file one byte larger is refused with
// FILE_TOO_LARGE.
constexpr std::size_t kMaxItemBytes = 15u * 1024u * 1024u;

// One validated item paired with the position of its bytes among the socket message's buffers, so
// the bytes stay in the message until they are staged or relayed.
struct Incoming {
    MediaItem item;
    std::size_t buffer = 0;  // index into the message's binary buffers
};

// The items of a payload, or a refusal.
std::variant<std::vector<Incoming>, Refusal> read_items(const json::object& p, const sio::Message& m) {
    // Validation stops at the first bad item and returns its refusal, so a payload is taken whole
    // or not at all; a missing, non-array or empty "items" is NO_ITEMS.
    const auto* items = p.if_contains("items");
    if (!items || !items->is_array() || items->get_array().empty())
        return Refusal{"No hay archivos que enviar.", "NO_ITEMS"};
    if (items->get_array().size() > kMaxItems) return Refusal{"Puedes enviar hasta 10 archivos a la vez.", "TOO_MANY_FILES"};
    std::vector<Incoming> out;
    for (const auto& v : items->get_array()) {
        if (!v.is_object()) return Refusal{"Archivo no válido.", "INVALID_ITEM"};
        const auto& o = v.get_object();
        // "file" is resolved through the message's binary attachments; a missing field or one
        // binary_of does not resolve gives null and the INVALID_ITEM refusal below.
        const auto* file = o.if_contains("file") ? m.binary_of(o.at("file")) : nullptr;
        if (!file || file->empty()) return Refusal{"Falta el contenido de un archivo.", "INVALID_ITEM"};
        if (file->size() > kMaxItemBytes) return Refusal{"Un archivo supera el límite de 15MB.", "FILE_TOO_LARGE"};
        Incoming in;
        // The recorded size is the attachment's real byte count, not a size the client states.
        in.item = MediaItem{http::text_field(o, "mediaId"), http::text_field(o, "type"), http::text_field(o, "lqPreview"),
                            http::text_field(o, "duration"), file->size()};
        if (auto why = invalid_media_item(in.item)) return Refusal{"Archivo no válido: " + *why + ".", "INVALID_ITEM"};
        // The index comes from the placeholder object's "num"; new_media_message and resend_media
        // use it to index m.buffers.
        in.buffer = std::size_t(o.at("file").get_object().at("num").to_number<std::int64_t>());
        out.push_back(std::move(in));
    }
    return out;
}

// The fields of one "receive_media_relay" event; the item's bytes are its only attachment.
sio::Message relay_event(const json::object& base, const MediaItem& item, std::string bytes) {
    // Each event starts from a copy of the shared base, so one base serves every item of an album.
    json::object o = base;
    // The placeholder always names attachment 0, because the outgoing message carries this one
    // item's bytes as its single buffer.
    o["file"] = json::object{{"_placeholder", true}, {"num", 0}};
    o["type"] = item.type;
    o["mediaId"] = item.media_id;
    o["lqPreview"] = item.preview;
    // An empty duration is sent as JSON null rather than as an empty string.
    o["duration"] = item.duration.empty() ? json::value(nullptr) : json::value(item.duration);
    o["totalSize"] = item.size;
    sio::Message msg;
    msg.args.push_back(std::move(o));
    msg.buffers.push_back(std::move(bytes));
    return msg;
}

// The stored record of a media id, or nullopt when it was never stored; callers read its
// conversation, sender_id, message_id, type and lq columns.
std::optional<store::Row> media_row(store::Connection& c, const std::string& media_id) {
    auto r = c.exec("SELECT * FROM chat_media WHERE media_id = $1", media_id);
    if (r.empty()) return std::nullopt;
    return r.rows.front();
}

// Used on both the refusal path and the failure path, so no staged file outlives a message that
// was not stored.
void discard_all(const TempMedia& media, const std::vector<TempMedia::Staged>& staged) {
    for (const auto& s : staged) media.discard(s);
}

// Order: the access check on a plain connection, staging of every file, then one write transaction
// that checks again, inserts the message and its chat_media rows and publishes the staged files;
// afterwards the sender gets "media_confirmed" and the reply, and the participants one
// "receive_media_relay" per item.
void new_media_message(Context& ctx, RealtimeRequest& r, const Room& room, std::vector<Incoming> items) {
    const auto& p = r.payload;
    const auto me = r.actor;
    auto& m = r.message;
    const auto refuse = [&](const Refusal& refusal) { r.refuse(refusal); };
    std::vector<MediaItem> list;
    for (const auto& in : items) list.push_back(in.item);
    // A grid when the client asks for one or whenever there is more than one item; a single item
    // without "isGrid" is not a grid.
    const bool grid = http::flag_field(p, "isGrid") || list.size() > 1;
    const std::string content = media_content(list, grid);

    // Check access before anything touches the disk, stage the files, then check again and publish
    // them in the transaction that stores the message.
    const auto check = [&](store::Connection& c) -> std::optional<Refusal> {
        // Refusals come in this order: write access, then each item's role permission, then
        // ownership of each media id; the first failure wins.
        const auto viewer = viewer_of(c, room, me);
        if (!viewer.can_write) return Refusal{"No participas en esta conversación.", "NOT_PARTICIPANT"};
        if (viewer.group)
            for (const auto& it : list) {
                // AUDIO needs can_send_voice and every other type needs can_send_photos; these
                // role checks apply only when the viewer has a group.
                if (it.type == "AUDIO" && !viewer.group->permissions.can_send_voice)
                    return Refusal{"Tu rol no permite enviar notas de voz.", "FORBIDDEN_BY_ROLE"};
                if (it.type != "AUDIO" && !viewer.group->permissions.can_send_photos)
                    return Refusal{"Tu rol no permite enviar fotos ni vídeos.", "FORBIDDEN_BY_ROLE"};
            }
        // A media id that is already stored passes only when it belongs to this conversation and
        // this sender, and the INSERT below then overwrites it; any other owner gives
        // MEDIA_ID_TAKEN.
        for (const auto& it : list)
            if (const auto row = media_row(c, it.media_id);
                row && (row->text("conversation") != room.key || row->integer("sender_id") != me))
                return Refusal{"Ese identificador de archivo ya está en uso.", "MEDIA_ID_TAKEN"};
        return std::nullopt;
    };
    // First pass, so a sender who is refused never causes a file to be staged.
    if (auto refusal = store::with_connection(ctx.s.db, check)) return refuse(*refusal);

    std::vector<TempMedia::Staged> staged;
    json::object record;
    std::vector<std::int64_t> members;
    try {
        // Staging runs outside the transaction; if one stage throws, the catch discards those
        // already staged.
        for (const auto& in : items) staged.push_back(ctx.media.stage(in.item, m.buffers[in.buffer]));
        std::optional<Refusal> refused;
        store::with_write(ctx.s.db, [&](store::Connection& c) {
            // Second pass inside the transaction, catching access or media ids that changed since
            // the first pass; on a refusal the lambda returns before writing anything.
            if ((refused = check(c))) return;
            const auto now = store::now_ms();
            NewMessage msg{room, me, content, http::id_value(p, "parent_message_id"), client_extra(p)};
            const auto id = insert_message(c, std::move(msg), now);
            after_message_sent(c, room, me, id, content, now);
            // ON CONFLICT moves a media id the same sender reused, which check allows, to the new
            // message and refreshes its type, size, preview and time.
            for (const auto& it : list)
                c.exec("INSERT INTO chat_media (media_id, conversation, message_id, sender_id, type, size, lq, created_at) "
                       "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (media_id) DO UPDATE SET "
                       "message_id = $3, type = $5, size = $6, lq = $7, created_at = $8",
                       it.media_id, room.key, id, me, it.type, std::int64_t(it.size), it.preview, now);
            // Files become published only in the same transaction that writes the message and its
            // media rows.
            for (const auto& s : staged) ctx.media.publish(s);
            // The record and the participant list are read in the same transaction, so they match
            // what was just stored.
            record = message_record(c, room, id, me);
            members = participants(c, room);
        });
        if (refused) {
            discard_all(ctx.media, staged);
            return refuse(*refused);
        }
    } catch (const std::exception& e) {
        discard_all(ctx.media, staged);
        log::error(std::string("[Chat] send_media_relay failed: ") + e.what());
        return refuse({"No se pudo guardar el mensaje. Inténtalo de nuevo.", "SERVER_ERROR"});
    }

    ctx.s.notify_events();
    // The sending socket receives the stored record paired with the tempId it sent.
    r.socket->emit("media_confirmed", json::array{json::object{{"tempId", r.temp_id}, {"realMessage", record}}});
    // The relay base is the record without reactions, marked new, with the whole grid content and
    // the room name added; every item's event copies it.
    json::object base = record;
    base.erase("reactions");
    base["isNew"] = true;
    base["fullGridContent"] = content;
    base["roomName"] = room.key;
    for (auto& in : items)
        ctx.deliver(members, "receive_media_relay", relay_event(base, in.item, std::move(m.buffers[in.buffer])), r.socket->id());
    r.reply({{"message", record}});
    // Runs only on the success path, after the reply.
    ctx.prune_media();
}

// Sends one item to the member who asked for it; no message is stored. The temporary copy is
// restored only when the sender is the file's author, the type matches the stored one and the copy
// is missing.
void resend_media(Context& ctx, RealtimeRequest& r, const Room& room, Incoming in) {
    const auto& p = r.payload;
    const auto me = r.actor;
    auto& m = r.message;
    const auto refuse = [&](const Refusal& refusal) { r.refuse(refusal); };
    const auto requester = http::id_value(p, "receiver_id");
    // receiver_id names the member who asked; it must be present and differ from the sender.
    if (!requester || *requester == me) return refuse({"Falta quién pidió el archivo.", "INVALID_REQUESTER"});
    std::optional<Refusal> refused;
    std::optional<std::int64_t> message_id;
    bool refresh = false;
    store::with_connection(ctx.s.db, [&](store::Connection& c) {
        // Both the sender and the requester must be able to read the conversation, the sender
        // checked first.
        if (!viewer_of(c, room, me).can_read) return void(refused = Refusal{"No participas en esta conversación.", "NOT_PARTICIPANT"});
        const auto asker = viewer_of(c, room, *requester);
        if (!asker.can_read) return void(refused = Refusal{"Ese usuario no participa en esta conversación.", "NOT_PARTICIPANT"});
        // With no stored row the relay still goes ahead, with message_id null and no copy
        // restored.
        if (const auto row = media_row(c, in.item.media_id)) {
            if (row->text("conversation") != room.key) return void(refused = Refusal{"Ese archivo es de otra conversación.", "WRONG_CONVERSATION"});
            message_id = row->opt_integer("message_id");
            // A requester who cannot see the file's message is refused even though both are
            // members.
            if (message_id && !asker.sees(*message_id)) return void(refused = Refusal{"Ese archivo ya no está disponible.", "NOT_VISIBLE"});
            // Only the author may put back the temporary copy, and only with the type it was sent as.
            refresh = row->integer("sender_id") == me && row->text("type") == in.item.type && !ctx.media.has(in.item);
        }
    });
    if (refused) return refuse(*refused);
    if (refresh) {
        try {
            // A failed restore is only logged; the requester still gets the bytes below.
            ctx.media.publish(ctx.media.stage(in.item, m.buffers[in.buffer]));
        } catch (const std::exception& e) {
            log::error(std::string("[Chat] temporary copy not restored: ") + e.what());
        }
    }
    // isNew false marks a re-send; message_id is the stored row's or null.
    json::object base{{"sender_id", me},
                      {"receiver_id", *requester},
                      {"group_id", room.group_id ? json::value(*room.group_id) : json::value(nullptr)},
                      {"isNew", false},
                      {"roomName", room.key},
                      {"message_id", message_id ? json::value(*message_id) : json::value(nullptr)}};
    // Only the requester is addressed, and the item's bytes are moved out of the request.
    ctx.deliver({*requester}, "receive_media_relay", relay_event(base, in.item, std::move(m.buffers[in.buffer])));
    r.reply();
}

}  // namespace

void install_media_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime) {
    RealtimeRules send_rules;
    send_rules.not_signed_in = {"Inicia sesión para enviar archivos.", "NOT_AUTHENTICATED"};
    send_rules.bad_payload = {"La conversación no es válida.", "INVALID_ROOM"};
    realtime.on("send_media_relay", send_rules, [ctx](RealtimeRequest& r) {
        const auto room = room_of_payload(r.payload, r.actor);
        if (!room) return r.refuse({"La conversación no es válida.", "INVALID_ROOM"});
        auto items = read_items(r.payload, r.message);
        if (auto* refusal = std::get_if<Refusal>(&items)) return r.refuse(*refusal);
        auto& list = std::get<std::vector<Incoming>>(items);
        // "isNew" counts as true when absent; a re-send uses only the first item and ignores any
        // others.
        if (http::flag_field(r.payload, "isNew", true)) return new_media_message(*ctx, r, *room, std::move(list));
        resend_media(*ctx, r, *room, std::move(list.front()));
    });

    RealtimeRules request_rules;
    request_rules.not_signed_in = {"Inicia sesión.", "NOT_AUTHENTICATED"};
    request_rules.bad_payload = {"Falta el archivo pedido.", "INVALID_MEDIA"};
    realtime.on("request_media_relay", request_rules, [ctx](RealtimeRequest& r) {
        const auto& p = r.payload;
        const auto me = r.actor;
        const auto media_id = http::text_field(p, "mediaId");
        // The media id must be 1 to 4096 bytes long.
        if (media_id.empty() || media_id.size() > 4096) return r.refuse({"Falta el archivo pedido.", "INVALID_MEDIA"});
        const auto room = room_of_payload(p, me);
        if (!room) return r.refuse({"La conversación no es válida.", "INVALID_ROOM"});
        std::optional<Refusal> refused;
        std::string lq;
        std::vector<std::int64_t> targets;
        store::with_connection(ctx->s.db, [&](store::Connection& c) {
            const auto viewer = viewer_of(c, *room, me);
            if (!viewer.can_read) return void(refused = Refusal{"No participas en esta conversación.", "NOT_PARTICIPANT"});
            std::optional<std::int64_t> holder;
            // An unknown media id is not refused: holder stays empty and lq stays an empty string,
            // so the request falls through to the online members.
            if (const auto row = media_row(c, media_id)) {
                if (row->text("conversation") != room->key)
                    return void(refused = Refusal{"Ese archivo es de otra conversación.", "WRONG_CONVERSATION"});
                if (const auto mid = row->opt_integer("message_id"); mid && !viewer.sees(*mid))
                    return void(refused = Refusal{"Ese archivo ya no está disponible.", "NOT_VISIBLE"});
                holder = row->integer("sender_id");
                lq = row->text("lq");
            }
            auto members = participants(c, *room);
            // The requester is never a target of their own request.
            std::erase(members, me);
            const auto online = [&](std::int64_t u) { return ctx->io.user_socket_count(u) > 0; };
            const auto target = http::id_value(p, "targetUserId");
            // The named partner, else the author of the file, else every other member who is online
            // (they received the file too and keep it).
            if (target && std::find(members.begin(), members.end(), *target) != members.end())
                targets = {*target};
            else if (holder && std::find(members.begin(), members.end(), *holder) != members.end() && online(*holder))
                targets = {*holder};
            else
                for (const auto u : members)
                    if (online(u)) targets.push_back(u);
        });
        if (refused) return r.refuse(*refused);
        ctx->deliver(targets, "media_request_incoming",
                     json::object{{"mediaId", media_id}, {"requesterId", me}, {"roomName", room->key}, {"lqPreview", lq}});
        // "routed" counts the users addressed; it can be 0 when nobody is online, and the request
        // still succeeds.
        r.reply({{"message", ""}, {"routed", targets.size()}});
    });
}

}  // namespace zn::features::chat
