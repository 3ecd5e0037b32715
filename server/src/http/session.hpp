#pragma once
// One HTTP connection: reads requests (head and body under separate time limits and a size
// limit), answers them in order, and hands realtime requests and WebSocket upgrades over.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "http/realtime_endpoint.hpp"

namespace zn::http {

struct Site;

// Serves the connection; `slot` counts it against the connection cap while it is open.
void start_session(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Site> site, ConnectionSlot slot);
// Answers the connection 503 "SERVER_FULL" at once and closes it (the cap is reached).
void refuse_session(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Site> site, ConnectionSlot slot);

}  // namespace zn::http
