#include "features/users/routes.hpp"

#include "features/signed_in.hpp"
#include "features/users/users.hpp"
#include "http/response.hpp"
#include "store/generation_cache.hpp"

namespace zn::features::users {

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    store::with_write(s.db, [](store::Connection& c) { fill_missing_skeletons(c); });
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    // Pages ask for their own record several times per page: keep each answer while the database
    // has not changed (any write, here or by the operator command, moves the generation).
    auto answers = std::make_shared<store::GenerationCache<std::string>>();
    router.add("GET", "/app/api/user/me", http::chain(guards, [&s, answers](http::Request& req) {
                   const auto id = user_id_of(req);
                   const auto generation = request_generation(s, req);
                   auto body = answers->get(id, generation);
                   if (!body) {
                       const auto row =
                           store::with_connection(s.db, [&](store::Connection& c) { return find_by_id(c, id); });
                       if (!row)
                           throw http::Error(401, "La sesión no es válida. Inicia sesión de nuevo.", "INVALID_TOKEN");
                       body = http::json_data(user_record(*row)).body;
                       answers->put(id, generation, *body);
                   }
                   http::Response res;
                   res.set_header("Content-Type", "application/json; charset=utf-8");
                   res.body = std::move(*body);
                   return res;
               }));
}

}  // namespace zn::features::users
