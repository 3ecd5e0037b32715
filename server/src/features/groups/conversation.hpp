#pragma once
// What the group routes need of a group's conversation. The chat feature, which keeps the
// conversations, fills it while it is installed (it comes after this one in the table), so this
// folder never includes the chat's.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"

namespace zn::features::groups {

struct GroupConversation {
    // The room name of the group's conversation (also its realtime room).
    std::function<std::string(std::int64_t group_id)> room;
    // Opens the new group's conversation for its members with `notice` sent by the creator;
    // returns the notice's message record.
    std::function<boost::json::object(store::Connection&, std::int64_t group_id, std::int64_t creator,
                                      const std::vector<std::int64_t>& members, std::string_view notice,
                                      std::int64_t now)>
        open;
    // A member joined (or came back): they read the conversation from now on.
    std::function<void(store::Connection&, std::int64_t group_id, std::int64_t user_id)> member_joined;
    // A member left: they keep reading up to the newest message so far.
    std::function<void(store::Connection&, std::int64_t group_id, std::int64_t user_id)> member_left;
    // Hides the history from one user (their side of a clear).
    std::function<void(store::Connection&, std::int64_t group_id, std::int64_t user_id)> clear_for;
    // Removes the whole history.
    std::function<void(store::Connection&, std::int64_t group_id)> clear_for_everyone;
    // Every active member's read position (readerId, readerAvatar, lastReadId, last_read_message_id).
    std::function<boost::json::array(store::Connection&, std::int64_t group_id)> reads;
    // A user as a message author is shown: username, profile_pic_url, equipped_frame.
    std::function<boost::json::object(store::Connection&, std::int64_t user_id)> author;
};

}  // namespace zn::features::groups
