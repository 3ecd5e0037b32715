#pragma once
// Socket.IO packets as Engine.IO frames: one text message, then one binary message per attachment.
#include <vector>

#include "eio/connection.hpp"
#include "sio/message.hpp"
#include "sio/parser.hpp"

namespace zn::sio {

std::vector<eio::Frame> to_frames(const Packet& packet);
// An event packet: data = [event, ...args], binary parts from message.buffers.
Packet event_packet(const std::string& nsp, std::string_view event, Message message,
                    std::optional<std::uint64_t> id = std::nullopt);

}  // namespace zn::sio
