// The cluster adapter's wire message and Redis addresses (the live behaviour across processes is
// tested in tests/server/cluster with three real server processes).
#include <gtest/gtest.h>

#include "sio/cluster_message.hpp"
#include "redis/client.hpp"

namespace zn::sio {
namespace {

TEST(ClusterMessage, RoundTripsTargetAndFramesByteForByte) {
    ClusterMessage m;
    m.from = "p1";
    m.nsp = "/";
    // The second room holds a multibyte character, a newline and quotes, so the header has to
    // escape them, and its newline must not be mistaken for the end of the header line.
    m.target.rooms = {"chat:1", "ñ\n\"room\""};
    m.target.except = {"sid-A"};
    // The second user id is one above 2^53, so it comes back equal only if the header's integers
    // are read as 64-bit integers and not as doubles.
    m.target.users = {7, 9'007'199'254'740'993};
    // The binary payload contains a NUL, a newline and a 0xff byte, and the last frame is empty.
    // Frame boundaries therefore have to come from the announced lengths rather than from
    // delimiters.
    std::string binary("\x00\x01\n\xff", 4);
    m.frames = {eio::text_frame("451-[\"file\",{\"_placeholder\":true,\"num\":0}]"), eio::binary_frame(binary),
                eio::text_frame("")};
    const auto back = decode_cluster_message(encode_cluster_message(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->from, "p1");
    EXPECT_EQ(back->nsp, "/");
    EXPECT_EQ(back->target.rooms, m.target.rooms);
    EXPECT_EQ(back->target.except, m.target.except);
    EXPECT_EQ(back->target.users, m.target.users);
    ASSERT_EQ(back->frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Both the payload bytes and the binary flag are compared for each frame, and the index is
        // streamed so that a failure names the frame.
        EXPECT_EQ(*back->frames[i].data, *m.frames[i].data) << i;
        EXPECT_EQ(back->frames[i].binary, m.frames[i].binary) << i;
    }
}

TEST(ClusterMessage, RefusesMalformedInput) {
    // A message is a JSON header line, a newline and then the frame bytes, whose total must match
    // the [length, binary] pairs in the header. These inputs break that rule in turn: wrong
    // totals, no frames, a negative length, string user ids, numeric rooms, a missing from and a
    // header that is an array.
    const char* bad[] = {
        "",
        "no header line",
        "{\"from\":\"p\",\"nsp\":\"/\",\"frames\":[[5,false]]}\nabc",          // shorter than announced
        "{\"from\":\"p\",\"nsp\":\"/\",\"frames\":[[1,false]]}\nabc",          // longer than announced
        "{\"from\":\"p\",\"nsp\":\"/\",\"frames\":[]}\n",                      // nothing to deliver
        "{\"from\":\"p\",\"nsp\":\"/\",\"frames\":[[-1,false]]}\n",
        "{\"from\":\"p\",\"nsp\":\"/\",\"users\":[\"7\"],\"frames\":[[1,false]]}\nx",
        "{\"from\":\"p\",\"nsp\":\"/\",\"rooms\":[1],\"frames\":[[1,false]]}\nx",
        "{\"nsp\":\"/\",\"frames\":[[1,false]]}\nx",
        "[1,2]\nx",
    };
    for (const char* b : bad) EXPECT_FALSE(decode_cluster_message(b)) << b;
}

TEST(RedisAddress, ParsesHostPortAndSecrets) {
    struct Case {
        const char* url;
        bool ok;
        std::string host, user, password;
        int port;
    };
    // Without a port, 6379 is used. Userinfo that starts with a colon is only a password,
    // user:password gives both, and userinfo with no colon is read as a password. Another scheme,
    // a port above 65535 and a missing scheme are all refused.
    const Case cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", "", "", 6380},
        {"redis://cache.internal", true, "cache.internal", "", "", 6379},
        {"redis://:s3cret@127.0.0.1:7000/0", true, "127.0.0.1", "", "s3cret", 7000},
        {"redis://app:pw@h:1", true, "h", "app", "pw", 1},
        {"redis://s3cret@h:2", true, "h", "", "s3cret", 2},
        {"http://127.0.0.1:6379", false, "", "", "", 0},
        {"redis://h:99999", false, "", "", "", 0},
        {"127.0.0.1:6379", false, "", "", "", 0},
    };
    for (const auto& c : cases) {
        const auto a = redis::parse_url(c.url);
        // A wrong accept or refuse ends the test here; for correctly refused URLs the field checks
        // are skipped.
        ASSERT_EQ(bool(a), c.ok) << c.url;
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->user, c.user) << c.url;
        EXPECT_EQ(a->password, c.password) << c.url;
    }
}

}  // namespace
}  // namespace zn::sio
