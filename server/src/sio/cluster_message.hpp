#pragma once
// What one server process tells the others through Redis: "deliver these encoded frames to your
// sockets that match this target". The frames travel as they were encoded once by the emitting
// process, so a receiving process sends them on without parsing or encoding again.
//
// Layout: a JSON header line, then the frames' bytes back to back.
//   {"from":"<process>","nsp":"/","rooms":[...],"except":[...],"users":[...],"frames":[[len,binary]...]}\n<bytes>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eio/connection.hpp"
#include "sio/adapter.hpp"

namespace zn::sio {

struct ClusterMessage {
    std::string from;  // the emitting process (a process ignores its own messages)
    std::string nsp;
    BroadcastTarget target;
    std::vector<eio::Frame> frames;
};

std::string encode_cluster_message(const ClusterMessage& m);
// nullopt for anything malformed.
std::optional<ClusterMessage> decode_cluster_message(std::string_view bytes);

}  // namespace zn::sio
