#pragma once
// Every feature in one place: its schema migrations (in order) and its routes and realtime handlers.
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"
#include "store/migrations.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features {

// All migrations in the order they must run (tables referenced by others come first).
std::vector<store::Migration> all_migrations();

// The guards of an ordinary signed-in route: require_auth, then the suspension gate.
std::vector<http::Middleware> signed_in_guards(const Services& s);

void install_all(const Services& s, http::Router& router, sio::Server& io);

}  // namespace zn::features
