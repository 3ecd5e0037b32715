#pragma once
// Event arguments as the Socket.IO layer hands them over: a JSON array whose binary parts are
// placeholders {"_placeholder":true,"num":N} pointing into `buffers`. Relaying a message keeps
// its binary parts as they are; handlers that read a binary argument use binary_of().
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zn::sio {

using Buffers = std::vector<std::string>;  // raw bytes

struct Message {
    boost::json::array args;
    Buffers buffers;

    // Appends raw bytes as a binary argument and returns the placeholder stored in `args`.
    const boost::json::value& push_binary(std::string bytes);
    // The bytes a placeholder value stands for, or nullptr when `v` is not a valid placeholder.
    const std::string* binary_of(const boost::json::value& v) const;
};

// The acknowledgement callback of an incoming event. Calling it when the client asked for no
// acknowledgement, or a second time, does nothing. Thread-safe.
class Ack {
public:
    Ack() = default;
    explicit Ack(std::function<void(Message)> send);
    // True when the client asked for an acknowledgement.
    explicit operator bool() const { return static_cast<bool>(state_); }
    void operator()(Message reply) const;
    void operator()(boost::json::array args = {}) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zn::sio
