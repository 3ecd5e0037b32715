#include "features/users/routes.hpp"

#include "features/auth/middleware.hpp"
#include "features/users/users.hpp"
#include "http/response.hpp"

namespace zn::features::users {

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards) {
    router.add("GET", "/app/api/user/me", http::chain(guards, [&s](http::Request& req) {
                   const auto id = auth::user_id_of(req);
                   const auto row = store::with_connection(s.db, [&](store::Connection& c) { return find_by_id(c, id); });
                   if (!row) throw http::Error(401, "La sesión no es válida. Inicia sesión de nuevo.", "INVALID_TOKEN");
                   return http::json_data(user_record(*row));
               }));
}

}  // namespace zn::features::users
