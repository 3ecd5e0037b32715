/*
 * Implements the server side of WebSocket framing: the handshake accept key, server frame headers,
 * UTF-8 checking and an incremental reader of client frames. FrameReader::next parses frames from
 * the bytes passed to feed, unmasks each payload, joins fragments into message_ and returns one
 * event per call. A protocol error, and also a close frame, sets failed_, so every later call
 * returns a 1002 error.
 */
#include "eio/ws_frame.hpp"

#include <openssl/sha.h>

#include "eio/base64.hpp"

namespace zn::eio::ws {

std::string accept_key(std::string_view client_key) {
    // The fixed GUID that the protocol appends to the client key before hashing.
    static constexpr std::string_view guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string input(client_key);
    input += guid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    // SHA-1 gives a 20-byte digest, and base64 turns it into 28 characters.
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::size_t write_header(std::uint8_t* out, Opcode opcode, std::uint64_t size) {
    // 0x80 sets FIN, so every frame written is a single final frame. out[1] never gets the mask
    // bit, because server frames are unmasked.
    out[0] = static_cast<std::uint8_t>(0x80 | opcode);
    if (size < 126) {
        out[1] = static_cast<std::uint8_t>(size);
        return 2;
    }
    // Sizes from 126 to 65535 use the 16-bit extended length. For example, 300 is written as 126,
    // 0x01, 0x2C.
    if (size <= 0xFFFF) {
        out[1] = 126;
        out[2] = static_cast<std::uint8_t>(size >> 8);
        out[3] = static_cast<std::uint8_t>(size);
        return 4;
    }
    out[1] = 127;
    // Larger sizes take a 64-bit big-endian length, most significant byte first.
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>(size >> (56 - 8 * i));
    return 10;
}

bool valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // Narrowed second-byte ranges reject overlong forms (E0, F0), UTF-16 surrogates (ED) and
        // code points past U+10FFFF (F4). Lead bytes C0, C1 and F5 or higher reach return false.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c == 0xF4) len = 4, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else return false;
        // The length is checked before any read, so a sequence cut off at the end of the text
        // fails instead of reading past it.
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

std::string close_payload(std::uint16_t code) {
    // For example, 1000 becomes the bytes 0x03 0xE8.
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

Event FrameReader::fail(std::uint16_t code) {
    failed_ = true;
    Event e;
    e.kind = Event::error;
    e.code = code;
    return e;
}

Event FrameReader::next() {
    if (failed_) return fail(1002);
    for (;;) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(buffer_.data()) + offset_;
        const std::size_t avail = buffer_.size() - offset_;
        // Fewer than two bytes cannot hold a header. The loop is left and the buffered-size check
        // below decides the result.
        if (avail < 2) break;
        const bool fin = p[0] & 0x80;
        const auto opcode = static_cast<Opcode>(p[0] & 0x0F);
        if (p[0] & 0x70) return fail(1002);         // reserved bits: no extension was agreed
        if (!(p[1] & 0x80)) return fail(1002);      // clients must mask
        std::uint64_t size = p[1] & 0x7F;
        std::size_t header = 2;
        if (size == 126) {
            if (avail < 4) break;
            size = (std::uint64_t(p[2]) << 8) | p[3];
            header = 4;
        } else if (size == 127) {
            if (avail < 10) break;
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | p[2 + i];
            // A 64-bit length with the top bit set is not allowed by the protocol.
            if (size >> 63) return fail(1002);
            header = 10;
        }
        const bool control = opcode & 0x8;
        // Control frames must be final and carry at most 125 bytes.
        if (control && (!fin || size > 125)) return fail(1002);
        if (!control && opcode != continuation && opcode != text && opcode != binary) return fail(1002);
        if (control && opcode != close && opcode != ping && opcode != pong) return fail(1002);
        // This runs before the payload has arrived and counts the fragments already joined. An
        // oversized message therefore fails with 1009 without waiting for its bytes.
        if (!control && size + message_.size() > max_message_) return fail(1009);
        // The 4 extra bytes are the masking key that follows the length.
        if (avail < header + 4 + size) break;  // wait for the whole frame
        const std::uint8_t* mask = p + header;
        std::string payload(reinterpret_cast<const char*>(p + header + 4), static_cast<std::size_t>(size));
        // Byte i is XORed with mask byte i mod 4.
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
        offset_ += header + 4 + static_cast<std::size_t>(size);
        if (offset_ == buffer_.size()) {
            buffer_.clear();
            // When everything is consumed the buffer is emptied, and a capacity above 64 KiB is
            // released by swapping with an empty string.
            if (buffer_.capacity() > 64 * 1024) std::string().swap(buffer_);  // idle connections stay small
            offset_ = 0;
        } else if (offset_ > 64 * 1024) {
            buffer_.erase(0, offset_);
            offset_ = 0;
        }

        Event e;
        if (control) {
            if (opcode == close) {
                e.kind = Event::close;
                e.code = 1005;
                // A one-byte payload cannot hold a code. An empty payload reports 1005.
                if (payload.size() == 1) return fail(1002);
                if (payload.size() >= 2) {
                    e.code = static_cast<std::uint16_t>((std::uint8_t(payload[0]) << 8) | std::uint8_t(payload[1]));
                    // Codes a peer may send (1005, 1006 and 1015 are never on the wire).
                    const bool valid = (e.code >= 1000 && e.code <= 1003) || (e.code >= 1007 && e.code <= 1014) ||
                                       (e.code >= 3000 && e.code <= 4999);
                    if (!valid) return fail(1002);
                }
                failed_ = true;  // nothing may follow a close
                return e;
            }
            e.kind = opcode == ping ? Event::ping : Event::pong;
            e.data = std::move(payload);
            return e;
        }
        if (opcode == continuation) {
            // A continuation with no fragmented message open breaks the protocol, and so does a
            // new data frame while one is open.
            if (!fragmented_) return fail(1002);
            message_ += payload;
        } else {
            if (fragmented_) return fail(1002);
            if (!fin) {
                // The first fragment's opcode is kept because it decides UTF-8 checking and the
                // binary flag of the finished message. continue parses the next buffered frame
                // without returning.
                fragmented_ = opcode;
                message_ = std::move(payload);
                continue;
            }
            if (opcode == text && !valid_utf8(payload)) return fail(1007);
            e.kind = Event::message;
            e.binary = opcode == binary;
            e.data = std::move(payload);
            return e;
        }
        // A non-final continuation only accumulates. Only the final one yields the message.
        if (!fin) continue;
        if (*fragmented_ == text && !valid_utf8(message_)) return fail(1007);
        e.kind = Event::message;
        e.binary = *fragmented_ == binary;
        e.data = std::move(message_);
        message_.clear();
        fragmented_.reset();
        return e;
    }
    // Do not hold more than one frame beyond the limit in memory.
    if (buffered() > max_message_ + 14 + message_.size()) return fail(1009);
    return {};
}

}  // namespace zn::eio::ws
