#pragma once
// What a sent message sets off besides its delivery, in the transaction that stores it: the
// sender's "send_message" mission, and a "new_message" notification for the partner of a direct
// conversation or for the members a group message mentions (not while they muted the
// conversation). Reading a direct conversation settles the "new_message" entry of that partner.
// The caller calls Services::notify_events() after the commit.
#include <cstdint>
#include <optional>
#include <string>

#include "features/chat/rooms.hpp"
#include "store/database.hpp"

namespace zn::features::chat {

void after_message_sent(store::Connection& c, const Room& room, std::int64_t sender_id, std::int64_t message_id,
                        const std::string& content, std::int64_t now);
void after_direct_read(store::Connection& c, const Room& room, std::int64_t reader_id);

// Mute state of a conversation for one user: `until` in ms, kMutedForever for "always", nullopt to unmute.
inline constexpr std::int64_t kMutedForever = 253402300799000;  // 9999-12-31
void set_muted(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::optional<std::int64_t> until);
bool is_muted(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::int64_t now);

}  // namespace zn::features::chat
