/*
 * Runs the two Redis connections behind the cluster channel, each on its own thread: the publisher
 * drains a byte-capped queue and sends it as pipelined PUBLISH commands, and the subscriber reads
 * pushed messages and hands them to the message callback. publish() and the publisher thread share
 * queue_, queued_bytes_ and cv_ under mu_. stop() sets stopping_ and wakes both waits, and each
 * loop checks it between steps. Both threads report up or down through set_state, which combines
 * the two flags and logs one line per change of the whole link.
 */
#include "sio/redis_link.hpp"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <chrono>

namespace zn::sio {
namespace {

// Interval between reconnection attempts, and the longest the publisher waits for work before it
// checks the idle connection with PING.
constexpr auto kRetry = std::chrono::seconds(1);
// For example, with 64 MiB already queued, a 1 KiB message is dropped and counted until the
// publisher next swaps the queue out and resets the byte count to zero.
constexpr std::size_t kMaxQueuedBytes = 64u * 1024u * 1024u;  // beyond: drop (Redis too slow or away)

using redis::Context;
using redis::Reply;
using redis::connect;
using redis::error_of;

}  // namespace

RedisLink::RedisLink(RedisAddress address, std::string channel, Callbacks callbacks)
    : address_(std::move(address)), channel_(std::move(channel)), callbacks_(std::move(callbacks)) {}

RedisLink::~RedisLink() { stop(); }

void RedisLink::start() {
    publisher_ = std::thread([this] { run_publisher(); });
    subscriber_ = std::thread([this] { run_subscriber(); });
}

void RedisLink::stop() {
    {
        std::lock_guard lock(mu_);
        // stopping_ is set under mu_ so that a thread about to wait on cv_ either sees it in its
        // predicate or is already waiting when notify_all comes; a later call returns early once
        // the publisher thread has been joined.
        if (stopping_.exchange(true) && !publisher_.joinable()) return;
    }
    cv_.notify_all();
    if (publisher_.joinable()) publisher_.join();
    if (subscriber_.joinable()) subscriber_.join();
}

void RedisLink::publish(std::string payload) {
    // While the publisher is down the message is dropped rather than queued, so an outage does not
    // pile up memory; publisher_up_ is an atomic read without taking mu_.
    if (!publisher_up_) {
        ++dropped_;
        return;
    }
    {
        std::lock_guard lock(mu_);
        if (queued_bytes_ + payload.size() > kMaxQueuedBytes) {
            ++dropped_;
            return;
        }
        queued_bytes_ += payload.size();
        queue_.push_back(std::move(payload));
    }
    cv_.notify_one();
}

void RedisLink::pause() {
    std::unique_lock lock(mu_);
    // Returns after kRetry, or at once when stop() has set stopping_.
    cv_.wait_for(lock, kRetry, [this] { return stopping_.load(); });
}

void RedisLink::set_state(std::atomic<bool>& flag, bool up, const std::string& reason) {
    // The flag is written before state_mu_ is taken, so all_up reflects this thread's change; for
    // example, publisher up with subscriber down gives all_up false and logs nothing new.
    flag = up;
    std::lock_guard lock(state_mu_);
    const bool all_up = publisher_up_ && subscriber_up_;
    // reported_down_ limits logging to one warning per outage, however often either thread fails,
    // and one info line when both are up again; the very first time both are up, the connect line
    // with host and port is logged instead.
    if (all_up && (reported_down_ || !ever_up_)) {
        if (callbacks_.info)
            callbacks_.info(ever_up_ ? "[Cluster] ✅ Redis responde de nuevo: los eventos vuelven a llegar a todos los procesos"
                                     : "[Cluster] 🔗 Conectado a Redis (" + address_.host + ":" + std::to_string(address_.port) + ")");
        reported_down_ = false;
        ever_up_ = true;
    } else if (!up && !reported_down_ && !stopping_) {
        if (callbacks_.warn)
            callbacks_.warn("[Cluster] ⚠️ Redis no responde (" + reason +
                            "): los eventos solo llegan a las conexiones de este proceso hasta que vuelva");
        reported_down_ = true;
    }
}

void RedisLink::run_publisher() {
    Context c;
    std::deque<std::string> batch;
    while (!stopping_) {
        if (!c) {
            std::string error;
            // On failure the connect error becomes the warning's reason, and the loop retries
            // after pause().
            c = connect(address_, error);
            if (!c) {
                set_state(publisher_up_, false, error);
                pause();
                continue;
            }
            set_state(publisher_up_, true, "");
        }
        {
            std::unique_lock lock(mu_);
            // Waits up to kRetry for a message; the swap takes the whole queue at once and leaves
            // queue_ empty, so publish() keeps appending while this batch is sent, and
            // queued_bytes_ restarts from zero.
            cv_.wait_for(lock, kRetry, [this] { return stopping_ || !queue_.empty(); });
            batch.swap(queue_);
            queued_bytes_ = 0;
        }
        if (batch.empty()) {
            // Idle: make sure the connection still stands, so that an outage is noticed (and
            // messages dropped instead of queued) before the next broadcast.
            Reply r(static_cast<redisReply*>(redisCommand(c.get(), "PING")));
            // A null reply means the connection failed; the context is dropped and rebuilt on the
            // next turn of the loop.
            if (!r) {
                set_state(publisher_up_, false, error_of(c.get()));
                c.reset();
            }
            continue;
        }
        // Every PUBLISH is appended to the output buffer first; redisGetReply then flushes them
        // and reads the replies in order, so a batch costs one round trip rather than one per
        // message.
        for (const auto& m : batch)
            redisAppendCommand(c.get(), "PUBLISH %b %b", channel_.data(), channel_.size(), m.data(), m.size());
        bool failed = false;
        for (std::size_t i = 0; i < batch.size() && !failed; ++i) {
            void* raw = nullptr;
            // Each reply is freed by Reply at the end of the iteration; reading stops at the first
            // failure.
            if (redisGetReply(c.get(), &raw) != REDIS_OK) failed = true;
            Reply r(static_cast<redisReply*>(raw));
        }
        if (failed) {
            // On failure the whole batch is counted in dropped_, including messages whose reply
            // had already been read.
            dropped_ += batch.size();
            set_state(publisher_up_, false, error_of(c.get()));
            c.reset();
        }
        batch.clear();
    }
}

void RedisLink::run_subscriber() {
    while (!stopping_) {
        std::string error;
        Context c = connect(address_, error);
        if (c) {
            // An error reply, or no reply at all, closes the context, and the reply text or the
            // context error becomes the warning's reason.
            Reply r(static_cast<redisReply*>(redisCommand(c.get(), "SUBSCRIBE %b", channel_.data(), channel_.size())));
            if (!r || r->type == REDIS_REPLY_ERROR) {
                error = r ? std::string(r->str, r->len) : error_of(c.get());
                c.reset();
            }
        }
        if (!c) {
            set_state(subscriber_up_, false, error);
            pause();
            continue;
        }
        set_state(subscriber_up_, true, "");
        // Read with a short poll, so that stop() is noticed without closing the socket under us.
        while (!stopping_) {
            pollfd p{c->fd, POLLIN, 0};
            // With a 200 ms timeout, n == 0 just loops back to check stopping_.
            const int n = ::poll(&p, 1, 200);
            if (n == 0) continue;
            // redisBufferRead pulls what the socket holds into hiredis's reader; a poll or read
            // error ends this connection, and the outer loop connects again.
            if (n < 0 || redisBufferRead(c.get()) != REDIS_OK) break;
            void* raw = nullptr;
            bool broken = false;
            while (true) {
                // Drains every complete reply now buffered; raw stays null when only part of a
                // reply has arrived, which ends this loop until the next poll.
                if (redisGetReplyFromReader(c.get(), &raw) != REDIS_OK) {
                    broken = true;
                    break;
                }
                if (!raw) break;
                Reply r(static_cast<redisReply*>(raw));
                // Only pushed messages of the form ["message", channel, payload] reach the
                // callback; the SUBSCRIBE confirmation and any other reply are freed and skipped.
                if (r->type == REDIS_REPLY_ARRAY && r->elements == 3 && r->element[0]->type == REDIS_REPLY_STRING &&
                    std::string_view(r->element[0]->str, r->element[0]->len) == "message" && callbacks_.message)
                    callbacks_.message(std::string_view(r->element[2]->str, r->element[2]->len));
            }
            if (broken) break;
        }
        // After marking the subscriber down, the outer loop connects again at once and pauses only
        // if that attempt fails.
        if (!stopping_) set_state(subscriber_up_, false, error_of(c.get()));
    }
}

}  // namespace zn::sio
