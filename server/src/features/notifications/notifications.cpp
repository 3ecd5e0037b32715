/*
 * Keeps notifications in one table and turns each row, joined with its sender's username and
 * picture, into the JSON record the pages read. notify applies the merging of message entries and
 * the replacement of follower entries, and inserts a row when it reuses none. It then reads that
 * row back through find_record and queues it as "new_notification" in the caller's transaction.
 * The remaining functions list, mark read or delete rows, and each filters by recipient_id so that
 * a user only reaches their own entries.
 */
#include "features/notifications/notifications.hpp"

#include <boost/json.hpp>

#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::features::notifications {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // The second index serves the lookups by recipient, sender, type and read state made by
    // unread_message_entry and by the follower replacement.
    return {{"notifications/0001_create", R"sql(
CREATE TABLE notifications (
    id {{ID}},
    recipient_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    sender_id BIGINT REFERENCES users (id) ON DELETE CASCADE,
    content TEXT NOT NULL DEFAULT '',
    post_id BIGINT,
    comment_id BIGINT,
    message_count INTEGER NOT NULL DEFAULT 1,
    is_friend INTEGER NOT NULL DEFAULT 0,
    is_video_post INTEGER,
    is_read INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE INDEX notifications_recipient ON notifications (recipient_id, created_at);
CREATE INDEX notifications_sender ON notifications (recipient_id, sender_id, type, is_read);
)sql"}};
}

namespace {

// The LEFT JOIN keeps notifications with no sender or with no matching user, whose sender fields
// then come out null. Callers append a WHERE clause, so the trailing space is needed.
constexpr const char* kSelect =
    "SELECT n.id, n.type, n.sender_id, n.content, n.post_id, n.comment_id, n.message_count, n.is_friend, "
    "n.is_video_post, n.is_read, n.created_at, u.username AS sender_username, "
    "u.profile_pic_url AS sender_profile_pic_url "
    "FROM notifications n LEFT JOIN users u ON u.id = n.sender_id ";

// A NULL column becomes JSON null rather than a missing key, so every record carries the same
// keys.
json::value opt_int(const store::Row& r, std::string_view column) {
    if (auto v = r.opt_integer(column)) return *v;
    return nullptr;
}

json::object to_record(const store::Row& r) {
    json::object o;
    o["notification_id"] = r.integer("id");
    o["type"] = r.text("type");
    o["sender_id"] = opt_int(r, "sender_id");
    if (auto name = r.opt_text("sender_username")) o["sender_username"] = *name;
    else o["sender_username"] = nullptr;
    if (auto pic = r.opt_text("sender_profile_pic_url")) o["sender_profile_pic_url"] = *pic;
    else o["sender_profile_pic_url"] = nullptr;
    o["content"] = r.text("content");
    o["post_id"] = opt_int(r, "post_id");
    o["comment_id"] = opt_int(r, "comment_id");
    o["message_count"] = r.integer("message_count");
    o["is_friend"] = r.integer("is_friend") != 0;
    // is_video_post is either true or null, never false: a stored 0 and a NULL both give null.
    if (r.opt_integer("is_video_post").value_or(0) != 0) o["is_video_post"] = true;
    else o["is_video_post"] = nullptr;
    o["is_read"] = r.integer("is_read") != 0;
    // Stored as milliseconds and sent as ISO 8601 text.
    o["created_at"] = store::iso8601(r.integer("created_at"));
    return o;
}

// The unread message entry of this sender, if any.
std::optional<std::int64_t> unread_message_entry(store::Connection& c, std::int64_t recipient, std::int64_t sender) {
    // ORDER BY id DESC picks the newest entry if more than one unread entry exists.
    auto r = c.exec("SELECT id FROM notifications WHERE recipient_id = $1 AND sender_id = $2 "
                    "AND type = 'new_message' AND is_read = 0 ORDER BY id DESC LIMIT 1",
                    recipient, sender);
    if (r.empty()) return std::nullopt;
    return r.first().integer("id");
}

}  // namespace

std::optional<std::int64_t> notify(store::Connection& c, const NewNotification& n) {
    // Returns before any write, so no event is queued. A notification without a sender is always
    // stored.
    if (n.sender_id && *n.sender_id == n.recipient_id) return std::nullopt;
    const auto now = store::now_ms();
    std::optional<std::int64_t> id;
    // Example: an unread entry with message_count 2 becomes 3, takes the new content and gets now
    // as created_at, so list shows it first. Once the entry is read it is no longer reused, and
    // the next message starts a new entry at 1.
    if (n.type == "new_message" && n.sender_id) {
        id = unread_message_entry(c, n.recipient_id, *n.sender_id);
        if (id)
            c.exec("UPDATE notifications SET message_count = message_count + 1, content = $1, created_at = $2 "
                   "WHERE id = $3",
                   n.content, now, *id);
    } else if (n.type == "new_follower" && n.sender_id) {
        // Removes earlier follower entries from this sender, read or not; the code then falls
        // through to insert a fresh one.
        c.exec("DELETE FROM notifications WHERE recipient_id = $1 AND sender_id = $2 AND type = 'new_follower'",
               n.recipient_id, *n.sender_id);
    }
    if (!id)
        id = c.exec("INSERT INTO notifications (recipient_id, type, sender_id, content, post_id, comment_id, "
                    "is_friend, is_video_post, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
                    n.recipient_id, n.type, n.sender_id, n.content, n.post_id, n.comment_id, n.is_friend,
                    n.is_video_post ? std::optional<std::int64_t>(1) : std::nullopt, now)
                 .first()
                 .integer("id");
    // The row was just written for this recipient on the same connection, so the lookup finds it.
    const auto record = find_record(c, n.recipient_id, *id);
    // The event payload is an array holding the single record.
    store::enqueue_user_event(c, n.recipient_id, "new_notification", json::serialize(json::array{*record}));
    return id;
}

std::optional<json::object> find_record(store::Connection& c, std::int64_t recipient_id, std::int64_t id) {
    // The recipient filter gives nullopt for an id that belongs to another user.
    auto r = c.exec(std::string(kSelect) + "WHERE n.id = $1 AND n.recipient_id = $2", id, recipient_id);
    if (r.empty()) return std::nullopt;
    return to_record(r.first());
}

json::array list(store::Connection& c, std::int64_t recipient_id) {
    json::array out;
    // Ties on created_at fall back to id, which keeps the order stable.
    for (const auto& r :
         c.exec(std::string(kSelect) + "WHERE n.recipient_id = $1 ORDER BY n.created_at DESC, n.id DESC", recipient_id)
             .rows)
        out.push_back(to_record(r));
    return out;
}

std::int64_t mark_all_read(store::Connection& c, std::int64_t recipient_id) {
    // The is_read = 0 filter counts only newly read entries, so a second call returns 0.
    return c.exec("UPDATE notifications SET is_read = 1 WHERE recipient_id = $1 AND is_read = 0", recipient_id).changes;
}

std::int64_t mark_read(store::Connection& c, std::int64_t recipient_id, std::int64_t id) {
    // Unlike mark_all_read, there is no is_read filter here, so an entry that is already read is
    // still matched by id and recipient.
    return c.exec("UPDATE notifications SET is_read = 1 WHERE id = $1 AND recipient_id = $2", id, recipient_id).changes;
}

std::int64_t mark_messages_from_read(store::Connection& c, std::int64_t recipient_id, std::int64_t sender_id) {
    return c
        .exec("UPDATE notifications SET is_read = 1 WHERE recipient_id = $1 AND sender_id = $2 "
              "AND type = 'new_message' AND is_read = 0",
              recipient_id, sender_id)
        .changes;
}

std::int64_t remove(store::Connection& c, std::int64_t recipient_id, std::int64_t id) {
    return c.exec("DELETE FROM notifications WHERE id = $1 AND recipient_id = $2", id, recipient_id).changes;
}

}  // namespace zn::features::notifications
