#pragma once
// WebSocket framing (RFC 6455) for the server side, as pure functions: the handshake's accept
// key, server frame headers, and a reader that turns client bytes into messages and control
// frames (unmasking, reassembling fragments, enforcing the message size limit).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn::eio::ws {

enum Opcode : std::uint8_t { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA };

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string accept_key(std::string_view client_key);

// Writes the header of an unmasked, final server frame into `out` (room for 10 bytes); returns
// its size.
std::size_t write_header(std::uint8_t* out, Opcode opcode, std::uint64_t payload_size);

// True for well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool valid_utf8(std::string_view text);

// A close frame's payload: the status code, big-endian.
std::string close_payload(std::uint16_t code);

struct Event {
    enum Kind { none, message, ping, pong, close, error } kind = none;
    bool binary = false;       // message: binary or text
    std::string data;          // message or ping payload
    std::uint16_t code = 0;    // close: the peer's status (1005 when absent); error: status to send
};

// Feed the bytes as they arrive; next() returns events one by one (kind none: needs more bytes).
// After an error event the reader stays in error.
class FrameReader {
public:
    explicit FrameReader(std::size_t max_message) : max_message_(max_message) {}
    void feed(std::string_view bytes) { buffer_.append(bytes); }
    Event next();
    std::size_t buffered() const { return buffer_.size() - offset_; }
    // Changes the largest message accepted from now on.
    void set_max_message(std::size_t max_message) { max_message_ = max_message; }

private:
    Event fail(std::uint16_t code);
    std::size_t max_message_;
    std::string buffer_;
    std::size_t offset_ = 0;
    std::string message_;          // fragments so far
    std::optional<Opcode> fragmented_;
    bool failed_ = false;
};

}  // namespace zn::eio::ws
