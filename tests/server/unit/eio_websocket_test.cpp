// WebSocket framing: the handshake key, server frame headers, and the reader of client frames
// (masking, fragments, control frames, limits and protocol errors).
#include <gtest/gtest.h>

#include "eio/ws_frame.hpp"

using namespace zn::eio::ws;

namespace {

// A masked client frame.
std::string client_frame(std::uint8_t first_byte, std::string_view payload, bool masked = true) {
    // The first byte is passed through as FIN, RSV and opcode. The length uses the 7-bit field,
    // 126 with a 16-bit big-endian length, or 127 with a 64-bit one. For example, 70000 bytes
    // becomes 127 followed by 8 bytes.
    std::string out;
    out += static_cast<char>(first_byte);
    const std::uint8_t mask_bit = masked ? 0x80 : 0;
    if (payload.size() < 126) {
        out += static_cast<char>(mask_bit | payload.size());
    } else if (payload.size() <= 0xFFFF) {
        out += static_cast<char>(mask_bit | 126);
        out += static_cast<char>(payload.size() >> 8);
        out += static_cast<char>(payload.size() & 0xFF);
    } else {
        out += static_cast<char>(mask_bit | 127);
        for (int i = 7; i >= 0; --i) out += static_cast<char>((std::uint64_t(payload.size()) >> (8 * i)) & 0xFF);
    }
    // A fixed mask is used: payload byte i is XORed with mask[i & 3], so the reader must unmask it
    // to recover the text.
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) out.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) out += masked ? static_cast<char>(payload[i] ^ mask[i & 3]) : payload[i];
    return out;
}

// Input is fed in pieces of chunk bytes, with 0 meaning all at once. After each piece, next is
// drained until it returns none, and feeding stops at the first error or close event.
std::vector<Event> read_all(std::string_view bytes, std::size_t max = 1 << 20, std::size_t chunk = 0) {
    FrameReader r(max);
    std::vector<Event> out;
    auto drain = [&] {
        for (Event e = r.next(); e.kind != Event::none; e = r.next()) {
            out.push_back(e);
            if (e.kind == Event::error || e.kind == Event::close) return false;
        }
        return true;
    };
    // An empty input gets chunk 1 only to avoid a zero step; the loop then never runs.
    if (!chunk) chunk = bytes.size() ? bytes.size() : 1;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        r.feed(bytes.substr(i, chunk));
        if (!drain()) break;
    }
    return out;
}

TEST(WebSocketFrames, AcceptKeyFollowsTheRfcExample) {
    // The key and the expected value are the sample handshake from RFC 6455.
    EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketFrames, ServerHeadersUseTheShortestLength) {
    struct Case {
        std::uint64_t size;
        std::vector<std::uint8_t> header;
    };
    // 0x81 is FIN plus the text opcode, and server frames are never masked. 125 fits the 7-bit
    // field, 126 and 65535 use the 16-bit form, and 65536 needs the 64-bit form.
    const Case cases[] = {
        {0, {0x81, 0x00}},
        {125, {0x81, 125}},
        {126, {0x81, 126, 0x00, 126}},
        {65535, {0x81, 126, 0xFF, 0xFF}},
        {65536, {0x81, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        std::uint8_t out[10];
        const std::size_t n = write_header(out, text, c.size);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), c.header) << c.size;
    }
    std::uint8_t out[10];
    // The binary opcode gives 0x82, still in a 2-byte header for a 3-byte payload.
    ASSERT_EQ(write_header(out, binary, 3), 2u);
    EXPECT_EQ(out[0], 0x82);
}

TEST(WebSocketFrames, ReadsMessagesWhateverTheChunking) {
    const std::string big(70000, 'z');
    // The fragments "4fr", "ag" and "ment" have a ping between them and merge into one message.
    // Nine frames give seven events: the close carries 0x03e8 = 1000, and the 70000-byte frame
    // needs the 64-bit length.
    const std::string stream = client_frame(0x81, "4hello") + client_frame(0x82, std::string("\x00\x01", 2)) +
                               client_frame(0x01, "4fr") + client_frame(0x89, "p") + client_frame(0x00, "ag") +
                               client_frame(0x80, "ment") + client_frame(0x82, big) + client_frame(0x8A, "") +
                               client_frame(0x88, std::string("\x03\xe8", 2));
    // Chunks of 1 and 3 split headers, lengths and masks mid-field, so the reader must buffer
    // partial input.
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(1000)}) {
        SCOPED_TRACE(chunk);
        const auto events = read_all(stream, 1 << 20, chunk);
        ASSERT_EQ(events.size(), 7u);
        EXPECT_EQ(events[0].kind, Event::message);
        EXPECT_EQ(events[0].data, "4hello");
        EXPECT_FALSE(events[0].binary);
        EXPECT_TRUE(events[1].binary);
        EXPECT_EQ(events[1].data, std::string("\x00\x01", 2));
        EXPECT_EQ(events[2].kind, Event::ping) << "control frames may come between fragments";
        EXPECT_EQ(events[2].data, "p");
        EXPECT_EQ(events[3].data, "4fragment");
        EXPECT_EQ(events[4].data.size(), big.size());
        EXPECT_EQ(events[5].kind, Event::pong);
        EXPECT_EQ(events[6].kind, Event::close);
        EXPECT_EQ(events[6].code, 1000);
    }
    const auto closing = read_all(client_frame(0x88, std::string("\x03\xe8", 2)));
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].kind, Event::close);
    EXPECT_EQ(closing[0].code, 1000);
    // A close frame with no payload reports 1005, since it carries no status code.
    EXPECT_EQ(read_all(client_frame(0x88, ""))[0].code, 1005);
}

TEST(WebSocketFrames, RefusesProtocolViolationsAndOversizedMessages) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint16_t code;
    };
    // Every case runs with a 100-byte limit. 0xC1 sets RSV1 and 0x09 is a ping without FIN. Two
    // 60-byte fragments fail only together, at 120 bytes.
    const Case cases[] = {
        {"unmasked client frame", client_frame(0x81, "x", false), 1002},
        {"reserved bits", client_frame(0xC1, "x"), 1002},
        {"unknown data opcode", client_frame(0x83, "x"), 1002},
        {"unknown control opcode", client_frame(0x8B, "x"), 1002},
        {"fragmented control frame", client_frame(0x09, "x"), 1002},
        {"control frame over 125 bytes", client_frame(0x89, std::string(126, 'p')), 1002},
        {"continuation without a start", client_frame(0x80, "x"), 1002},
        {"new message inside a fragmented one", client_frame(0x01, "a") + client_frame(0x81, "b"), 1002},
        {"close with a one-byte payload", client_frame(0x88, "x"), 1002},
        {"close with a reserved code", client_frame(0x88, std::string("\x03\xed", 2)), 1002},  // 1005
        {"close with a code below 1000", client_frame(0x88, std::string("\x00\x01", 2)), 1002},
        {"message over the limit", client_frame(0x82, std::string(101, 'x')), 1009},
        {"fragments over the limit", client_frame(0x02, std::string(60, 'x')) + client_frame(0x80, std::string(60, 'x')), 1009},
        {"64-bit length with the top bit", std::string("\x82\xff\x80\x00\x00\x00\x00\x00\x00\x00", 10), 1002},
        {"text that is not UTF-8", client_frame(0x81, "4\xff"), 1007},
        {"fragmented text split inside bad UTF-8", client_frame(0x01, "4\xed") + client_frame(0x80, "\xa0\x80"), 1007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = read_all(c.bytes, 100);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, Event::error);
        EXPECT_EQ(events.back().code, c.code);
    }
    // A header announcing a huge frame is refused before its payload arrives.
    const auto events = read_all(std::string("\x82\xff\x00\x00\x00\x01\x00\x00\x00\x00", 10), 1 << 20);
    // The 64-bit length here is 2^32, over the 1 MiB limit, so the header alone gives 1009 and one
    // event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 1009);
}

TEST(WebSocketFrames, ValidatesUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"", true}, {"plain ascii", true}, {"ñandú €", true}, {"\xf0\x9f\x98\x80", true},   // U+1F600
        {"\xc0\xaf", false},                         // overlong '/'
        {"\xe0\x80\xaf", false},                    // overlong
        {"\xed\xa0\x80", false},                    // surrogate
        {"\xf4\x90\x80\x80", false},               // past U+10FFFF
        {"\xe2\x82", false},                         // truncated
        {"\x80", false},                              // lone continuation
    };
    // Overlong forms, surrogates, code points past U+10FFFF, truncated sequences and lone
    // continuation bytes are invalid.
    for (const auto& [text, ok] : cases) EXPECT_EQ(valid_utf8(text), ok) << text;
    // A character split across fragments is fine.
    const auto events = read_all(client_frame(0x01, "4\xe2\x82") + client_frame(0x80, "\xac"));
    // E2 82 AC (€) split across two fragments yields one message event with the joined bytes.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "4€");
}

}  // namespace
