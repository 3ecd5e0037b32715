#pragma once
// The Engine.IO request errors and the check every request passes before any session lookup.
#include <optional>
#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace zn::eio {

enum class RequestError : int {
    unknown_transport = 0,
    unknown_sid = 1,
    bad_handshake_method = 2,
    bad_request = 3,
    forbidden = 4,
    unsupported_protocol_version = 5,
};

std::string_view message_of(RequestError e);
// {"code":N,"message":"..."} with status 400 (403 for forbidden).
http::Response error_response(RequestError e);

enum class Transport { polling, websocket };

struct RequestCheck {
    Transport transport = Transport::polling;
    std::optional<std::string_view> sid;  // points into the request
};

// Validates transport, protocol version (handshakes) and method; `upgrade` tells whether the
// request asks for a WebSocket.
std::optional<RequestError> check_request(const http::Request& req, bool upgrade, RequestCheck& out);

}  // namespace zn::eio
