#pragma once
// A sender's retry of a message that was stored but whose confirmation was lost (a dropped
// connection, a restart) carries the same client id ("message_id" of "send_message"), conversation
// and text: it is answered with the stored message instead of storing it twice. Client ids are kept per sender for
// the window of "chat.send_retry_window_minutes", in the database, so a restart forgets none.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::chat {

store::Migration sent_ids_migration();

// The client id a payload field carries: text of 1 to 200 bytes; nullopt otherwise (no retry check).
std::optional<std::string> client_send_id(const boost::json::value& field);

// The message this sender stored with this client id since `since_ms`, if it still exists.
std::optional<std::int64_t> earlier_send(store::Connection& c, std::int64_t sender_id, const std::string& client_id,
                                         std::int64_t since_ms);

// Remembers the client id of a stored message, and forgets this sender's ids older than `since_ms`.
void remember_send(store::Connection& c, std::int64_t sender_id, const std::string& client_id, std::int64_t message_id,
                   std::int64_t now_ms, std::int64_t since_ms);

}  // namespace zn::features::chat
