// Engine.IO v4 packet and payload encoding, from the protocol document's examples.
#include <gtest/gtest.h>

#include "eio/base64.hpp"
#include "eio/parser.hpp"

using namespace zn::eio;

namespace {

struct PacketCase {
    const char* wire;
    PacketType type;
    std::string data;
    bool binary;
};

// Each wire string must decode to the listed type, data and binary flag, and then encode back to
// the same string. The leading digit is the type, and a leading 'b' marks a base64 binary message.
TEST(EioParser, DecodesAndReencodesEveryPacketType) {
    const PacketCase cases[] = {
        {"0{\"sid\":\"lv_VI97HAXpY6yYWAAAC\"}", PacketType::open, "{\"sid\":\"lv_VI97HAXpY6yYWAAAC\"}", false},
        {"1", PacketType::close, "", false},
        {"2", PacketType::ping, "", false},
        {"3probe", PacketType::pong, "probe", false},
        {"4hello", PacketType::message, "hello", false},
        {"4€€€", PacketType::message, "€€€", false},
        {"4", PacketType::message, "", false},
        {"5", PacketType::upgrade, "", false},
        {"6", PacketType::noop, "", false},
        {"bAQIDBA==", PacketType::message, std::string("\x01\x02\x03\x04", 4), true},
        {"b", PacketType::message, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        auto p = decode_packet(c.wire);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->type, c.type);
        EXPECT_EQ(p->data, c.data);
        EXPECT_EQ(p->binary, c.binary);
        EXPECT_EQ(encode_packet(*p), c.wire);
    }
}

TEST(EioParser, RejectsMalformedPackets) {
    // Refused inputs: an empty string, the unknown types 7 and 9, and non-digit prefixes. Also
    // base64 with missing padding, padding in the middle, padding only, bad characters, or a space
    // after b.
    for (const char* bad : {"", "7", "9hello", "abc", "x", "bAQIDBA", "bAQ=DBA=", "b====", "b!!!!", "b AQIDBA=="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode_packet(bad).has_value());
    }
}

TEST(EioParser, BinaryFramesAreMessagesWithRawBytes) {
    const std::string bytes("\x00\xff\x10", 3);
    // A binary WebSocket frame has no type prefix; its raw bytes become a binary message as they
    // are.
    const Packet p = decode_binary_frame(bytes);
    EXPECT_EQ(p.type, PacketType::message);
    EXPECT_TRUE(p.binary);
    EXPECT_EQ(p.data, bytes);
}

TEST(EioParser, PayloadsJoinPacketsWithTheRecordSeparator) {
    const std::vector<Packet> packets = {{PacketType::message, "hello", false},
                                         {PacketType::message, "\x01\x02\x03", true},
                                         {PacketType::ping, "", false}};
    // The binary packet is written as b plus the base64 "AQID". 0x1e separates packets, with none
    // after the last.
    const std::string wire = "4hello\x1e" "bAQID\x1e" "2";
    EXPECT_EQ(encode_payload(packets), wire);
    auto decoded = decode_payload(wire);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, packets);
}

TEST(EioParser, RejectsPayloadsWithAnyBadItem) {
    // An empty payload, a leading or trailing separator, an empty item between two separators, or
    // one bad item rejects the whole payload.
    for (std::string bad : {std::string(""), std::string("4a\x1e"), std::string("\x1e" "4a"),
                            std::string("4a\x1e\x1e" "4b"), std::string("4a\x1e" "x")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode_payload(bad).has_value());
    }
}

TEST(EioBase64, RoundTripsEveryLengthModuloThree) {
    // Lengths 0 to 6 cover every remainder modulo 3, so every padding case is tested. The encoded
    // length must always be a multiple of 4.
    for (const std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::string enc = base64_encode(s);
        EXPECT_EQ(enc.size() % 4, 0u);
        auto dec = base64_decode(enc);
        ASSERT_TRUE(dec.has_value()) << enc;
        EXPECT_EQ(*dec, s);
    }
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
}

}  // namespace
