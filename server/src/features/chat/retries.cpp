/*
 * Keeps, per sender, a table from client ids to stored message ids so that "send_message" can
 * answer a retry with the earlier message. The lookup runs first in the caller's write
 * transaction, and after a new insert remember_send records the id and prunes the sender's expired
 * ones.
 */
#include "features/chat/retries.hpp"

namespace zn::features::chat {

store::Migration sent_ids_migration() {
    return {"chat/0002_sent_ids", R"sql(
CREATE TABLE chat_sent_ids (
    sender_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL,
    message_id BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (sender_id, client_id)
);
)sql"};
}

std::optional<std::string> client_send_id(const boost::json::value& field) {
    if (!field.is_string() || field.get_string().empty() || field.get_string().size() > 200) return std::nullopt;
    return std::string(field.get_string());
}

std::optional<std::int64_t> earlier_send(store::Connection& c, std::int64_t sender_id, const std::string& client_id,
                                         std::int64_t since_ms) {
    // The join with chat_messages makes a deleted message count as no earlier send.
    const auto r = c.exec("SELECT s.message_id FROM chat_sent_ids s JOIN chat_messages m ON m.id = s.message_id "
                          "WHERE s.sender_id = $1 AND s.client_id = $2 AND s.created_at >= $3",
                          sender_id, client_id, since_ms);
    if (r.empty()) return std::nullopt;
    return r.first().integer("message_id");
}

void remember_send(store::Connection& c, std::int64_t sender_id, const std::string& client_id, std::int64_t message_id,
                   std::int64_t now_ms, std::int64_t since_ms) {
    // Deleting the same client id first keeps the (sender_id, client_id) key from conflicting when
    // an id is reused after its message vanished or its text differed.
    c.exec("DELETE FROM chat_sent_ids WHERE sender_id = $1 AND (created_at < $2 OR client_id = $3)", sender_id, since_ms,
           client_id);
    c.exec("INSERT INTO chat_sent_ids (sender_id, client_id, message_id, created_at) VALUES ($1, $2, $3, $4)", sender_id,
           client_id, message_id, now_ms);
}

}  // namespace zn::features::chat
