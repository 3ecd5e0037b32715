/*
 * Reads what the signed-in guards leave in req.context.
 */
#include "features/signed_in.hpp"

#include "http/response.hpp"

namespace zn::features {

std::int64_t user_id_of(const http::Request& req) {
    const auto* id = req.context.if_contains("userId");
    // A missing userId, or one that is not an int64, gives 401 NO_TOKEN.
    if (!id || !id->is_int64()) throw http::Error(401, "Inicia sesión para continuar.", "NO_TOKEN");
    return id->as_int64();
}

std::uint64_t request_generation(const Services& s, http::Request& req) {
    // The first call stores the generation, so every later read in the same request sees that
    // value even if the database changes meanwhile.
    if (const auto* g = req.context.if_contains("dbGeneration"); g && g->is_uint64()) return g->as_uint64();
    const std::uint64_t g = s.db.change_generation();
    req.context["dbGeneration"] = g;
    return g;
}

}  // namespace zn::features
