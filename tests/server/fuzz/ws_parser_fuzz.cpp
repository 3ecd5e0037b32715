// Fuzz target: the WebSocket frame reader fed client bytes in chunks whose sizes come from the
// input. No message may exceed the limit, and after an error or a close nothing else comes out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "eio/ws_frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zn::eio::ws;
    if (size < 1) return 0;
    constexpr std::size_t limit = 4096;
    FrameReader reader(limit);
    const std::size_t chunk = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    bool ended = false;
    for (std::size_t i = 0; i < input.size() && !ended; i += chunk) {
        reader.feed(input.substr(i, chunk));
        for (Event e = reader.next(); e.kind != Event::none && !ended; e = reader.next()) {
            if (e.kind == Event::message && e.data.size() > limit) std::abort();
            if ((e.kind == Event::ping || e.kind == Event::pong) && e.data.size() > 125) std::abort();
            if (e.kind == Event::error || e.kind == Event::close) ended = true;
        }
    }
    if (ended && reader.next().kind != Event::error) std::abort();
    return 0;
}
