/*
 * Holds the chat tables and the queries over them. Each user's place in a conversation is a
 * chat_participants row that keeps a read position, a clear point, an optional visibility cap and
 * a mute end time. viewer_of turns group membership, or the existence of both users of a direct
 * room, plus that row into a Viewer whose window is the ids above cleared_through and up to
 * visible_through. Paging, media listing and counting all filter messages by that window.
 * insert_message writes a message together with its mentions, and message_records turns stored
 * rows into client JSON with author, role, read state and grouped reactions.
 */
#include "features/chat/store.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "features/chat/content.hpp"
#include "features/chat/retries.hpp"
#include "store/time.hpp"

namespace zn::features::chat {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // chat_messages are grouped by a textual conversation key. Deleting a message cascades to its
    // mentions and reactions, while chat_media only loses its message_id, so a file's row outlives
    // its message.
    return {{"chat/0001_create", R"sql(
CREATE TABLE chat_messages (
    id {{ID}},
    conversation TEXT NOT NULL,
    sender_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    receiver_id BIGINT,
    group_id BIGINT,
    content TEXT NOT NULL,
    parent_message_id BIGINT,
    extra TEXT NOT NULL DEFAULT '{}',
    created_at BIGINT NOT NULL
);
CREATE INDEX chat_messages_conversation ON chat_messages (conversation, id);
CREATE TABLE chat_participants (
    conversation TEXT NOT NULL,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    last_read_id BIGINT NOT NULL DEFAULT 0,
    cleared_through BIGINT NOT NULL DEFAULT 0,
    visible_through BIGINT,
    muted_until BIGINT,
    PRIMARY KEY (conversation, user_id)
);
CREATE INDEX chat_participants_user ON chat_participants (user_id);
CREATE TABLE chat_mentions (
    message_id BIGINT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
    conversation TEXT NOT NULL,
    user_id BIGINT NOT NULL,
    PRIMARY KEY (message_id, user_id)
);
CREATE INDEX chat_mentions_user ON chat_mentions (user_id, conversation, message_id);
CREATE TABLE chat_reactions (
    message_id BIGINT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
    conversation TEXT NOT NULL,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    emoji TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (message_id, user_id, emoji)
);
CREATE INDEX chat_reactions_conversation ON chat_reactions (conversation, message_id);
CREATE TABLE chat_media (
    media_id TEXT PRIMARY KEY,
    conversation TEXT NOT NULL,
    message_id BIGINT REFERENCES chat_messages(id) ON DELETE SET NULL,
    sender_id BIGINT NOT NULL,
    type TEXT NOT NULL,
    size BIGINT NOT NULL,
    lq TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL
);
CREATE INDEX chat_media_conversation ON chat_media (conversation, created_at);
CREATE INDEX chat_media_created ON chat_media (created_at);
)sql"},
            sent_ids_migration()};
}

namespace {

bool user_exists(store::Connection& c, std::int64_t id) {
    // Used to check that both users of a direct room still exist.
    return !c.exec("SELECT 1 FROM users WHERE id = $1", id).empty();
}

std::optional<store::Row> participant_row(store::Connection& c, const std::string& conversation, std::int64_t user_id) {
    auto r = c.exec("SELECT * FROM chat_participants WHERE conversation = $1 AND user_id = $2", conversation, user_id);
    if (r.empty()) return std::nullopt;
    return r.rows.front();
}

json::value parse_or_null(const std::string& text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    // Unparsable extra text gives a null value, so message_records starts that record from an
    // empty object.
    return ec ? json::value() : v;
}

}  // namespace

Viewer viewer_of(store::Connection& c, const Room& room, std::int64_t user_id) {
    Viewer v;
    v.user_id = user_id;
    if (room.is_group()) {
        auto access = groups::access_of(c, *room.group_id, user_id);
        // A kicked user, or someone with a membership row who is not an active member, keeps read
        // access but loses write access.
        const bool former = access.is_kicked || (!access.member && groups::membership(c, *room.group_id, user_id));
        v.can_read = access.member || former;
        v.can_write = access.member;
        v.group = std::move(access);
    } else {
        const auto partner = room.partner_of(user_id);
        // Partner id 0 means the user is not one of the room's two users, so neither reading nor
        // writing is allowed.
        v.can_read = v.can_write = partner != 0 && user_exists(c, partner) && user_exists(c, user_id);
    }
    // Unreadable viewers keep the default window fields, and no participant row is read for them.
    if (!v.can_read) return v;
    if (const auto p = participant_row(c, room.key, user_id)) {
        v.cleared_through = p->integer("cleared_through");
        v.last_read_id = p->integer("last_read_id");
        // A reader who cannot write sees only up to the cap close_participant recorded; a missing
        // cap or row gives 0, which hides every message.
        if (!v.can_write) v.visible_through = p->opt_integer("visible_through").value_or(0);
    } else if (!v.can_write) {
        v.visible_through = 0;
    }
    return v;
}

std::vector<std::int64_t> participants(store::Connection& c, const Room& room) {
    // Groups count only active members; a direct room is always its two users, whether or not they
    // have participant rows.
    if (room.is_group()) return groups::active_members(c, *room.group_id);
    return {room.a, room.b};
}

void ensure_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id) {
    if (participant_row(c, conversation, user_id)) return;
    // A member who joins later starts with everything before them read.
    c.exec("INSERT INTO chat_participants (conversation, user_id, last_read_id) "
           "VALUES ($1, $2, (SELECT COALESCE(MAX(id), 0) FROM chat_messages WHERE conversation = $1))",
           conversation, user_id);
}

void open_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id) {
    ensure_participant(c, conversation, user_id);
    // A NULL cap removes the upper limit that close_participant stored, so viewer_of no longer
    // reads a cap for this user.
    c.exec("UPDATE chat_participants SET visible_through = NULL WHERE conversation = $1 AND user_id = $2",
           conversation, user_id);
}

void close_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id) {
    ensure_participant(c, conversation, user_id);
    // Freezes the user's view at the newest message present now; anything later falls outside
    // their window.
    c.exec("UPDATE chat_participants SET visible_through = "
           "(SELECT COALESCE(MAX(id), 0) FROM chat_messages WHERE conversation = $1) "
           "WHERE conversation = $1 AND user_id = $2",
           conversation, user_id);
}

json::object client_extra(const json::object& payload) {
    // Keys the server sets itself are dropped, so what a client sends can never take the place of
    // a field message_records writes.
    static const std::set<std::string, std::less<>> kOwned{
        "message_id", "sender_id", "receiver_id", "group_id", "username", "profile_pic_url", "equipped_frame",
        "role", "author_color", "author_icon", "content", "created_at", "is_read", "reactions",
        "parent_message_id", "roomName", "mediaItems", "mediaBlob", "tempId", "items", "file", "isNew",
        "isGrid", "message_count"};
    json::object extra;
    for (const auto& [k, v] : payload)
        if (!kOwned.contains(k)) extra[k] = v;
    return extra;
}

std::int64_t insert_message(store::Connection& c, NewMessage m, std::int64_t now) {
    const auto& room = m.room;
    // A direct message creates rows for both users; in a group only the sender's row is ensured,
    // since members get theirs elsewhere.
    for (const auto user : room.is_group() ? std::vector<std::int64_t>{m.sender_id} : std::vector{room.a, room.b})
        ensure_participant(c, room.key, user);
    if (m.parent_message_id) {
        const auto p = c.exec("SELECT conversation FROM chat_messages WHERE id = $1", *m.parent_message_id);
        // A reply target that is missing or belongs to another conversation is dropped rather than
        // refused.
        if (p.empty() || p.first().text("conversation") != room.key) m.parent_message_id.reset();
    }
    std::optional<std::int64_t> receiver;
    if (!room.is_group()) receiver = room.partner_of(m.sender_id);
    const auto id = c.exec("INSERT INTO chat_messages (conversation, sender_id, receiver_id, group_id, content, "
                           "parent_message_id, extra, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                           room.key, m.sender_id, receiver, room.group_id, m.content, m.parent_message_id,
                           json::serialize(m.extra), now)
                        .first()
                        .integer("id");

    // Who this message mentions: named users, everyone, holders of a named role, the author answered.
    const auto found = find_mentions(m.content);
    // A set, so a user mentioned several ways gets only one chat_mentions row.
    std::set<std::int64_t> mentioned;
    const auto members = participants(c, room);
    const std::set<std::int64_t> member_set(members.begin(), members.end());
    for (const auto u : found.users) mentioned.insert(u);
    if (found.everyone) mentioned.insert(members.begin(), members.end());
    // Role mentions apply only in groups; in a direct room they are ignored.
    if (room.is_group())
        for (const auto role : found.roles)
            for (const auto& r : c.exec("SELECT user_id FROM chat_member_roles WHERE group_id = $1 AND role_id = $2",
                                        *room.group_id, role)
                                     .rows)
                mentioned.insert(r.integer("user_id"));
    if (m.parent_message_id) {
        const auto p = c.exec("SELECT sender_id FROM chat_messages WHERE id = $1", *m.parent_message_id);
        // Replying mentions the author of the parent message.
        if (!p.empty()) mentioned.insert(p.first().integer("sender_id"));
    }
    for (const auto u : mentioned)
        if (u != m.sender_id && member_set.contains(u))
            c.exec("INSERT INTO chat_mentions (message_id, conversation, user_id) VALUES ($1, $2, $3)", id, room.key, u);

    // The sender's own message counts as read for them, and the position only moves forward.
    c.exec("UPDATE chat_participants SET last_read_id = $3 WHERE conversation = $1 AND user_id = $2 AND last_read_id < $3",
           room.key, m.sender_id, id);
    return id;
}

bool advance_read(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::int64_t message_id) {
    ensure_participant(c, conversation, user_id);
    // True only when the position moved; with last_read_id 50, marking 48 changes nothing and
    // returns false.
    return c.exec("UPDATE chat_participants SET last_read_id = $3 WHERE conversation = $1 AND user_id = $2 "
                  "AND last_read_id < $3",
                  conversation, user_id, message_id)
               .changes > 0;
}

json::array group_reads(store::Connection& c, std::int64_t group_id) {
    json::array reads;
    // Members without a participant row report 0; each row carries the same value under two keys.
    for (const auto& r : c.exec("SELECT m.user_id, u.profile_pic_url, COALESCE(p.last_read_id, 0) AS last_read_id "
                                "FROM chat_group_members m JOIN users u ON u.id = m.user_id "
                                "LEFT JOIN chat_participants p ON p.conversation = $2 AND p.user_id = m.user_id "
                                "WHERE m.group_id = $1 AND m.status = 'active' ORDER BY m.user_id",
                                group_id, group_room(group_id))
                          .rows)
        reads.push_back(json::object{{"readerId", r.integer("user_id")},
                                     {"readerAvatar", r.text("profile_pic_url")},
                                     {"lastReadId", r.integer("last_read_id")},
                                     {"last_read_message_id", r.integer("last_read_id")}});
    return reads;
}

json::array conversation_media(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t limit) {
    json::array out;
    if (!viewer.can_read) return out;
    // Uses the Viewer's window; media rows with a NULL message_id never match the comparisons, so
    // they are not listed.
    for (const auto& r : c.exec("SELECT media_id, type, lq FROM chat_media WHERE conversation = $1 AND message_id > $2 "
                                "AND message_id <= $3 ORDER BY message_id DESC, media_id LIMIT $4",
                                room.key, viewer.cleared_through, viewer.visible_through, limit)
                          .rows)
        out.push_back(json::object{{"id", r.text("media_id")}, {"type", r.text("type")}, {"lq", r.text("lq")}});
    return out;
}

json::object author_fields(store::Connection& c, std::int64_t user_id) {
    json::object o;
    const auto r = c.exec("SELECT username, profile_pic_url, equipped_frame FROM users WHERE id = $1", user_id);
    if (r.empty()) {
        // Placeholder author used when the sender's user row no longer exists.
        o["username"] = "Usuario";
        o["profile_pic_url"] = "/uploads/avatars/default-avatar.png";
        o["equipped_frame"] = "";
        return o;
    }
    const auto& row = r.first();
    o["username"] = row.text("username");
    o["profile_pic_url"] = row.text("profile_pic_url");
    o["equipped_frame"] = row.text("equipped_frame");
    return o;
}

json::array message_records(store::Connection& c, const Room& room, const std::vector<store::Row>& rows,
                            std::int64_t viewer_id) {
    json::array out;
    if (rows.empty()) return out;

    std::map<std::int64_t, json::object> authors;
    std::map<std::int64_t, groups::Identity> identity;
    if (room.is_group()) identity = groups::identities(c, *room.group_id);
    std::map<std::int64_t, std::int64_t> read_by;
    // Read positions of every participant are loaded once and used for is_read on each row.
    for (const auto& r : c.exec("SELECT user_id, last_read_id FROM chat_participants WHERE conversation = $1", room.key).rows)
        read_by[r.integer("user_id")] = r.integer("last_read_id");

    // Reactions are fetched for the id range from lowest to highest; a range can include ids that
    // are not among these rows, whose reactions are simply never looked up.
    std::int64_t lo = rows.front().integer("id"), hi = lo;
    for (const auto& r : rows) {
        lo = std::min(lo, r.integer("id"));
        hi = std::max(hi, r.integer("id"));
    }
    std::map<std::int64_t, json::array> reactions;
    // One row per message and emoji, with the count, whether the viewer is among the reactors, and
    // emojis ordered by their first reaction.
    for (const auto& r : c.exec("SELECT message_id, emoji, COUNT(*) AS n, MAX(CASE WHEN user_id = $4 THEN 1 ELSE 0 END) AS mine, "
                                "MIN(created_at) AS first_at FROM chat_reactions "
                                "WHERE conversation = $1 AND message_id >= $2 AND message_id <= $3 "
                                "GROUP BY message_id, emoji ORDER BY message_id, first_at",
                                room.key, lo, hi, viewer_id)
                          .rows)
        reactions[r.integer("message_id")].push_back(
            json::object{{"emoji", r.text("emoji")}, {"count", r.integer("n")}, {"is_mine", r.integer("mine") != 0}});

    for (const auto& r : rows) {
        const auto id = r.integer("id");
        const auto sender = r.integer("sender_id");
        json::object o;
        // Client extras form the base of the record, and the fields set after this overwrite any
        // key of the same name.
        if (auto extra = parse_or_null(r.text("extra")); extra.is_object()) o = std::move(extra.as_object());
        o["message_id"] = id;
        o["sender_id"] = sender;
        if (auto rc = r.opt_integer("receiver_id")) o["receiver_id"] = *rc;
        else o["receiver_id"] = nullptr;
        if (auto g = r.opt_integer("group_id")) o["group_id"] = *g;
        else o["group_id"] = nullptr;
        // author_fields always returns three keys, so each sender is looked up once per call.
        auto& author = authors.try_emplace(sender, json::object{}).first->second;
        if (author.empty()) author = author_fields(c, sender);
        for (const auto& [k, v] : author) o[k] = v;
        // In a direct room the identity map is empty and operator[] adds a default entry, which
        // gives the null role branch.
        const auto& top = identity[sender].top;
        if (top) {
            o["role"] = json::object{{"name", top->name}, {"color", top->color}};
            o["author_color"] = top->color;
            if (top->icon.empty()) o["author_icon"] = nullptr;
            else o["author_icon"] = top->icon;
        } else {
            o["role"] = nullptr;
            o["author_color"] = nullptr;
            o["author_icon"] = nullptr;
        }
        o["content"] = r.text("content");
        o["created_at"] = store::iso8601(r.integer("created_at"));
        bool read = false;
        if (room.is_group()) {
            for (const auto& [user, pos] : read_by)
                if (user != sender && pos >= id) read = true;
        } else {
            // A direct message is read when the partner's position is at or past it; a missing
            // partner entry reads as 0.
            read = read_by[room.partner_of(sender)] >= id;
        }
        o["is_read"] = read;
        o["reactions"] = reactions.contains(id) ? reactions[id] : json::array{};
        if (auto p = r.opt_integer("parent_message_id")) o["parent_message_id"] = *p;
        else if (!o.contains("parent_message_id")) o["parent_message_id"] = nullptr;
        out.push_back(std::move(o));
    }
    return out;
}

json::object message_record(store::Connection& c, const Room& room, std::int64_t message_id, std::int64_t viewer_id) {
    const auto r = c.exec("SELECT * FROM chat_messages WHERE id = $1", message_id);
    // An unknown id gives an empty object, with no reactions key.
    if (r.empty()) return {};
    auto records = message_records(c, room, r.rows, viewer_id);
    return std::move(records.front().as_object());
}

Page history(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t limit, std::int64_t offset,
             std::int64_t max_bytes) {
    Page page;
    if (!viewer.can_read || limit <= 0) return page;
    // Sizes first, so that only what fits in the answer is read: the newest messages of the page
    // until their text reaches `max_bytes` (one at least, so every message can be read).
    const auto sizes = c.exec("SELECT LENGTH(CAST(content AS BLOB)) + LENGTH(CAST(extra AS BLOB)) AS size "
                              "FROM chat_messages WHERE conversation = $1 AND id > $2 AND id <= $3 "
                              "ORDER BY id DESC LIMIT $4 OFFSET $5",
                              room.key, viewer.cleared_through, viewer.visible_through, limit + 1, offset)
                           .rows;
    // Example with limit 3 and max_bytes 1000: sizes 600, 500, 200 and one extra row give take 1,
    // since 600 + 500 passes the bound, and has_more is true because 4 rows exceed 1.
    const auto available = std::min<std::int64_t>(std::int64_t(sizes.size()), limit);
    std::int64_t take = 0, bytes = 0;
    while (take < available) {
        bytes += sizes[std::size_t(take)].integer("size");
        // The first message is always taken, even when its own size alone exceeds max_bytes.
        if (take > 0 && bytes > max_bytes) break;
        ++take;
    }
    page.has_more = std::int64_t(sizes.size()) > take;
    // Same filter, order and offset as the size query, now limited to take rows, so the same
    // newest rows are read in full.
    auto rows = c.exec("SELECT * FROM chat_messages WHERE conversation = $1 AND id > $2 AND id <= $3 "
                       "ORDER BY id DESC LIMIT $4 OFFSET $5",
                       room.key, viewer.cleared_through, viewer.visible_through, take, offset)
                    .rows;
    // Rows arrive newest first and are returned oldest first.
    std::reverse(rows.begin(), rows.end());
    page.messages = message_records(c, room, rows, viewer.user_id);
    return page;
}

std::optional<StoredMessage> find_message(store::Connection& c, std::int64_t message_id) {
    const auto r = c.exec("SELECT id, conversation, sender_id, receiver_id, content FROM chat_messages WHERE id = $1",
                          message_id);
    if (r.empty()) return std::nullopt;
    const auto& row = r.first();
    auto room = parse_room(row.text("conversation"));
    // A stored conversation key that does not parse is treated as a missing message.
    if (!room) return std::nullopt;
    return StoredMessage{message_id, *room, row.integer("sender_id"), row.opt_integer("receiver_id"), row.text("content")};
}

std::optional<StoredMessage> visible_message(store::Connection& c, std::int64_t message_id, std::int64_t user_id) {
    auto m = find_message(c, message_id);
    // Visibility is decided by the Viewer of the message's own room, so callers need not know the
    // room in advance.
    if (!m || !viewer_of(c, m->room, user_id).sees(message_id)) return std::nullopt;
    return m;
}

void delete_message(store::Connection& c, std::int64_t message_id) {
    // Media is detached first, which keeps its row available to the temporary-media route under
    // the conversation-read rule.
    c.exec("UPDATE chat_media SET message_id = NULL WHERE message_id = $1", message_id);
    c.exec("DELETE FROM chat_messages WHERE id = $1", message_id);
}

std::int64_t newer_count(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t message_id) {
    return c
        .exec("SELECT COUNT(*) AS n FROM chat_messages WHERE conversation = $1 AND id > $2 AND id > $3 AND id <= $4",
              room.key, message_id, viewer.cleared_through, viewer.visible_through)
        .first()
        .integer("n");
}

void clear_for(store::Connection& c, const std::string& conversation, std::int64_t user_id) {
    ensure_participant(c, conversation, user_id);
    // Both the clear point and the read position move to the newest id; with a highest id of 300,
    // history starts at 301 and nothing counts as unread.
    c.exec("UPDATE chat_participants SET cleared_through = "
           "(SELECT COALESCE(MAX(id), 0) FROM chat_messages WHERE conversation = $1), "
           "last_read_id = (SELECT COALESCE(MAX(id), 0) FROM chat_messages WHERE conversation = $1) "
           "WHERE conversation = $1 AND user_id = $2",
           conversation, user_id);
}

void clear_for_everyone(store::Connection& c, const std::string& conversation) {
    // Participant rows stay untouched; mentions and reactions go with the messages through ON
    // DELETE CASCADE.
    c.exec("UPDATE chat_media SET message_id = NULL WHERE conversation = $1", conversation);
    c.exec("DELETE FROM chat_messages WHERE conversation = $1", conversation);
}

}  // namespace zn::features::chat
