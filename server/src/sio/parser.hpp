#pragma once
// Socket.IO v5 packet encoding. Pure functions and a small decoder state machine.
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON data>]
// e.g. 2["hello",1]   2/admin,3["x"]   451-["file",{"_placeholder":true,"num":0}] + 1 binary
// Binary parts travel as separate Engine.IO binary messages after the text packet; inside the
// JSON they are placeholders {"_placeholder":true,"num":N}.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zn::sio {

enum class PacketType : int {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connect_error = 4,
    binary_event = 5,
    binary_ack = 6,
};

struct Packet {
    PacketType type = PacketType::event;
    std::string nsp = "/";
    std::optional<std::uint64_t> id;
    std::optional<boost::json::value> data;  // absent for "1" and for "0" without auth
    std::vector<std::string> attachments;    // binary parts, in placeholder order
    // An event whose text holds a lone UTF-16 surrogate escape ("\ud800"): decoded with U+FFFD in
    // its place so that the event can be refused on its own, without ending the connection.
    bool invalid_text = false;

    bool operator==(const Packet&) const = default;
};

// Event names a client may not use.
bool is_reserved_event(std::string_view name);

// The text packet followed by its binary parts. Event and ack packets that carry attachments
// are written as binary_event / binary_ack.
std::vector<std::string> encode(const Packet& packet);
// Only the text part (the attachment count is taken from packet.attachments).
std::string encode_text(const Packet& packet);

struct DecodeError {
    std::string message;
};

// Feeds Engine.IO messages in order. A text packet announcing N attachments is complete after
// N binary messages. Any error leaves the decoder unusable (the connection must close).
class Decoder {
public:
    explicit Decoder(std::size_t max_attachments = 64) : max_attachments_(max_attachments) {}
    using Result = std::variant<std::monostate, Packet, DecodeError>;  // monostate: need more
    Result add_text(std::string_view text);
    Result add_binary(std::string bytes);
    bool reconstructing() const { return pending_.has_value(); }

private:
    Result finish();
    std::size_t max_attachments_;
    std::optional<Packet> pending_;
    std::size_t expected_ = 0;
};

// Parses one text packet without binary reconstruction: the announced attachment count is
// returned in `attachments_expected`.
std::variant<Packet, DecodeError> decode_text(std::string_view text, std::size_t& attachments_expected);

// `json` with every lone surrogate escape (a "\uD800".."\uDFFF" not part of a valid pair) written
// as "\uFFFD"; nullopt when it has none.
std::optional<std::string> replace_lone_surrogates(std::string_view json);

// Checks that every placeholder in `data` is well formed and in range [0, count), and that
// each index is used at most once.
bool placeholders_valid(const boost::json::value& data, std::size_t count);

}  // namespace zn::sio
