#pragma once
// One HTTP connection: reads requests (head and body under separate time limits and a size
// limit), answers them in order, and hands realtime requests and WebSocket upgrades over.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace zn::http {

struct Site;

void start_session(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Site> site);

}  // namespace zn::http
