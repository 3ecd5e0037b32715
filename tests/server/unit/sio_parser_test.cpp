// Socket.IO v5 packet encoding and binary reconstruction, from the protocol document's examples.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "sio/parser.hpp"

using namespace zn::sio;
namespace json = boost::json;

namespace {

// Feeds one text frame to a fresh Decoder. An error or an incomplete result is recorded as a
// failure, and a default Packet is returned so that the caller's checks fail cleanly instead of
// throwing from std::get.
Packet decode_one(std::string_view text) {
    Decoder d;
    auto r = d.add_text(text);
    if (auto* e = std::get_if<DecodeError>(&r)) ADD_FAILURE() << text << ": " << e->message;
    if (std::holds_alternative<std::monostate>(r)) ADD_FAILURE() << text << ": incomplete";
    return std::holds_alternative<Packet>(r) ? std::get<Packet>(r) : Packet{};
}

// One example packet with its expected decoded fields. The data is compared after serializing it
// again, so the expected JSON text has no whitespace.
struct TextCase {
    const char* wire;
    PacketType type;
    const char* nsp;
    std::optional<std::uint64_t> id;
    const char* data;  // JSON text, or nullptr for no data
};

TEST(SioParser, DecodesAndReencodesTextPackets) {
    // The wire form is a type digit, then an optional namespace ended by a comma (if absent it is
    // "/"), then an optional decimal ack id, then JSON data. For example 3/admin,13["bar"] is ack
    // 13 on /admin with data ["bar"].
    const TextCase cases[] = {
        {"0", PacketType::connect, "/", {}, nullptr},
        {"0{\"token\":\"123\"}", PacketType::connect, "/", {}, "{\"token\":\"123\"}"},
        {"0/admin,", PacketType::connect, "/admin", {}, nullptr},
        {"0/admin,{\"sid\":\"oSO0OpakMV_3jnilAAAA\"}", PacketType::connect, "/admin", {}, "{\"sid\":\"oSO0OpakMV_3jnilAAAA\"}"},
        {"1", PacketType::disconnect, "/", {}, nullptr},
        {"1/admin,", PacketType::disconnect, "/admin", {}, nullptr},
        {"2[\"foo\"]", PacketType::event, "/", {}, "[\"foo\"]"},
        {"2/admin,[\"bar\"]", PacketType::event, "/admin", {}, "[\"bar\"]"},
        {"212[\"foo\"]", PacketType::event, "/", 12, "[\"foo\"]"},
        {"2[1,\"2\",{\"3\":[true]}]", PacketType::event, "/", {}, "[1,\"2\",{\"3\":[true]}]"},
        {"3/admin,13[\"bar\"]", PacketType::ack, "/admin", 13, "[\"bar\"]"},
        {"3456[]", PacketType::ack, "/", 456, "[]"},
        {"4{\"message\":\"Not authorized\"}", PacketType::connect_error, "/", {}, "{\"message\":\"Not authorized\"}"},
        {"4/random,{\"message\":\"Invalid namespace\"}", PacketType::connect_error, "/random", {}, "{\"message\":\"Invalid namespace\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        const Packet p = decode_one(c.wire);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.nsp, c.nsp);
        EXPECT_EQ(p.id, c.id);
        ASSERT_EQ(p.data.has_value(), c.data != nullptr);
        if (c.data) EXPECT_EQ(json::serialize(*p.data), c.data);
        // Encoding again must give back the exact wire text, which also shows that the default
        // namespace "/" is never written out.
        EXPECT_EQ(encode_text(p), c.wire);
    }
}

TEST(SioParser, KeepsKeyOrderOfObjects) {
    // Keys are out of alphabetical order at both levels, so a decoder or encoder that sorted keys
    // would change the text.
    const Packet p = decode_one("2[\"m\",{\"z\":1,\"a\":2,\"m\":{\"y\":0,\"b\":1}}]");
    EXPECT_EQ(encode_text(p), "2[\"m\",{\"z\":1,\"a\":2,\"m\":{\"y\":0,\"b\":1}}]");
}

TEST(SioParser, RejectsMalformedPackets) {
    // Beyond JSON syntax the decoder checks shape. Events and acks need array data, and an event
    // needs a string or number name. Connect and connect_error data must be objects, and a
    // disconnect carries none. Reserved names are refused. Binary packets need a "<count>-" head
    // whose placeholders each use a distinct integer in range. Ack ids must fit in 64 bits.
    const char* cases[] = {
        "",                      // empty
        "7",                     // unknown type
        "a",                     // not a digit
        "2",                     // event without data
        "2{}",                   // event data not an array
        "2[]",                   // event without a name
        "2[{}]",                 // event name not a string or number
        "2[\"connect\"]",        // reserved name
        "2[\"disconnecting\",1]",
        "2[\"foo\"",             // broken JSON
        "2[\"foo\"]x",           // trailing garbage
        "1[\"x\"]",              // disconnect with data
        "0[1]",                  // connect data not an object
        "0\"x\"",
        "3",                     // ack without data
        "3{}",
        "4",                     // connect error without data
        "4[1]",
        "5[\"a\"]",              // binary event without count
        "5-[\"a\"]",
        "5x-[\"a\"]",
        "51[\"a\"]",
        "51-[\"a\",{\"_placeholder\":true,\"num\":1}]",   // placeholder out of range
        "52-[\"a\",{\"_placeholder\":true,\"num\":0},{\"_placeholder\":true,\"num\":0}]",  // reused
        "51-[\"a\",{\"_placeholder\":true,\"num\":\"0\"}]",
        "51-[\"a\",{\"_placeholder\":true,\"num\":-1}]",
        "299999999999999999999999[\"a\"]",  // ack id overflow
    };
    for (const char* bad : cases) {
        SCOPED_TRACE(bad);
        // A fresh Decoder for each case, so that a partly accepted binary head cannot leave the
        // next case waiting for parts.
        Decoder d;
        EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_text(bad)));
    }
}

TEST(SioParser, ReassemblesBinaryEventsAndAcks) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
        PacketType type;
        const char* nsp;
        std::optional<std::uint64_t> id;
    };
    // In the second case the placeholders appear as num 1 and then num 0. The attachments keep the
    // order in which the binary parts arrive, and num selects among them, not the position of the
    // placeholder in the JSON.
    const Case cases[] = {
        {"51-[\"hello\",{\"_placeholder\":true,\"num\":0}]", {std::string("\x01\x02\x03", 3)}, PacketType::binary_event, "/", {}},
        {"52-/admin,456[\"m\",{\"_placeholder\":true,\"num\":1},{\"_placeholder\":true,\"num\":0}]",
         {"A", "B"}, PacketType::binary_event, "/admin", 456},
        {"61-/admin,456[{\"_placeholder\":true,\"num\":0}]", {std::string("\x03\x02\x01", 3)}, PacketType::binary_ack, "/admin", 456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Decoder d;
        auto r = d.add_text(c.text);
        // A binary packet's text head alone completes nothing: the decoder returns monostate and
        // waits for the number of parts announced before the dash.
        ASSERT_TRUE(std::holds_alternative<std::monostate>(r));
        EXPECT_TRUE(d.reconstructing());
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            r = d.add_binary(c.parts[i]);
            // Only the last binary part yields the Packet; every earlier part returns monostate.
            if (i + 1 < c.parts.size()) ASSERT_TRUE(std::holds_alternative<std::monostate>(r));
        }
        ASSERT_TRUE(std::holds_alternative<Packet>(r));
        const Packet& p = std::get<Packet>(r);
        EXPECT_FALSE(d.reconstructing());
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.nsp, c.nsp);
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.attachments, c.parts);
        // Encoding gives back the same text followed by the parts.
        std::vector<std::string> expected{c.text};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        // encode returns the text head followed by each attachment as a separate frame.
        EXPECT_EQ(encode(p), expected);
    }
}

TEST(SioParser, DecoderRejectsOutOfOrderFrames) {
    {
        Decoder d;
        // A binary frame with no pending head is an error.
        EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_binary("x")));
    }
    {
        Decoder d;
        ASSERT_TRUE(std::holds_alternative<std::monostate>(
            d.add_text("51-[\"a\",{\"_placeholder\":true,\"num\":0}]")));
        // A text packet that arrives while binary parts are still owed is refused rather than
        // queued.
        EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_text("2[\"b\"]")));
    }
    {
        // Decoder(2) allows at most 2 attachments, so a head announcing 3 is refused at once.
        Decoder d(2);
        EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_text("53-[\"a\"]")));
    }
}

TEST(SioParser, EventsWithAttachmentsEncodeAsBinaryEvents) {
    Packet p;
    // The type is a plain event, but because attachments are present, encode writes it as binary
    // event 5 with count 1. An ack with attachments likewise becomes 6, with the id after the
    // dash, as in 61-7.
    p.type = PacketType::event;
    p.data = json::parse("[\"file\",{\"_placeholder\":true,\"num\":0}]");
    p.attachments = {"xyz"};
    EXPECT_EQ(encode(p), (std::vector<std::string>{"51-[\"file\",{\"_placeholder\":true,\"num\":0}]", "xyz"}));
    p.type = PacketType::ack;
    p.id = 7;
    p.data = json::parse("[{\"_placeholder\":true,\"num\":0}]");
    EXPECT_EQ(encode_text(p), "61-7[{\"_placeholder\":true,\"num\":0}]");
}

}  // namespace

// A packet with exactly the decoder's maximum of attachments is reassembled; one more is refused
// when its head arrives, before any binary part is taken.
TEST(SioParser, AcceptsTheMaximumAttachmentCountAndRefusesOneMore) {
    for (const std::size_t max : {std::size_t(1), std::size_t(3), std::size_t(64)}) {
        // Builds a binary-event head that announces n attachments, with placeholders numbered 0 to
        // n-1.
        const auto head = [](std::size_t n) {
            json::array args{"file"};
            for (std::size_t i = 0; i < n; ++i) args.push_back(json::object{{"_placeholder", true}, {"num", i}});
            return "5" + std::to_string(n) + "-" + json::serialize(args);
        };
        Decoder d(max);
        ASSERT_TRUE(std::holds_alternative<std::monostate>(d.add_text(head(max)))) << max;
        Decoder::Result r;
        // The one-byte parts cycle through a to z. Only the result of the last add_binary is kept
        // and checked.
        for (std::size_t i = 0; i < max; ++i) r = d.add_binary(std::string(1, char('a' + i % 26)));
        ASSERT_TRUE(std::holds_alternative<Packet>(r)) << max;
        EXPECT_EQ(std::get<Packet>(r).attachments.size(), max);

        Decoder over(max);
        auto refused = over.add_text(head(max + 1));
        ASSERT_TRUE(std::holds_alternative<DecodeError>(refused)) << max + 1;
        EXPECT_EQ(std::get<DecodeError>(refused).message, "too many attachments");
        // The refusal happens at the head, so the decoder is not left waiting for binary parts.
        EXPECT_FALSE(over.reconstructing());
    }
    // The default maximum is 64.
    Decoder d;
    json::array args{"x"};
    for (int i = 0; i < 65; ++i) args.push_back(json::object{{"_placeholder", true}, {"num", i}});
    // 65 placeholders exceed the default limit of 64.
    EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_text("565-" + json::serialize(args))));
}

// An event whose text holds a lone surrogate escape decodes, marked, with U+FFFD in its place, so
// that it can be refused on its own; a valid pair is left alone; other packets stay errors.
TEST(SioParser, MarksEventsWithLoneSurrogates) {
    struct Case {
        const char* wire;
        bool invalid;
        const char* content;  // the second argument's "content" as UTF-8
    };
    // The fourth case has ack id 7 and a high surrogate followed by a full pair. Only the lone
    // surrogate becomes U+FFFD (EF BF BD), and the pair still decodes to a 4-byte character. In
    // the last case the raw string holds an escaped backslash followed by text, not an escape, so
    // nothing is marked.
    const Case cases[] = {
        {R"(2["send_message",{"content":"a\ud800b"}])", true, "a\xEF\xBF\xBD" "b"},
        {R"(2["send_message",{"content":"\udc00"}])", true, "\xEF\xBF\xBD"},
        {R"(2["send_message",{"content":"x\ud83d"}])", true, "x\xEF\xBF\xBD"},
        {R"(27["send_message",{"content":"\ud83d\ud83d\ude00"}])", true, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"(2["send_message",{"content":"\ud83d\ude00 ok"}])", false, "\xF0\x9F\x98\x80 ok"},
        {R"(2["send_message",{"content":"\\ud800"}])", false, "\\ud800"},
    };
    for (const auto& c : cases) {
        const Packet p = decode_one(c.wire);
        EXPECT_EQ(p.invalid_text, c.invalid) << c.wire;
        ASSERT_TRUE(p.data && p.data->is_array()) << c.wire;
        EXPECT_EQ(p.data->as_array().at(1).as_object().at("content").as_string(), c.content) << c.wire;
    }
    // The ack id is still parsed from a marked event.
    EXPECT_EQ(decode_one(R"(27["send_message",{"content":"\ud800"}])").id, 7u);

    Decoder d;
    // Only events are marked; a connect or an ack whose text holds a lone surrogate remains a
    // decode error.
    EXPECT_TRUE(std::holds_alternative<DecodeError>(d.add_text(R"(0{"token":"\ud800"})")));
    Decoder d2;
    EXPECT_TRUE(std::holds_alternative<DecodeError>(d2.add_text(R"(3["\ud800"])")));
    Decoder binary;
    ASSERT_TRUE(std::holds_alternative<std::monostate>(
        binary.add_text(R"(51-["up",{"name":"\ud800","file":{"_placeholder":true,"num":0}}])")));
    auto r = binary.add_binary("bytes");
    ASSERT_TRUE(std::holds_alternative<Packet>(r));
    // A binary event is marked too, and the flag is set on the packet produced by the last binary
    // part.
    EXPECT_TRUE(std::get<Packet>(r).invalid_text);
}
