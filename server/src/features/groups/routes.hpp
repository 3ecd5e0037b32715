#pragma once
// REST routes of chat groups as the conversation and list pages use them:
//   GET  /app/api/chat/groups/info/:groupId[?hash=]    name, picture, member count (members and former
//                                                       members; others only with the invitation hash,
//                                                       which the invitation dialog sends before joining)
//   GET  /app/api/chat/groups/reads/:groupId           every member's read position (members)
//   GET  /app/api/chat/groups/:groupId/my-permissions  the caller's effective permissions and role ids
//   GET  /app/api/chat/groups/:groupId/member-identity name colour and role icon of every member
//   POST /app/api/chat/groups/join-by-hash             join through an invitation hash
//   POST /app/api/chat/groups/create                   multipart: name, description, members, groupPhoto
//   DELETE /app/api/chat/group/:groupId              ?deleteForEveryone&leaveGroup: clear and/or leave
//   GET  /app/api/user/recruitable                     the caller's friends, who may be added to a group
// A member who leaves is announced to the remaining members and to their own sockets with
// "member_status_change" {action: "leave", userId, groupId}, "permissions_updated", and (to the
// members) "group_details_updated". The group's conversation is reached through GroupConversation.
#include "features/feature.hpp"

namespace zn::features::groups {

void install(FeatureContext& ctx);

}  // namespace zn::features::groups
