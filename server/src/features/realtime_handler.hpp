#pragma once
// Every realtime event handler of every feature goes through RealtimeHandlers::on(), which does
// what each of them would otherwise repeat:
//  - the actor is the socket's signed-in user (bound by "authenticate"); ids in a payload never
//    name the actor. A socket without a user is refused (unless the event is `anonymous`);
//  - the payload (first argument) is checked to have the declared shape;
//  - the gates (add_gate) run before the handler: the one place for rules that hold for every
//    event, such as refusing a suspended account or limiting the rate of an event;
//  - refusals are answered the same way everywhere: "message_rejected" {tempId, event, message,
//    code} to the emitting socket, and {success:false, message, code} to the acknowledgement when
//    the client passed one (only the latter for requests a page makes by itself, see
//    RealtimeRules::announce_refusals);
//  - an http::Error thrown by the handler is refused with its message and code; any other
//    exception is logged and refused with "Error interno del servidor" / "SERVER_ERROR".
//
//   ctx.realtime.on("update_current_app", {.not_signed_in = {"Inicia sesión.", "NOT_AUTHENTICATED"}},
//                   [](RealtimeRequest& r) {
//                       if (!r.payload.contains("package")) return r.refuse({"Falta la aplicación.", "INVALID_APP"});
//                       ...
//                       r.reply();   // {success:true}
//                   });
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sio/socket.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features {

struct Refusal {
    std::string message;
    std::string code;
};

// One received event, as its handler sees it.
struct RealtimeRequest {
    std::string_view event;
    const sio::SocketRef& socket;
    std::int64_t actor = 0;              // the socket's signed-in user; 0 only for an anonymous event
    const boost::json::object& payload;  // the first argument when it is an object, else empty
    sio::Message& message;               // every argument and binary attachment, as they came
    const sio::Ack& ack;                 // empty when the client passed no acknowledgement
    boost::json::value temp_id;          // the payload's RealtimeRules::temp_id_key field, or null
    bool announce = true;                // RealtimeRules::announce_refusals

    // Answers a refusal as described above.
    void refuse(const Refusal& refusal) const;
    // Acknowledges success: {success:true, ...fields}; nothing when the client passed no acknowledgement.
    void reply(boost::json::object fields = {}) const;
};

using RealtimeHandler = std::function<void(RealtimeRequest&)>;

// Decides, before any handler runs, whether the request may go on: a Refusal stops it.
using RealtimeGate = std::function<std::optional<Refusal>(const RealtimeRequest&)>;

enum class PayloadShape { object, text, any };

struct RealtimeRules {
    PayloadShape payload = PayloadShape::object;
    Refusal bad_payload{"La solicitud no es válida.", "INVALID_PAYLOAD"};
    Refusal not_signed_in{"Inicia sesión para continuar.", "NOT_AUTHENTICATED"};
    bool anonymous = false;               // the event needs no signed-in user ("authenticate")
    std::string temp_id_key = "tempId";   // the payload field the client's own id arrives in
    // False for a request a page makes by itself, unasked by the user (joining its conversation's
    // room on every connect): its refusal answers the acknowledgement only, since the pages show
    // every "message_rejected" to the user as an error.
    bool announce_refusals = true;
};

class RealtimeHandlers {
public:
    explicit RealtimeHandlers(sio::Server& io);

    // Adds the handler of `event` to every socket of the default namespace (call while installing).
    void on(std::string event, RealtimeRules rules, RealtimeHandler handler);
    void on(std::string event, RealtimeHandler handler) { on(std::move(event), {}, std::move(handler)); }

    // Adds a gate checked before every handler, in the order added, after the actor is known
    // (anonymous events reach the gates with actor 0).
    void add_gate(RealtimeGate gate);

    // The names of every event with a handler, in the order added.
    std::vector<std::string> events() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The refusal answer of RealtimeRequest::refuse, for code that has no request at hand.
void answer_refusal(const sio::SocketRef& socket, const sio::Ack& ack, std::string_view event,
                    const boost::json::value& temp_id, const Refusal& refusal);

}  // namespace zn::features
