/*
 * Turns a Socket.IO packet into the Engine.IO frames that carry it, and builds event packets from
 * a handler's Message.
 */
#include "sio/frames.hpp"

namespace zn::sio {

std::vector<eio::Frame> to_frames(const Packet& packet) {
    std::vector<eio::Frame> frames;
    frames.reserve(1 + packet.attachments.size());
    // The leading "4" is the Engine.IO message type; attachments follow in order, matching their
    // placeholder numbers.
    frames.push_back(eio::text_frame("4" + encode_text(packet)));
    for (const auto& a : packet.attachments) frames.push_back(eio::binary_frame(a));
    return frames;
}

Packet event_packet(const std::string& nsp, std::string_view event, Message message, std::optional<std::uint64_t> id) {
    Packet p;
    p.type = PacketType::event;
    p.nsp = nsp;
    p.id = id;
    boost::json::array data;
    data.reserve(message.args.size() + 1);
    data.emplace_back(event);
    for (auto& a : message.args) data.push_back(std::move(a));
    p.data = std::move(data);
    p.attachments = std::move(message.buffers);
    return p;
}

}  // namespace zn::sio
