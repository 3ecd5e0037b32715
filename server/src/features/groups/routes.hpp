#pragma once
// REST routes of chat groups as the conversation and list pages use them:
//   GET  /app/api/chat/groups/info/:groupId            name, picture, member count (any signed-in user:
//                                                       the invitation dialog shows it before joining)
//   GET  /app/api/chat/groups/reads/:groupId           every member's read position (members)
//   GET  /app/api/chat/groups/:groupId/my-permissions  the caller's effective permissions and role ids
//   GET  /app/api/chat/groups/:groupId/member-identity name colour and role icon of every member
//   POST /app/api/chat/groups/join-by-hash             join through an invitation hash
//   POST /app/api/chat/groups/create                   multipart: name, description, members, groupPhoto
//   DELETE /app/api/chat/group/:groupId              ?deleteForEveryone&leaveGroup: clear and/or leave
//   GET  /app/api/user/recruitable                     the caller's friends, who may be added to a group
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features::groups {

void install_routes(const Services& s, http::Router& router, sio::Server& io, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::groups
