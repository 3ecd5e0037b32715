// The Socket.IO server API on loopback: user-level delivery, rooms, acknowledgements in both
// directions, server-side disconnects and emits from many threads.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <condition_variable>
#include <future>
#include <mutex>

#include "net_helpers.hpp"
#include "sio/server.hpp"

using namespace zn;
namespace json = boost::json;

namespace {

// An HTTP server with three threads carries a Socket.IO server whose "/" namespace offers bind,
// join and throw events. Connected sockets and disconnect reasons are collected under mutex_ and
// announced on cv_ so that tests can wait for them.
class SioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        http::ServerOptions o;
        o.threads = 3;
        server_ = std::make_unique<test::RunningServer>(o, router_);
        sio::Options so;
        so.path = "/socket.io/";
        // This is the 1 MiB output limit that DropsAClientThatStopsReading overruns.
        so.max_buffered = 1024 * 1024;
        io_ = std::make_unique<sio::Server>(server_->server(), so);
        io_->of("/").on_connection([this](const sio::SocketRef& s) {
            // bind acks with no arguments, so the client sees 43<id>[].
            s->on("bind", [this](const sio::SocketRef& s, sio::Message& m, const sio::Ack& ack) {
                io_->bind_user(s, m.args.at(0).as_int64());
                ack();
            });
            s->on("join", [](const sio::SocketRef& s, sio::Message& m, const sio::Ack& ack) {
                s->join(std::string(m.args.at(0).as_string()));
                // Acks with the socket's room count. A socket starts in its own room, so after one
                // join the answer is 2.
                ack(json::array{static_cast<std::uint64_t>(s->rooms().size())});
            });
            s->on("throw", [](const sio::SocketRef&, sio::Message&, const sio::Ack&) {
                throw std::runtime_error("handler failure");
            });
            s->on_disconnect([this](const sio::SocketRef& s, const std::string& reason) {
                std::lock_guard lock(mutex_);
                disconnects_.push_back(s->id() + ":" + reason);
                cv_.notify_all();
            });
            // Recorded under the lock and announced, so that join() can find the server-side
            // socket by its sid.
            std::lock_guard lock(mutex_);
            sockets_.push_back(s);
            cv_.notify_all();
        });
        server_->start();
    }
    void TearDown() override {
        {
            // Releases the fixture's socket references before the servers are torn down.
            std::lock_guard lock(mutex_);
            sockets_.clear();
        }
        server_->stop();
        // io_ was built on server_->server(), so it is destroyed first, and both are destroyed
        // only after the server has stopped.
        io_.reset();
        server_.reset();
    }

    // A client joined to "/"; returns it with the server-side socket.
    std::pair<std::unique_ptr<test::WsClient>, sio::SocketRef> join() {
        auto c = std::make_unique<test::WsClient>(server_->port(), "/socket.io/?EIO=4&transport=websocket");
        // The first frame is the Engine.IO open packet (type 0). Sending "40" then connects to the
        // default namespace, and the reply carries the socket id.
        EXPECT_EQ(c->read().substr(0, 1), "0");
        c->send("40");
        const std::string connect = c->read();
        EXPECT_EQ(connect.substr(0, 2), "40");
        const std::string sid(json::parse(connect.substr(2)).at("sid").as_string());
        std::unique_lock lock(mutex_);
        sio::SocketRef socket;
        // Waits on cv_ until on_connection has recorded a socket with this sid.
        cv_.wait(lock, [&] {
            for (auto& s : sockets_)
                if (s->id() == sid) socket = s;
            return socket != nullptr;
        });
        return {std::move(c), socket};
    }

    // Waits until the condition holds (no time limit: the test's own timeout applies).
    template <class F>
    void wait_for(F condition) {
        std::unique_lock lock(mutex_);
        // Waits at most 30 seconds. Callers check the outcome afterwards, so a timeout shows up as
        // a failed assertion.
        cv_.wait_for(lock, std::chrono::seconds(30), condition);
    }

    http::Router router_;
    std::unique_ptr<test::RunningServer> server_;
    std::unique_ptr<sio::Server> io_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<sio::SocketRef> sockets_;
    std::vector<std::string> disconnects_;
};

TEST_F(SioServerTest, DeliversUserEventsToEverySocketOfTheUser) {
    auto [a, sa] = join();
    auto [b, sb] = join();
    auto [c, sc] = join();
    auto [other, so] = join();
    for (auto* client : {a.get(), b.get(), c.get()}) {
        // This is Engine.IO message 4, Socket.IO event 2 with ack id 1. The reply 431[] is ack 1
        // with empty arguments.
        client->send(R"(421["bind",7])");
        EXPECT_EQ(client->read(), "431[]");
    }
    other->send(R"(421["bind",8])");
    EXPECT_EQ(other->read(), "431[]");
    EXPECT_EQ(io_->user_socket_count(7), 3u);
    EXPECT_EQ(sa->user_id(), 7);

    io_->emit_to_user(7, "account_suspended", json::array{json::object{{"permanent", false}, {"reason", "spam"}}});
    io_->emit_to_user(8, "only_eight");
    for (auto* client : {a.get(), b.get(), c.get()})
        EXPECT_EQ(client->read(), R"(42["account_suspended",{"permanent":false,"reason":"spam"}])");
    EXPECT_EQ(other->read(), R"(42["only_eight"])");

    // Re-binding moves a socket; a closed socket stops counting.
    c->send(R"(422["bind",8])");
    EXPECT_EQ(c->read(), "432[]");
    EXPECT_EQ(io_->user_socket_count(7), 2u);
    EXPECT_EQ(io_->user_socket_count(8), 2u);
    b.reset();
    wait_for([&] { return disconnects_.size() == 1; });
    ASSERT_EQ(disconnects_.size(), 1u);
    // Closing the client gives the reason transport close, and the socket stops counting for user
    // 7.
    EXPECT_EQ(disconnects_[0], sb->id() + ":transport close");
    EXPECT_EQ(io_->user_socket_count(7), 1u);
    EXPECT_FALSE(sb->connected());
}

TEST_F(SioServerTest, BroadcastsToRoomsWithExceptions) {
    auto [a, sa] = join();
    auto [b, sb] = join();
    auto [c, sc] = join();
    a->send(R"(421["join","group_1"])");
    EXPECT_EQ(a->read(), "431[2]");
    b->send(R"(421["join","group_1"])");
    EXPECT_EQ(b->read(), "431[2]");

    // except takes a socket id. Since each socket sits in a room named by its id, only b receives
    // this.
    io_->to("group_1").except(sa->id()).emit("receive_message", json::array{json::object{{"id", 5}}});
    io_->to("group_1").emit("second");
    io_->of("/").emit("everyone");
    // Each client reads frames in emit order, so b sees receive_message, then second, then
    // everyone.
    EXPECT_EQ(b->read(), R"(42["receive_message",{"id":5}])");
    for (auto* client : {a.get(), b.get()}) EXPECT_EQ(client->read(), R"(42["second"])");
    for (auto* client : {a.get(), b.get(), c.get()}) EXPECT_EQ(client->read(), R"(42["everyone"])");
    EXPECT_EQ(io_->to("group_1").sockets().size(), 2u);
    sb->leave("group_1");
    EXPECT_EQ(io_->to("group_1").sockets().size(), 1u);
}

TEST_F(SioServerTest, AcknowledgementsFromClientsArriveOrEndEmpty) {
    auto [a, sa] = join();
    std::promise<std::optional<sio::Message>> replied, timed_out, dropped;
    sio::Message question;
    question.args.push_back("how many?");
    question.push_binary(std::string("\x00\x01", 2));
    sa->emit_with_ack("question", question, [&](std::optional<sio::Message> m) { replied.set_value(std::move(m)); });
    // 451-0 is a binary event with one attachment and ack id 0. The attachment follows as a
    // separate binary frame.
    EXPECT_EQ(a->read(), R"(451-0["question","how many?",{"_placeholder":true,"num":0}])");
    bool binary = false;
    EXPECT_EQ(a->read(&binary), std::string("\x00\x01", 2));
    EXPECT_TRUE(binary);
    // The client's binary ack 461-0 has one placeholder, filled by the binary frame that follows;
    // the reply exposes those bytes through binary_of.
    a->send(R"(461-0[3,{"_placeholder":true,"num":0}])");
    a->send_binary("xyz");
    auto reply = replied.get_future().get();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->args.at(0), 3);
    ASSERT_NE(reply->binary_of(reply->args.at(1)), nullptr);
    EXPECT_EQ(*reply->binary_of(reply->args.at(1)), "xyz");

    sa->emit_with_ack("silent", {}, [&](std::optional<sio::Message> m) { timed_out.set_value(std::move(m)); },
                      std::chrono::milliseconds(50));
    EXPECT_EQ(a->read(), R"(421["silent"])");
    // With no answer within 50 ms, the callback gets nullopt; the late ack with id 1 is then
    // ignored.
    EXPECT_FALSE(timed_out.get_future().get().has_value());
    a->send(R"(431["too late"])");  // ignored

    sa->emit_with_ack("pending", {}, [&](std::optional<sio::Message> m) { dropped.set_value(std::move(m)); });
    EXPECT_EQ(a->read(), R"(422["pending"])");
    a.reset();
    // A pending ack (id 2) also resolves with nullopt when the connection closes.
    EXPECT_FALSE(dropped.get_future().get().has_value());
}

TEST_F(SioServerTest, ServerDisconnectsAndHandlerFailuresAreClean) {
    auto [a, sa] = join();
    a->send(R"(42["throw"])");
    a->send(R"(421["join","r"])");
    // The throw event has no ack id, so the only reply is the join ack, which shows the exception
    // left the socket usable.
    EXPECT_EQ(a->read(), "431[2]") << "a throwing handler leaves the socket working";

    sa->disconnect();
    // 41 is a namespace disconnect. The Engine.IO connection stays open, which is why sending 40
    // connects again.
    EXPECT_EQ(a->read(), "41");
    wait_for([&] { return disconnects_.size() == 1; });
    EXPECT_EQ(disconnects_.at(0), sa->id() + ":server namespace disconnect");
    a->send("40");  // the connection stays and may join again
    EXPECT_EQ(a->read().substr(0, 2), "40");

    auto [b, sb] = join();
    // disconnect(true) sends 41 and also closes the underlying connection.
    sb->disconnect(true);
    EXPECT_EQ(b->read(), "41");
    EXPECT_TRUE(b->wait_closed());
    sb->emit("after close");  // ignored, never crashes
}

TEST_F(SioServerTest, EmitsFromManyThreadsKeepEachThreadsOrder) {
    auto [a, sa] = join();
    a->send(R"(421["bind",1])");
    EXPECT_EQ(a->read(), "431[]");
    constexpr int threads = 4, per_thread = 250;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            // Each message carries [thread, sequence]. Threads may interleave freely, but each
            // thread's own sequence must arrive in order.
            for (int i = 0; i < per_thread; ++i) io_->emit_to_user(1, "n", json::array{t, i});
        });
    std::vector<int> next(threads, 0);
    for (int k = 0; k < threads * per_thread; ++k) {
        // substr(2) strips the 42 prefix before parsing the arguments.
        const auto v = json::parse(a->read().substr(2)).as_array();
        const auto t = v.at(1).as_int64();
        EXPECT_EQ(v.at(2).as_int64(), next.at(t)) << "thread " << t;
        next.at(t) = static_cast<int>(v.at(2).as_int64()) + 1;
    }
    for (auto& s : senders) s.join();
    // Every thread's final sequence arrived, so no message was lost.
    EXPECT_EQ(next, std::vector<int>(threads, per_thread));
}

TEST_F(SioServerTest, DropsAClientThatStopsReading) {
    auto [a, sa] = join();
    a->send(R"(421["bind",1])");
    EXPECT_EQ(a->read(), "431[]");
    auto [b, sb] = join();
    // Each message is 16 KiB, and the loop stops as soon as a is disconnected.
    const std::string chunk(16 * 1024, 'x');
    // Far more than the socket buffers and the 1 MiB output limit hold.
    for (int i = 0; i < 4000 && sa->connected(); ++i) io_->emit_to_user(1, "flood", json::array{chunk});
    // Client a never reads, so its pending output passes the limit and the server drops it with
    // the reason transport error.
    wait_for([&] { return !disconnects_.empty(); });
    ASSERT_FALSE(disconnects_.empty());
    EXPECT_EQ(disconnects_.front(), sa->id() + ":transport error");
    // Others are served as before.
    sb->emit("still");
    EXPECT_EQ(b->read(), R"(42["still"])");
}

}  // namespace
