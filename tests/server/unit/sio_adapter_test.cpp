// Rooms and user delivery of the in-memory adapter.
#include <gtest/gtest.h>

#include <algorithm>

#include "sio/adapter.hpp"

using namespace zn::sio;

namespace {

std::vector<SocketId> sorted(std::vector<SocketId> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Sockets a, b, c, d: each in its own room; a, b in "r1"; b, c in "r2"; a, b bound to user 1,
// c to user 2, d unbound.
std::unique_ptr<Adapter> fixture() {
    auto adapter = make_memory_adapter();
    for (const char* s : {"a", "b", "c", "d"}) adapter->add(s, s);
    adapter->add("a", "r1");
    adapter->add("b", "r1");
    adapter->add("b", "r2");
    adapter->add("c", "r2");
    adapter->bind_user("a", 1);
    adapter->bind_user("b", 1);
    adapter->bind_user("c", 2);
    return adapter;
}

TEST(SioAdapter, SelectsReceiversByRoomsUsersAndExceptions) {
    struct Case {
        const char* name;
        BroadcastTarget target;
        std::vector<SocketId> expected;
    };
    const Case cases[] = {
        {"everyone", {}, {"a", "b", "c", "d"}},
        {"one room", {{"r1"}, {}, {}}, {"a", "b"}},
        {"union of rooms without duplicates", {{"r1", "r2"}, {}, {}}, {"a", "b", "c"}},
        {"a socket's own room", {{"d"}, {}, {}}, {"d"}},
        {"unknown room", {{"nowhere"}, {}, {}}, {}},
        {"room except room", {{"r1", "r2"}, {"r2"}, {}}, {"a"}},
        {"everyone except a room", {{}, {"r1"}, {}}, {"c", "d"}},
        {"everyone except a socket", {{}, {"b"}, {}}, {"a", "c", "d"}},
        {"one user", {{}, {}, {1}}, {"a", "b"}},
        {"user and room", {{"d"}, {}, {2}}, {"c", "d"}},
        {"user except the sender", {{}, {"a"}, {1}}, {"b"}},
        {"unknown user", {{}, {}, {99}}, {}},
    };
    auto adapter = fixture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(adapter->select(c.target)), c.expected);
    }
}

TEST(SioAdapter, ForgetsSocketsCompletely) {
    auto adapter = fixture();
    adapter->remove_all("b");
    EXPECT_EQ(adapter->rooms_of("b"), std::set<Room>{});
    EXPECT_EQ(adapter->room_size("r1"), 1u);
    EXPECT_EQ(adapter->room_size("b"), 0u);
    EXPECT_EQ(sorted(adapter->user_sockets(1)), std::vector<SocketId>{"a"});
    EXPECT_EQ(sorted(adapter->select({})), (std::vector<SocketId>{"a", "c", "d"}));
    // Binding a socket that is gone does not bring it back.
    adapter->bind_user("b", 1);
    EXPECT_EQ(sorted(adapter->user_sockets(1)), std::vector<SocketId>{"a"});
}

TEST(SioAdapter, LeavingAndRebindingUpdateBothDirections) {
    auto adapter = fixture();
    adapter->remove("a", "r1");
    EXPECT_EQ(adapter->rooms_of("a"), std::set<Room>{"a"});
    EXPECT_EQ(sorted(adapter->select({{"r1"}, {}, {}})), std::vector<SocketId>{"b"});
    adapter->remove("b", "r1");
    EXPECT_EQ(adapter->room_size("r1"), 0u);

    adapter->bind_user("a", 2);  // a socket belongs to one user at a time
    EXPECT_EQ(sorted(adapter->user_sockets(1)), std::vector<SocketId>{"b"});
    EXPECT_EQ(sorted(adapter->user_sockets(2)), (std::vector<SocketId>{"a", "c"}));
    adapter->bind_user("a", 2);  // idempotent
    EXPECT_EQ(adapter->user_sockets(2).size(), 2u);
}

}  // namespace
