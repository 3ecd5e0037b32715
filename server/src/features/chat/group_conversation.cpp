/*
 * Fills the callbacks of groups::GroupConversation with the chat's own storage functions, so the
 * group feature can open, join, leave, clear and read its conversation through them. Each callback
 * turns a group id into its conversation through group_room.
 */
#include <boost/json.hpp>

#include "features/chat/routes.hpp"
#include "features/chat/store.hpp"
#include "features/groups/conversation.hpp"

namespace zn::features::chat {

void provide_group_conversation(groups::GroupConversation& g) {
    g.room = [](std::int64_t group_id) { return group_room(group_id); };
    g.open = [](store::Connection& c, std::int64_t group_id, std::int64_t creator, const std::vector<std::int64_t>& members,
                std::string_view notice, std::int64_t now) {
        // The dereference relies on parse_room accepting a name made by group_room.
        const auto room = *parse_room(group_room(group_id));
        // Every member gets a participant row before the notice is inserted, so the notice lies
        // within what each member can see.
        for (const auto u : members) open_participant(c, room.key, u);
        // The notice is stored as the creator's message, and the callback returns its record.
        const auto id = insert_message(c, NewMessage{room, creator, std::string(notice), std::nullopt, {}}, now);
        return message_record(c, room, id, creator);
    };
    g.member_joined = [](store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
        open_participant(c, group_room(group_id), user_id);
    };
    g.member_left = [](store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
        close_participant(c, group_room(group_id), user_id);
    };
    g.clear_for = [](store::Connection& c, std::int64_t group_id, std::int64_t user_id) {
        clear_for(c, group_room(group_id), user_id);
    };
    g.clear_for_everyone = [](store::Connection& c, std::int64_t group_id) { clear_for_everyone(c, group_room(group_id)); };
    g.reads = [](store::Connection& c, std::int64_t group_id) { return group_reads(c, group_id); };
    g.author = [](store::Connection& c, std::int64_t user_id) { return author_fields(c, user_id); };
}

}  // namespace zn::features::chat
