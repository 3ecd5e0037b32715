/*
 * Builds the user's conversation list pages and search results as JSON entries. candidates() reads
 * each of the user's participant rows together with its newest visible message id up to a
 * snapshot. list_conversations sorts these with before() and resumes after the position stored in
 * the cursor. entry() turns one candidate into what the client shows: partner or group fields,
 * group readers, the last message and whether it was read, the unread count, the mention flag and
 * the mute state. The cursor text repeats the first page's snapshot id and time, so later pages
 * rebuild the same candidate set.
 */
#include "features/chat/conversations.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <vector>

#include "features/chat/rooms.hpp"
#include "features/chat/store.hpp"
#include "features/groups/groups.hpp"
#include "http/response.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {

// One conversation of the user with the message its entry shows (0: none visible).
struct Candidate {
    std::string conversation;
    // Id of the newest visible message, 0 when none is visible; it is the sort key.
    std::int64_t key = 0;
    // visible_through falls back to kNoLimit when the participant row sets no limit.
    std::int64_t last_read_id = 0, cleared_through = 0, visible_through = kNoLimit;
    std::optional<std::int64_t> muted_until;
};

bool before(const Candidate& a, const Candidate& b) {  // list order: newest first
    // Equal keys are ordered by conversation name, descending, so the order is total and a cursor
    // position is unambiguous, for example among groups that all have key 0.
    return a.key != b.key ? a.key > b.key : a.conversation > b.conversation;
}

// The user's conversations as of the snapshot (newest message id and time of the first page).
std::vector<Candidate> candidates(store::Connection& c, std::int64_t me, std::int64_t snapshot, std::int64_t snapshot_ms) {
    std::vector<Candidate> out;
    // A message counts as visible when its id is above cleared_through, at most visible_through
    // (or kNoLimit), and at most the snapshot.
    for (const auto& r : c.exec("SELECT p.conversation, p.last_read_id, p.cleared_through, p.visible_through, p.muted_until, "
                                "(SELECT MAX(m.id) FROM chat_messages m WHERE m.conversation = p.conversation "
                                " AND m.id > p.cleared_through AND m.id <= COALESCE(p.visible_through, $3) AND m.id <= $2) AS last_id "
                                "FROM chat_participants p WHERE p.user_id = $1",
                                me, snapshot, kNoLimit)
                          .rows) {
        Candidate cand{r.text("conversation"), r.opt_integer("last_id").value_or(0), r.integer("last_read_id"),
                       r.integer("cleared_through"), r.opt_integer("visible_through").value_or(kNoLimit),
                       r.opt_integer("muted_until")};
        const auto room = parse_room(cand.conversation);
        // Conversation names that parse_room rejects are left out.
        if (!room) continue;
        if (cand.key == 0) {
            // An empty (or cleared) direct conversation is not listed; a group without visible messages
            // is, from the moment the user joined it.
            if (!room->is_group()) continue;
            const auto joined = c.exec("SELECT joined_at FROM chat_group_members WHERE group_id = $1 AND user_id = $2",
                                       *room->group_id, me);
            // A group joined after the snapshot time is left out, so later pages of the same
            // listing do not gain it.
            if (joined.empty() || joined.first().integer("joined_at") > snapshot_ms) continue;
        }
        out.push_back(std::move(cand));
    }
    return out;
}

json::object entry(store::Connection& c, std::int64_t me, const Candidate& cand, std::int64_t now) {
    // The dereference relies on candidates() keeping only names that parse_room accepts.
    const auto room = *parse_room(cand.conversation);
    json::object e;
    e["type"] = room.is_group() ? "group" : "user";
    e["room_name"] = room.key;
    // Read positions of every participant, including the viewing user, used below for
    // last_message_read.
    std::map<std::int64_t, std::int64_t> read_by;
    for (const auto& r : c.exec("SELECT user_id, last_read_id FROM chat_participants WHERE conversation = $1", room.key).rows)
        read_by[r.integer("user_id")] = r.integer("last_read_id");

    std::int64_t last_sender = 0;
    if (cand.key > 0)
        if (const auto m = c.exec("SELECT sender_id FROM chat_messages WHERE id = $1", cand.key); !m.empty())
            last_sender = m.first().integer("sender_id");
    if (room.is_group()) {
        const auto g = c.exec("SELECT name, photo_url FROM chat_groups WHERE id = $1", *room.group_id);
        // is_active comes from membership, so a former member still gets the entry, marked
        // inactive.
        const auto access = groups::access_of(c, *room.group_id, me);
        e["group_id"] = *room.group_id;
        e["group_name"] = g.empty() ? "Sin nombre" : g.first().text("name");
        e["group_photo"] = g.empty() ? groups::kDefaultGroupPhoto : g.first().text("photo_url");
        e["is_active"] = access.member;
        e["my_role_ids"] = json::value_from(access.role_ids);
        json::array readers;
        // Readers are the active members, other than the viewer and the last sender, whose read
        // position has reached the newest visible message, with the furthest read first.
        if (cand.key > 0)
            for (const auto& r : c.exec("SELECT m.user_id, u.profile_pic_url FROM chat_group_members m "
                                        "JOIN users u ON u.id = m.user_id JOIN chat_participants p "
                                        "ON p.conversation = $2 AND p.user_id = m.user_id "
                                        "WHERE m.group_id = $1 AND m.status = 'active' AND m.user_id <> $3 AND m.user_id <> $5 "
                                        "AND p.last_read_id >= $4 ORDER BY p.last_read_id DESC, m.user_id",
                                        *room.group_id, room.key, me, cand.key, last_sender)
                                  .rows)
                readers.push_back(json::object{{"id", r.integer("user_id")}, {"avatar", r.text("profile_pic_url")}});
        e["group_readers"] = std::move(readers);
    } else {
        const auto partner = room.partner_of(me);
        e["user_id"] = partner;
        for (const auto& [k, v] : author_fields(c, partner)) e[k] = v;
        e["is_active"] = true;
    }

    if (cand.key > 0) {
        const auto m = c.exec("SELECT sender_id, content, created_at FROM chat_messages WHERE id = $1", cand.key);
        if (!m.empty()) {
            const auto& row = m.first();
            const auto sender = row.integer("sender_id");
            e["last_message_id"] = cand.key;
            e["last_message_content"] = row.text("content");
            e["last_message_at"] = store::iso8601(row.integer("created_at"));
            e["last_message_sender_id"] = sender;
            e["last_msg_username"] = author_fields(c, sender).at("username");
            bool read = false;
            if (room.is_group()) {
                // In a group the message counts as read once any participant other than its
                // sender, the viewer included, has read up to it.
                for (const auto& [u, pos] : read_by)
                    if (u != sender && pos >= cand.key) read = true;
            } else {
                // operator[] yields 0 for a partner without a participant row, so the message then
                // counts as unread.
                read = read_by[room.partner_of(sender)] >= cand.key;
            }
            e["last_message_read"] = read;
        }
    }
    // With no visible message, or when its row is gone, the same fields are sent as null so every
    // entry has the same shape.
    if (!e.contains("last_message_id")) {
        e["last_message_id"] = nullptr;
        e["last_message_content"] = nullptr;
        e["last_message_at"] = nullptr;
        e["last_message_sender_id"] = nullptr;
        e["last_msg_username"] = nullptr;
        e["last_message_read"] = false;
    }
    // Cleared messages count as seen. For example, last_read_id 40 and cleared_through 55 count
    // unread messages from id 56.
    const auto seen = std::max(cand.last_read_id, cand.cleared_through);
    // Counted up to visible_through rather than the snapshot, so the count includes messages newer
    // than the page; the user's own messages are excluded.
    e["unread_count"] = c.exec("SELECT COUNT(*) AS n FROM chat_messages WHERE conversation = $1 AND id > $2 AND id <= $3 "
                               "AND sender_id <> $4",
                               room.key, seen, cand.visible_through, me)
                            .first()
                            .integer("n");
    e["has_mention"] = !c.exec("SELECT 1 FROM chat_mentions WHERE user_id = $1 AND conversation = $2 AND message_id > $3 "
                               "AND message_id <= $4 LIMIT 1",
                               me, room.key, seen, cand.visible_through)
                            .empty();
    e["is_muted"] = cand.muted_until && *cand.muted_until > now;
    return e;
}

struct Cursor {
    std::int64_t snapshot = 0, snapshot_ms = 0;
    Candidate after;
};

std::string encode_cursor(const Cursor& cur, const Candidate& last) {
    // Format is "snapshot.ms.key.conversation". The conversation comes last and is taken whole
    // after the third dot by decode_cursor.
    return std::to_string(cur.snapshot) + "." + std::to_string(cur.snapshot_ms) + "." + std::to_string(last.key) + "." +
           last.conversation;
}

Cursor decode_cursor(const std::string& text) {
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) throw http::Error(400, "El cursor de la lista no es válido.", "INVALID_CURSOR");
        parts.push_back(rest.substr(0, dot));
        rest.remove_prefix(dot + 1);
    }
    // "0" is accepted here before parse_id, since key is 0 for conversations without visible
    // messages and snapshot is 0 when there are no messages.
    const auto number = [](std::string_view t) { return t == "0" ? std::optional<std::int64_t>(0) : http::parse_id(t); };
    const auto snap = number(parts[0]), ms = number(parts[1]), key = number(parts[2]);
    // The conversation goes through parse_room, so a cursor naming an unreadable room is refused
    // with 400.
    const auto room = parse_room(rest);
    if (!snap || !ms || !key || !room) throw http::Error(400, "El cursor de la lista no es válido.", "INVALID_CURSOR");
    Cursor cur;
    cur.snapshot = *snap;
    cur.snapshot_ms = *ms;
    cur.after.key = *key;
    cur.after.conversation = room->key;
    return cur;
}

}  // namespace

ConversationPage list_conversations(store::Connection& c, std::int64_t me, std::int64_t limit,
                                    const std::optional<std::string>& cursor, std::int64_t now) {
    // For example, 0 becomes 1 and 500 becomes 100.
    limit = std::clamp<std::int64_t>(limit, 1, 100);
    Cursor cur;
    if (cursor && !cursor->empty()) cur = decode_cursor(*cursor);
    else {
        // First page: the snapshot is the newest message id, or 0 when there are no messages, and
        // its time is now.
        cur.snapshot = c.exec("SELECT COALESCE(MAX(id), 0) AS n FROM chat_messages").first().integer("n");
        cur.snapshot_ms = now;
    }
    auto all = candidates(c, me, cur.snapshot, cur.snapshot_ms);
    std::sort(all.begin(), all.end(), before);
    ConversationPage page;
    std::size_t i = 0;
    if (cursor && !cursor->empty())
        while (i < all.size() && !before(cur.after, all[i])) ++i;
    std::size_t taken = 0;
    for (; i < all.size() && std::int64_t(taken) < limit; ++i, ++taken) page.conversations.push_back(entry(c, me, all[i], now));
    // A next cursor is made only when candidates remain and this page took at least one; it
    // carries the key and name of the last entry taken.
    if (i < all.size() && taken > 0) page.next_cursor = encode_cursor(cur, all[i - 1]);
    return page;
}

json::array search_conversations(store::Connection& c, std::int64_t me, const std::string& query, std::int64_t now) {
    json::array out;
    // %, _ and backslash are escaped so the query matches literally; for example, 50% becomes the
    // pattern %50\%%.
    std::string pattern = "%";
    for (char ch : query) {
        if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
        pattern += ch;
    }
    pattern += "%";
    std::vector<Candidate> found;
    // kNoLimit as the snapshot puts no upper bound on message ids, while now is used as the
    // join-time limit for groups.
    for (auto cand : candidates(c, me, kNoLimit, now)) {
        const auto room = *parse_room(cand.conversation);
        const bool name_match =
            room.is_group()
                ? !c.exec("SELECT 1 FROM chat_groups WHERE id = $1 AND LOWER(name) LIKE LOWER($2) ESCAPE '\\'",
                          *room.group_id, pattern).empty()
                : !c.exec("SELECT 1 FROM users WHERE id = $1 AND LOWER(username) LIKE LOWER($2) ESCAPE '\\'",
                          room.partner_of(me), pattern).empty();
        // Without a name match, the conversation is kept only when a visible message matches, and
        // its key becomes that message so the entry shows it.
        if (!name_match) {
            const auto hit = c.exec("SELECT MAX(id) AS id FROM chat_messages WHERE conversation = $1 AND id > $2 AND id <= $3 "
                                    "AND LOWER(content) LIKE LOWER($4) ESCAPE '\\'",
                                    cand.conversation, cand.cleared_through, cand.visible_through, pattern);
            const auto id = hit.first().opt_integer("id");
            if (!id) continue;
            cand.key = *id;
        }
        found.push_back(std::move(cand));
    }
    std::sort(found.begin(), found.end(), before);
    // Cut after sorting, so the 50 newest are kept.
    if (found.size() > 50) found.resize(50);
    for (const auto& cand : found) out.push_back(entry(c, me, cand, now));
    return out;
}

}  // namespace zn::features::chat
