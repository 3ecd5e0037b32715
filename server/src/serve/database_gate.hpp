#pragma once
// A request that failed because the database cannot be reached (PostgreSQL down or restarting)
// answers 503 "DATABASE_UNAVAILABLE" with a message saying so, instead of a generic 500; the
// requests after the database is back are served as usual.
#include "http/router.hpp"
#include "store/database.hpp"

namespace zn::serve {

// Added first (router.use) so that it sees every route's answer.
http::Middleware database_unavailable_answer(store::Database& db);

}  // namespace zn::serve
