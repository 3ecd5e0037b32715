#pragma once
// A server feature as the server plugs it in. Every feature folder offers
//   std::vector<store::Migration> migrations();   // its schema changes, in order, ids "<folder>/NNNN_<what>"
//   void install(FeatureContext& ctx);             // its routes, realtime handlers and hooks
// and gets one row, a Feature record, in the table of features.cpp.
#include <string_view>
#include <vector>

#include "features/hooks.hpp"
#include "features/realtime_handler.hpp"
#include "features/route_table.hpp"
#include "features/services.hpp"
#include "http/router.hpp"
#include "store/migrations.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features {

// The guards a route puts before its handler (see http::chain).
struct Guards {
    // An ordinary signed-in route: a valid session, then the suspension gate (403 "BANNED").
    std::vector<http::Middleware> signed_in;
    // A route a suspended account must still reach (the ban screen's): a valid session only.
    std::vector<http::Middleware> signed_in_even_suspended;
};

// What an install function gets.
struct FeatureContext {
    const Services& services;
    RouteTable& router;          // every route is added here
    sio::Server& io;             // for emitting; handlers are added through `realtime`
    RealtimeHandlers& realtime;  // every realtime handler is added here
    const Guards& guards;
    Hooks& hooks;                // interfaces between features (hooks.hpp)
};

struct Feature {
    std::string_view name;                           // the folder under features/
    std::vector<store::Migration> (*migrations)();   // null: no tables
    void (*install)(FeatureContext& ctx);            // null: tables only
};

}  // namespace zn::features
