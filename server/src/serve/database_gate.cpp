/*
 * Wraps each route's answer so that a 500 given while the database is unavailable becomes a 503
 * with a retry hint.
 */
#include "serve/database_gate.hpp"

namespace zn::serve {

http::Middleware database_unavailable_answer(store::Database& db) {
    return [&db](http::Request& req, const http::Next& next) {
        auto res = next(req);
        // Any other answer passes unchanged.
        if (res.status != 500 || db.available()) return res;
        auto busy = http::json_error(503, "La base de datos no está disponible ahora mismo; inténtalo de nuevo en unos segundos.",
                                     "DATABASE_UNAVAILABLE");
        busy.headers.emplace_back("Retry-After", "5");
        return busy;
    };
}

}  // namespace zn::serve
