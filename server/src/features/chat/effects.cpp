/*
 * Runs what a sent message sets off and keeps each user's mute state in chat_participants.
 * after_message_sent records the sender's mission and picks recipients: for groups the message's
 * rows in chat_mentions, for direct conversations the partner. It skips the sender and any
 * recipient who muted the conversation, then notifies each one with the content cut to at most 500
 * bytes. after_direct_read settles notifications for a direct conversation.
 */
#include "features/chat/effects.hpp"

#include <algorithm>

#include "features/chat/store.hpp"
#include "features/missions/missions.hpp"
#include "features/notifications/notifications.hpp"

namespace zn::features::chat {

void set_muted(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::optional<std::int64_t> until) {
    // The participant row is ensured first so that the UPDATE has a row to change.
    ensure_participant(c, conversation, user_id);
    c.exec("UPDATE chat_participants SET muted_until = $3 WHERE conversation = $1 AND user_id = $2", conversation, user_id,
           until);
}

bool is_muted(store::Connection& c, const std::string& conversation, std::int64_t user_id, std::int64_t now) {
    const auto r = c.exec("SELECT muted_until FROM chat_participants WHERE conversation = $1 AND user_id = $2",
                          conversation, user_id);
    if (r.empty()) return false;
    const auto until = r.first().opt_integer("muted_until");
    // A mute lasts while until is later than now; a null value means not muted.
    return until && *until > now;
}

void after_message_sent(store::Connection& c, const Room& room, std::int64_t sender_id, std::int64_t message_id,
                        const std::string& content, std::int64_t now) {
    missions::record_progress(c, sender_id, "send_message", now);
    std::vector<std::int64_t> recipients;
    if (room.is_group()) {
        // Group recipients come from chat_mentions, so the message's mentions must already be
        // stored when this runs.
        for (const auto& r : c.exec("SELECT user_id FROM chat_mentions WHERE message_id = $1", message_id).rows)
            recipients.push_back(r.integer("user_id"));
    } else {
        recipients.push_back(room.partner_of(sender_id));
    }
    for (const auto user : recipients) {
        if (user == sender_id || is_muted(c, room.key, user, now)) continue;
        notifications::NewNotification n;
        n.recipient_id = user;
        n.type = "new_message";
        n.sender_id = sender_id;
        std::size_t cut = std::min<std::size_t>(content.size(), 500);
        while (cut < content.size() && cut > 0 && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) --cut;
        n.content = content.substr(0, cut);
        notifications::notify(c, n);
    }
}

void after_direct_read(store::Connection& c, const Room& room, std::int64_t reader_id) {
    // Group conversations have no effect here.
    if (room.is_group()) return;
    notifications::mark_messages_from_read(c, reader_id, room.partner_of(reader_id));
}

}  // namespace zn::features::chat
