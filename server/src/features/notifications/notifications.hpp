#pragma once
// The notification centre: one row per notification of a recipient, and the live copy sent as
// "new_notification" to the recipient's sockets through the event outbox (written in the caller's
// transaction, so the event goes out exactly when the change is committed; call
// Services::notify_events() after the commit).
//
// Rules kept here so that every feature gets them:
//  - nobody is notified of their own actions;
//  - "new_message": one unread entry per sender; a further message from that sender adds to its
//    `message_count` and replaces its `content` (the entry keeps its id and moves to the top);
//  - "new_follower": a new follow from the same sender replaces the earlier entry.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::notifications {

std::vector<store::Migration> migrations();

struct NewNotification {
    std::int64_t recipient_id = 0;
    std::string type;  // "new_follower", "new_post", "new_comment", "new_reply", "new_message",
                       // "new_mention_comment", "community_request", "post_mention"
    std::optional<std::int64_t> sender_id;
    std::string content;
    std::optional<std::int64_t> post_id;     // the community's id for "community_request"
    std::optional<std::int64_t> comment_id;
    bool is_friend = false;                  // "new_post": the sender is a friend
    bool is_video_post = false;              // "new_mention_comment": the post is a video
};

// Stores the notification and queues "new_notification" with its record. Returns the entry's id,
// or nullopt when nothing is stored (the sender is the recipient).
std::optional<std::int64_t> notify(store::Connection& c, const NewNotification& n);

// The record the pages read (GET /api/notifications and "new_notification"); nullopt when the
// notification is not the recipient's.
std::optional<boost::json::object> find_record(store::Connection& c, std::int64_t recipient_id, std::int64_t id);
// Every notification of the user, newest first.
boost::json::array list(store::Connection& c, std::int64_t recipient_id);

// Each returns the number of notifications changed.
std::int64_t mark_all_read(store::Connection& c, std::int64_t recipient_id);
std::int64_t mark_read(store::Connection& c, std::int64_t recipient_id, std::int64_t id);
std::int64_t mark_messages_from_read(store::Connection& c, std::int64_t recipient_id, std::int64_t sender_id);
std::int64_t remove(store::Connection& c, std::int64_t recipient_id, std::int64_t id);

}  // namespace zn::features::notifications
