// Fuzz target: the Socket.IO decoder fed a sequence of Engine.IO messages. The input is split into
// frames: one kind byte (even: text, odd: binary), one length byte, then that many bytes. Every
// complete packet must encode back to frames that decode to the same packet.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "sio/parser.hpp"

namespace {

void check_round_trip(const zn::sio::Packet& packet) {
    using namespace zn::sio;
    const auto frames = encode(packet);
    Decoder d;
    Decoder::Result r = d.add_text(frames.at(0));
    for (std::size_t i = 1; i < frames.size(); ++i) r = d.add_binary(frames[i]);
    const auto* again = std::get_if<Packet>(&r);
    if (!again || !(*again == packet)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zn::sio;
    Decoder decoder(16);
    std::size_t i = 0;
    while (i + 2 <= size) {
        const bool binary = data[i] & 1;
        const std::size_t len = std::min<std::size_t>(data[i + 1], size - i - 2);
        std::string frame(reinterpret_cast<const char*>(data + i + 2), len);
        i += 2 + len;
        auto result = binary ? decoder.add_binary(std::move(frame)) : decoder.add_text(frame);
        if (std::holds_alternative<DecodeError>(result)) break;  // the connection would close here
        if (auto* packet = std::get_if<Packet>(&result)) check_round_trip(*packet);
    }
    return 0;
}
