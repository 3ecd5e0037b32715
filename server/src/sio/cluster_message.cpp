/*
 * Packs a broadcast into one byte string for other server processes and reads it back. Encoding
 * writes a single-line JSON header naming the sender, namespace, target and each frame's length
 * and kind, then the frames' raw bytes. Decoding splits at the first newline, checks every header
 * field's type and slices the bytes by the listed lengths, rejecting any mismatch.
 */
#include "sio/cluster_message.hpp"

#include <boost/json.hpp>

namespace zn::sio {
namespace json = boost::json;

namespace {

json::array strings(const std::set<Room>& rooms) {
    json::array out;
    for (const auto& r : rooms) out.emplace_back(r);
    return out;
}

// An absent key leaves out unchanged and succeeds; a present key that is not an array of strings
// fails.
bool read_strings(const json::object& o, std::string_view key, std::set<Room>& out) {
    const auto* v = o.if_contains(key);
    if (!v) return true;
    if (!v->is_array()) return false;
    for (const auto& e : v->as_array()) {
        if (!e.is_string()) return false;
        out.emplace(e.as_string());
    }
    return true;
}

}  // namespace

std::string encode_cluster_message(const ClusterMessage& m) {
    json::array users;
    for (UserId u : m.target.users) users.emplace_back(u);
    json::array frames;
    std::size_t body = 0;
    for (const auto& f : m.frames) {
        // Each frame is described as [length, binary]; a 10-byte text frame gives [10,false].
        frames.push_back(json::array{f.data->size(), f.binary});
        body += f.data->size();
    }
    json::object header{{"from", m.from},
                        {"nsp", m.nsp},
                        {"rooms", strings(m.target.rooms)},
                        {"except", strings(m.target.except)},
                        {"users", std::move(users)},
                        {"frames", std::move(frames)}};
    // Serialized JSON holds no raw newline, so the '\n' after it marks where the frame bytes
    // begin.
    std::string out = json::serialize(header);
    out.reserve(out.size() + 1 + body);
    out += '\n';
    for (const auto& f : m.frames) out += *f.data;
    return out;
}

std::optional<ClusterMessage> decode_cluster_message(std::string_view bytes) {
    const auto eol = bytes.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;
    boost::system::error_code ec;
    const json::value header = json::parse(bytes.substr(0, eol), ec);
    if (ec || !header.is_object()) return std::nullopt;
    const auto& h = header.as_object();
    ClusterMessage m;
    const auto* from = h.if_contains("from");
    const auto* nsp = h.if_contains("nsp");
    const auto* frames = h.if_contains("frames");
    if (!from || !from->is_string() || !nsp || !nsp->is_string() || !frames || !frames->is_array()) return std::nullopt;
    m.from = from->as_string();
    m.nsp = nsp->as_string();
    if (!read_strings(h, "rooms", m.target.rooms) || !read_strings(h, "except", m.target.except)) return std::nullopt;
    if (const auto* users = h.if_contains("users")) {
        if (!users->is_array()) return std::nullopt;
        for (const auto& u : users->as_array()) {
            if (!u.is_int64()) return std::nullopt;
            m.target.users.insert(u.as_int64());
        }
    }
    std::size_t at = eol + 1;
    for (const auto& f : frames->as_array()) {
        if (!f.is_array() || f.as_array().size() != 2) return std::nullopt;
        const auto& len = f.as_array()[0];
        const auto& binary = f.as_array()[1];
        if (!(len.is_uint64() || len.is_int64()) || !binary.is_bool()) return std::nullopt;
        // A length may parse as signed or unsigned; negative ones are rejected next.
        const auto n = len.is_uint64() ? len.as_uint64() : std::uint64_t(len.as_int64());
        if (len.is_int64() && len.as_int64() < 0) return std::nullopt;
        // The length is compared with the bytes left rather than added to at, so a huge length
        // cannot overflow.
        if (n > bytes.size() - at) return std::nullopt;
        std::string data(bytes.substr(at, n));
        m.frames.push_back(binary.as_bool() ? eio::binary_frame(std::move(data)) : eio::text_frame(std::move(data)));
        at += n;
    }
    // Trailing bytes, or a header listing no frames, reject the message; e.g. frames [[3,false]]
    // followed by four bytes leaves at at 3 against a size of 4.
    if (at != bytes.size() || m.frames.empty()) return std::nullopt;
    return m;
}

}  // namespace zn::sio
