#pragma once
// Engine.IO v4 packet and payload encoding. Pure functions.
//   text packet:   "<type digit><data>"            e.g. "4hello", "2", "3probe"
//   binary packet: a raw binary WebSocket frame (always a message), or "b<base64>" in a payload
//   payload:       packets joined by the record separator "\x1e" (long-polling bodies)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn::eio {

enum class PacketType : char {
    open = '0',
    close = '1',
    ping = '2',
    pong = '3',
    message = '4',
    upgrade = '5',
    noop = '6',
};

struct Packet {
    PacketType type = PacketType::message;
    std::string data;
    bool binary = false;  // only for messages

    bool operator==(const Packet&) const = default;
};

inline constexpr char record_separator = '\x1e';

// A text packet: a text WebSocket frame or one item of a payload ("b..." is binary).
std::optional<Packet> decode_packet(std::string_view text);
// A binary WebSocket frame.
Packet decode_binary_frame(std::string_view bytes);
// Text for a WebSocket text frame or a payload item (binary packets become "b<base64>").
std::string encode_packet(const Packet& packet);

// A long-polling body; nullopt when any item is malformed or the body is empty.
std::optional<std::vector<Packet>> decode_payload(std::string_view body);
std::string encode_payload(const std::vector<Packet>& packets);

}  // namespace zn::eio
