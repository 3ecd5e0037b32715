/*
 * Turns request errors into Engine.IO JSON error replies, and checks each request's transport,
 * session id, protocol version and method before any session is looked up.
 */
#include "eio/errors.hpp"

#include <boost/json/object.hpp>

namespace zn::eio {

std::string_view message_of(RequestError e) {
    switch (e) {
        case RequestError::unknown_transport: return "Transport unknown";
        case RequestError::unknown_sid: return "Session ID unknown";
        case RequestError::bad_handshake_method: return "Bad handshake method";
        case RequestError::bad_request: return "Bad request";
        case RequestError::forbidden: return "Forbidden";
        case RequestError::unsupported_protocol_version: return "Unsupported protocol version";
    }
    // Reached only for a value outside the six enumerators, since the switch names all of them.
    return "Bad request";
}

http::Response error_response(RequestError e) {
    boost::json::object body;
    // The code is the enumerator's number, for example forbidden gives 4.
    body["code"] = static_cast<int>(e);
    body["message"] = message_of(e);
    return http::json_response(e == RequestError::forbidden ? 403 : 400, body);
}

std::optional<RequestError> check_request(const http::Request& req, bool upgrade, RequestCheck& out) {
    const auto transport = req.query_param("transport");
    if (transport == "polling") out.transport = Transport::polling;
    else if (transport == "websocket") out.transport = Transport::websocket;
    else return RequestError::unknown_transport;
    // A WebSocket must come as an upgrade, and an upgrade must ask for the WebSocket.
    if ((out.transport == Transport::websocket) != upgrade) return RequestError::bad_request;
    out.sid = req.query_param("sid");
    // A request with a sid belongs to an existing session, so version and method are not checked
    // here. An empty "sid=" is reported as an unknown session rather than taken as a handshake.
    if (out.sid) {
        if (out.sid->empty()) return RequestError::unknown_sid;
        return std::nullopt;
    }
    // Only handshakes get this far. A missing EIO parameter fails as well, because only the exact
    // text "4" passes.
    if (req.query_param("EIO") != "4") return RequestError::unsupported_protocol_version;
    if (req.method != "GET") return RequestError::bad_handshake_method;
    return std::nullopt;
}

}  // namespace zn::eio
