#pragma once
// The table of every feature, in dependency order: a feature uses only features listed before it
// (its migrations run after theirs, its install function runs after theirs). A feature that must
// reach a later one does it through a hook it owns (hooks.hpp).
#include <span>
#include <vector>

#include "features/feature.hpp"
#include "features/outbox_observers.hpp"

namespace zn::features {

std::span<const Feature> all_features();

// Every feature's migrations, in table order.
std::vector<store::Migration> all_migrations();

// Installs every feature on the router and realtime server. The answer is to be called by the
// event outbox relay for each event written to one user, before it reaches their sockets
// (outbox_observers.hpp).
OutboxObserver install_all(const Services& s, http::Router& router, sio::Server& io);

}  // namespace zn::features
