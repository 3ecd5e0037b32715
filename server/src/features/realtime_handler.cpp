/*
 * Runs every realtime event through one dispatch. The constructor subscribes each connecting
 * socket to every registered entry. dispatch builds a RealtimeRequest, checks for a signed-in
 * user, runs the gates in order, checks the payload shape and only then calls the handler, turning
 * thrown errors into refusals. Entries and gates live in a State shared with the connection
 * callback, so entries added after construction still reach sockets that connect later.
 */
#include "features/realtime_handler.hpp"

#include <boost/json.hpp>

#include <vector>

#include "config/log.hpp"
#include "http/response.hpp"
#include "sio/server.hpp"

namespace zn::features {
namespace json = boost::json;

void answer_refusal(const sio::SocketRef& socket, const sio::Ack& ack, std::string_view event,
                    const json::value& temp_id, const Refusal& refusal) {
    log::debug("realtime", std::string(event) + " refused for socket " + socket->id() + ": " + refusal.message);
    // Each element of the outer array is one event argument; the refusal is the single argument.
    socket->emit("message_rejected", json::array{json::object{{"tempId", temp_id},
                                                               {"event", event},
                                                               {"message", refusal.message},
                                                               {"code", refusal.code}}});
    if (ack) ack(json::array{json::object{{"success", false}, {"message", refusal.message}, {"code", refusal.code}}});
}

void RealtimeRequest::refuse(const Refusal& refusal) const {
    // With announce off, the refusal is only logged and acknowledged, and "message_rejected" is
    // not emitted.
    if (announce) return answer_refusal(socket, ack, event, temp_id, refusal);
    log::debug("realtime", std::string(event) + " refused for socket " + socket->id() + ": " + refusal.message);
    if (ack) ack(json::array{json::object{{"success", false}, {"message", refusal.message}, {"code", refusal.code}}});
}

void RealtimeRequest::reply(json::object fields) const {
    if (!ack) return;
    json::object o;
    o["success"] = true;
    // Fields are merged after success, so a "success" key in fields replaces true.
    for (auto& [key, value] : fields) o[key] = std::move(value);
    ack(json::array{std::move(o)});
}

struct RealtimeHandlers::State {
    struct Entry {
        std::string event;
        RealtimeRules rules;
        RealtimeHandler handler;
    };
    // Entries are shared pointers so each socket's listener keeps its entry alive.
    std::vector<std::shared_ptr<const Entry>> entries;
    std::vector<RealtimeGate> gates;

    void dispatch(const Entry& e, const sio::SocketRef& socket, sio::Message& m, const sio::Ack& ack) const {
        // A static empty object keeps the payload reference valid when the first argument is
        // missing or is not an object.
        static const json::object kEmpty;
        const json::value* first = m.args.empty() ? nullptr : &m.args[0];
        const auto& payload = first && first->is_object() ? first->get_object() : kEmpty;
        json::value temp_id = nullptr;
        // The client's temp id is echoed in every refusal so the page can match it to what it
        // sent.
        if (const auto* t = payload.if_contains(e.rules.temp_id_key)) temp_id = *t;
        const auto user = socket->user_id();
        RealtimeRequest req{e.event, socket, user ? *user : 0, payload, m, ack, std::move(temp_id), e.rules.announce_refusals};
        try {
            // Order matters: a signed-out socket is refused as not signed in before gates or shape
            // checks. So a malformed payload from it still gets not_signed_in.
            if (!user && !e.rules.anonymous) return req.refuse(e.rules.not_signed_in);
            for (const auto& gate : gates)
                if (auto refusal = gate(req)) return req.refuse(*refusal);
            // PayloadShape::any passes even with no arguments; object and text need a first
            // argument of that type.
            const bool shaped = e.rules.payload == PayloadShape::any ||
                                (first && (e.rules.payload == PayloadShape::object ? first->is_object() : first->is_string()));
            if (!shaped) return req.refuse(e.rules.bad_payload);
            e.handler(req);
        } catch (const http::Error& error) {
            req.refuse({error.what(), error.code});
        } catch (const std::exception& error) {
            // Other exceptions are logged with the event name and answered with a generic message
            // only.
            log::error("[Realtime] " + e.event + " failed: " + error.what());
            req.refuse({"Error interno del servidor", "SERVER_ERROR"});
        }
    }
};

RealtimeHandlers::RealtimeHandlers(sio::Server& io) : state_(std::make_shared<State>()) {
    io.of("/").on_connection([state = state_](const sio::SocketRef& socket) {
        // Entries are read when a socket connects, so an event added afterwards does not reach
        // sockets already connected.
        for (const auto& entry : state->entries)
            socket->on(entry->event, [state, entry](const sio::SocketRef& s, sio::Message& m, const sio::Ack& ack) {
                state->dispatch(*entry, s, m, ack);
            });
    });
}

void RealtimeHandlers::on(std::string event, RealtimeRules rules, RealtimeHandler handler) {
    state_->entries.push_back(std::make_shared<const State::Entry>(State::Entry{std::move(event), std::move(rules), std::move(handler)}));
}

void RealtimeHandlers::add_gate(RealtimeGate gate) { state_->gates.push_back(std::move(gate)); }

std::vector<std::string> RealtimeHandlers::events() const {
    std::vector<std::string> names;
    for (const auto& entry : state_->entries) names.push_back(entry->event);
    return names;
}

}  // namespace zn::features
