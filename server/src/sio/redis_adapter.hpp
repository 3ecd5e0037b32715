#pragma once
// The cluster adapter: several server processes behind a load balancer deliver every broadcast
// (rooms, users, "except", every socket) to the matching sockets of all of them, through Redis
// pub/sub. Each namespace keeps its rooms and user bindings in memory for its own sockets; a
// broadcast is delivered locally, then published once (already encoded) on the channel
// "<prefix>#broadcast", and every other process delivers it to its own matching sockets. No
// acknowledgements cross processes. While Redis is away delivery stays local (see RedisLink).
//
//   sio::RedisCluster cluster(*redis::parse_url(url), {.warn = ..., .info = ...});
//   options.adapter_factory = cluster.adapter_factory();
//   ... sio::Server io(http, options); cluster.start(); ... cluster.stop();  // before io goes away
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sio/adapter.hpp"
#include "sio/redis_link.hpp"

namespace zn::sio {

class RedisCluster {
public:
    struct Logs {
        std::function<void(const std::string&)> warn;
        std::function<void(const std::string&)> info;
    };

    RedisCluster(RedisAddress address, Logs logs, std::string prefix = "zephyrnest");
    ~RedisCluster();

    // For sio::Options::adapter_factory; the adapters must not outlive this object.
    std::function<std::unique_ptr<Adapter>(const std::string& nsp)> adapter_factory();

    void start();
    void stop();  // no delivery runs after it returns

    const std::string& process_id() const { return process_id_; }
    bool connected() const { return link_.up(); }

private:
    class NamespaceAdapter;
    void publish(const std::string& nsp, const BroadcastTarget& target, const std::vector<eio::Frame>& frames);
    void on_message(std::string_view payload);
    void attach(const std::string& nsp, NamespaceAdapter* adapter);
    void detach(const std::string& nsp, NamespaceAdapter* adapter);

    const std::string process_id_;
    std::mutex mu_;  // guards adapters_; held while a message from another process is delivered
    std::map<std::string, NamespaceAdapter*> adapters_;
    RedisLink link_;
};

}  // namespace zn::sio
