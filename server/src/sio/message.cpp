/*
 * Implements the binary-placeholder helpers of Message and the one-shot Ack, whose state is shared
 * by every copy of it.
 */
#include "sio/message.hpp"

#include <atomic>

namespace zn::sio {

const boost::json::value& Message::push_binary(std::string bytes) {
    buffers.push_back(std::move(bytes));
    // num is the buffer's index, so the first pushed buffer is num 0 and the second is num 1.
    args.push_back(boost::json::object{{"_placeholder", true},
                                       {"num", static_cast<std::int64_t>(buffers.size() - 1)}});
    return args.back();
}

const std::string* Message::binary_of(const boost::json::value& v) const {
    const auto* o = v.if_object();
    if (!o) return nullptr;
    auto ph = o->find("_placeholder");
    auto num = o->find("num");
    if (ph == o->end() || !ph->value().is_bool() || !ph->value().get_bool() || num == o->end()) return nullptr;
    if (!num->value().is_int64() && !num->value().is_uint64()) return nullptr;
    const auto n = num->value().to_number<std::int64_t>();
    // num must index an existing buffer; a negative or too large number yields nullptr.
    if (n < 0 || static_cast<std::size_t>(n) >= buffers.size()) return nullptr;
    return &buffers[static_cast<std::size_t>(n)];
}

struct Ack::State {
    std::function<void(Message)> send;
    std::atomic<bool> used{false};
};

Ack::Ack(std::function<void(Message)> send) : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
}

void Ack::operator()(Message reply) const {
    // exchange lets only the first call through, even across threads and copies; a
    // default-constructed Ack has no state and does nothing.
    if (!state_ || state_->used.exchange(true)) return;
    state_->send(std::move(reply));
}

void Ack::operator()(boost::json::array args) const { (*this)(Message{std::move(args), {}}); }

}  // namespace zn::sio
