// Fuzz target: Engine.IO packets and long-polling payloads. Whatever decodes must encode back to
// something that decodes to the same packets.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "eio/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zn::eio;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto packet = decode_packet(input)) {
        auto again = decode_packet(encode_packet(*packet));
        if (!again || !(*again == *packet)) std::abort();
    }
    if (auto packets = decode_payload(input)) {
        auto again = decode_payload(encode_payload(*packets));
        if (!again || *again != *packets) std::abort();
    }
    const Packet frame = decode_binary_frame(input);
    if (frame.data != input || !frame.binary) std::abort();
    return 0;
}
