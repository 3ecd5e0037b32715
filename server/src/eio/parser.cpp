/*
 * Converts Engine.IO packets to and from their text form. The payload functions split or join
 * long-polling bodies on the record separator, and pass each item to the single-packet functions.
 */
#include "eio/parser.hpp"

#include "eio/base64.hpp"

namespace zn::eio {

std::optional<Packet> decode_packet(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A leading 'b' marks a base64 binary item, which is always a message. A malformed body makes
    // the whole packet invalid.
    if (text.front() == 'b') {
        auto bytes = base64_decode(text.substr(1));
        if (!bytes) return std::nullopt;
        return Packet{PacketType::message, std::move(*bytes), true};
    }
    const char t = text.front();
    // The type is the digit itself, because the enum's values are those characters: "4hi" becomes
    // a message "hi", "2" a ping with empty data, and "7x" is rejected.
    if (t < '0' || t > '6') return std::nullopt;
    return Packet{static_cast<PacketType>(t), std::string(text.substr(1)), false};
}

Packet decode_binary_frame(std::string_view bytes) {
    return Packet{PacketType::message, std::string(bytes), true};
}

std::string encode_packet(const Packet& packet) {
    if (packet.binary) return "b" + base64_encode(packet.data);
    std::string out;
    out.reserve(packet.data.size() + 1);
    // The type's enum value is already its digit character.
    out += static_cast<char>(packet.type);
    out += packet.data;
    return out;
}

std::optional<std::vector<Packet>> decode_payload(std::string_view body) {
    std::vector<Packet> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = body.find(record_separator, start);
        // When no separator follows, npos takes the rest of the body. An empty body, or one with a
        // trailing separator, yields an empty item, and decode_packet rejects that, so the whole
        // payload fails.
        auto packet = decode_packet(body.substr(start, end == std::string_view::npos ? end : end - start));
        if (!packet) return std::nullopt;
        out.push_back(std::move(*packet));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::string encode_payload(const std::vector<Packet>& packets) {
    std::string out;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (i) out += record_separator;
        out += encode_packet(packets[i]);
    }
    return out;
}

}  // namespace zn::eio
