#pragma once
// Conversations and messages in the database: who may read and write a conversation, storing a
// message with its mentions, the message record the pages read, history pages, deletion.
//
// Every conversation is keyed by its room name (rooms.hpp). Per user and conversation a row of
// chat_participants holds the read position (never moves backwards), the point up to which the
// user cleared the conversation for themself, the point up to which a former group member may
// still read, and the mute end.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "features/chat/rooms.hpp"
#include "features/groups/groups.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::chat {

std::vector<store::Migration> migrations();

inline constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// What one user may do in one conversation.
struct Viewer {
    std::int64_t user_id = 0;
    bool can_read = false;
    bool can_write = false;            // direct participant or active group member
    std::int64_t cleared_through = 0;  // messages up to this id are hidden for this user
    std::int64_t visible_through = kNoLimit;  // a former member reads up to here
    std::int64_t last_read_id = 0;
    std::optional<groups::Access> group;  // group conversations

    bool sees(std::int64_t message_id) const {
        return can_read && message_id > cleared_through && message_id <= visible_through;
    }
};

// The user's view of a conversation. A direct room whose other user does not exist, or that does
// not include the user, and a group the user never belonged to give can_read false.
Viewer viewer_of(store::Connection& c, const Room& room, std::int64_t user_id);

// Everyone a new message of the room is delivered to: both users of a direct room, the active
// members of a group.
std::vector<std::int64_t> participants(store::Connection& c, const Room& room);

// Makes sure the user has a state row for the conversation.
void ensure_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id);
// A member joined (or came back): they read the conversation from now on.
void open_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id);
// A member left or was removed: they keep reading up to the newest message so far.
void close_participant(store::Connection& c, const std::string& conversation, std::int64_t user_id);

struct NewMessage {
    Room room;
    std::int64_t sender_id = 0;
    std::string content;
    std::optional<std::int64_t> parent_message_id;
    boost::json::object extra;  // the client's own fields, kept as they came (reply copies, themes, packs, rp)
};

// Client fields the server owns or that exist only on the sender's screen; everything else of a
// "send_message" payload is kept in the message as it came.
boost::json::object client_extra(const boost::json::object& payload);

// Stores the message, its mentions and the participants' state rows; the sender's read position
// moves to it. A `parent_message_id` outside the conversation is dropped. Returns the new id.
std::int64_t insert_message(store::Connection& c, NewMessage m, std::int64_t now);

// The message records of these rows (chat_messages columns) as `viewer_id` sees them: author
// fields, the author's group identity, `is_read`, the reaction summary with `is_mine`.
boost::json::array message_records(store::Connection& c, const Room& room, const std::vector<store::Row>& rows,
                                   std::int64_t viewer_id);
boost::json::object message_record(store::Connection& c, const Room& room, std::int64_t message_id,
                                   std::int64_t viewer_id);

struct Page {
    boost::json::array messages;  // oldest first
    bool has_more = false;
};
// For offset n, the up to `limit` visible messages that precede the n newest ones, as many of them
// (the newest first) as hold at most `max_bytes` of text together, and always one; `has_more` tells
// that older ones remain (the next page starts at offset n + the number answered).
Page history(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t limit, std::int64_t offset,
             std::int64_t max_bytes = kNoLimit);

// A stored message and its room; nullopt when it does not exist.
struct StoredMessage {
    std::int64_t id = 0;
    Room room;
    std::int64_t sender_id = 0;
    std::optional<std::int64_t> receiver_id;
    std::string content;
};
std::optional<StoredMessage> find_message(store::Connection& c, std::int64_t message_id);

// The message if `user_id` may see it, else nullopt (unknown and hidden look the same).
std::optional<StoredMessage> visible_message(store::Connection& c, std::int64_t message_id, std::int64_t user_id);

void delete_message(store::Connection& c, std::int64_t message_id);

// How many messages visible to the viewer are newer than this one.
std::int64_t newer_count(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t message_id);

// Hides every message so far from this user (their side of a clear).
void clear_for(store::Connection& c, const std::string& conversation, std::int64_t user_id);
// Removes every message of the conversation.
void clear_for_everyone(store::Connection& c, const std::string& conversation);

// Moves the user's read position forward to `message_id`; returns true when it moved (a position
// never goes backwards).
bool advance_read(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::int64_t message_id);

// The read position of every active member of a group: `readerId`, `readerAvatar`, `lastReadId`
// (also as `last_read_message_id`).
boost::json::array group_reads(store::Connection& c, std::int64_t group_id);

// The relayed media of the conversation that the viewer can see, newest first: `id`, `type`, `lq`
// (the gallery of the information page).
boost::json::array conversation_media(store::Connection& c, const Room& room, const Viewer& viewer, std::int64_t limit);

// Author summary (`username`, `profile_pic_url`, `equipped_frame`) of a user.
boost::json::object author_fields(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::chat
