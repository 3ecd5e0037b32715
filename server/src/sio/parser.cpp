/*
 * Encodes and decodes the text part of Socket.IO packets and tracks the binary frames that follow
 * them. decode_text reads the type, attachment count, namespace, ack id and JSON payload in that
 * order, then validates the payload for its type. Decoder wraps decode_text with state, so a
 * binary packet is returned only after all its attachments have arrived. encode_text writes the
 * same fields in the same order.
 */
#include "sio/parser.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <array>
#include <charconv>

namespace zn::sio {
namespace {

// Event names that a client may not use as the first element of an event payload.
constexpr std::array<std::string_view, 6> reserved_events = {
    "connect", "connect_error", "disconnect", "disconnecting", "newListener", "removeListener"};

bool is_placeholder(const boost::json::object& o) {
    auto it = o.find("_placeholder");
    return it != o.end() && it->value().is_bool() && it->value().get_bool();
}

// Walks arrays and objects depth-first. A placeholder object is not searched further, and each
// number in 0..count-1 may appear only once, so two placeholders with num 0 fail.
bool check_placeholders(const boost::json::value& v, std::size_t count, std::vector<bool>& used) {
    if (v.is_array()) {
        for (const auto& e : v.get_array())
            if (!check_placeholders(e, count, used)) return false;
        return true;
    }
    if (!v.is_object()) return true;
    const auto& o = v.get_object();
    if (is_placeholder(o)) {
        auto num = o.find("num");
        if (num == o.end() || (!num->value().is_int64() && !num->value().is_uint64())) return false;
        const auto n = num->value().to_number<std::int64_t>();
        if (n < 0 || static_cast<std::size_t>(n) >= count || used[static_cast<std::size_t>(n)]) return false;
        used[static_cast<std::size_t>(n)] = true;
        return true;
    }
    for (const auto& kv : o)
        if (!check_placeholders(kv.value(), count, used)) return false;
    return true;
}

bool payload_valid(PacketType type, const std::optional<boost::json::value>& data) {
    switch (type) {
        case PacketType::connect:
            return !data || data->is_object();
        case PacketType::disconnect:
            return !data;
        case PacketType::connect_error:
            return data && (data->is_string() || data->is_object());
        case PacketType::event:
        case PacketType::binary_event: {
            if (!data || !data->is_array() || data->get_array().empty()) return false;
            const auto& first = data->get_array().front();
            // A numeric first element is accepted as it stands; a string name must not be
            // reserved.
            if (first.is_number()) return true;
            return first.is_string() && !is_reserved_event(first.get_string());
        }
        case PacketType::ack:
        case PacketType::binary_ack:
            return data && data->is_array();
    }
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of the four hex digits at s[i], or -1.
int hex4(std::string_view s, std::size_t i) {
    // For example, "00e9" gives 0xE9. A short or non-hex run gives -1, which callers treat as a
    // non-surrogate.
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const char c = s[k];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= c - '0';
        else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
        else return -1;
    }
    return v;
}

}  // namespace

bool is_reserved_event(std::string_view name) {
    for (auto r : reserved_events)
        if (r == name) return true;
    return false;
}

bool placeholders_valid(const boost::json::value& data, std::size_t count) {
    std::vector<bool> used(count, false);
    return check_placeholders(data, count, used);
}

std::optional<std::string> replace_lone_surrogates(std::string_view s) {
    std::string out;
    bool changed = false;
    std::size_t copied = 0;
    // Scans the raw JSON text escape by escape; the loop's own ++i adds one to each skip below.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\\') continue;
        if (s[i + 1] != 'u') {
            ++i;  // any other escape, "\\" included
            continue;
        }
        const int unit = hex4(s, i + 2);
        if (unit < 0xD800 || unit > 0xDFFF) {
            i += 5;
            continue;
        }
        if (unit <= 0xDBFF && i + 7 < s.size() && s[i + 6] == '\\' && s[i + 7] == 'u') {
            const int low = hex4(s, i + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {  // a valid pair
                i += 11;
                continue;
            }
        }
        out.append(s.substr(copied, i - copied));
        out += "\\uFFFD";
        copied = i + 6;
        changed = true;
        i += 5;
    }
    // nullopt means nothing was replaced, which lets the caller skip a second parse.
    if (!changed) return std::nullopt;
    out.append(s.substr(copied));
    return out;
}

std::string encode_text(const Packet& p) {
    PacketType type = p.type;
    const bool binary = !p.attachments.empty();
    if (binary && type == PacketType::event) type = PacketType::binary_event;
    if (binary && type == PacketType::ack) type = PacketType::binary_ack;
    std::string out;
    // The type is one digit, and an event with attachments gains the binary type and a count: one
    // attachment in /chat with id 3 gives 51-/chat,3["up",{"_placeholder":true,"num":0}].
    out += static_cast<char>('0' + static_cast<int>(type));
    if (type == PacketType::binary_event || type == PacketType::binary_ack) {
        out += std::to_string(p.attachments.size());
        out += '-';
    }
    // The default namespace is written as nothing; the comma separates a namespace from what
    // follows it.
    if (!p.nsp.empty() && p.nsp != "/") {
        out += p.nsp;
        out += ',';
    }
    if (p.id) out += std::to_string(*p.id);
    if (p.data) out += boost::json::serialize(*p.data);
    return out;
}

std::vector<std::string> encode(const Packet& p) {
    std::vector<std::string> out;
    out.reserve(1 + p.attachments.size());
    out.push_back(encode_text(p));
    for (const auto& a : p.attachments) out.push_back(a);
    return out;
}

std::variant<Packet, DecodeError> decode_text(std::string_view s, std::size_t& expected) {
    expected = 0;
    // Only types 0 to 6 are accepted. expected is reset first, so a failed decode reports no
    // attachments.
    if (s.empty() || !is_digit(s[0]) || s[0] > '6') return DecodeError{"unknown packet type"};
    Packet p;
    p.type = static_cast<PacketType>(s[0] - '0');
    std::size_t i = 1;
    if (p.type == PacketType::binary_event || p.type == PacketType::binary_ack) {
        const std::size_t dash = s.find('-', i);
        if (dash == std::string_view::npos || dash == i) return DecodeError{"illegal attachments"};
        std::size_t n = 0;
        // The count must be all digits up to the dash, so "2x-" and a bare "-" are rejected.
        auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + dash, n);
        if (ec != std::errc() || ptr != s.data() + dash) return DecodeError{"illegal attachments"};
        expected = n;
        i = dash + 1;
    }
    // A namespace is present only when it starts with '/', and it runs up to the first comma or to
    // the end.
    if (i < s.size() && s[i] == '/') {
        const std::size_t comma = s.find(',', i);
        const std::size_t end = comma == std::string_view::npos ? s.size() : comma;
        p.nsp = std::string(s.substr(i, end - i));
        i = comma == std::string_view::npos ? s.size() : comma + 1;
    }
    if (i < s.size() && is_digit(s[i])) {
        std::size_t j = i;
        while (j < s.size() && is_digit(s[j])) ++j;
        std::uint64_t id = 0;
        // An id too large for 64 bits makes from_chars fail with an out-of-range error.
        auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + j, id);
        if (ec != std::errc()) return DecodeError{"invalid ack id"};
        p.id = id;
        i = j;
    }
    if (i < s.size()) {
        boost::system::error_code ec;
        boost::json::value v = boost::json::parse(s.substr(i), ec);
        const bool is_event = p.type == PacketType::event || p.type == PacketType::binary_event;
        // The parser reports a lone surrogate in several ways (syntax error, illegal surrogate):
        // an event that parses once they are replaced had nothing else wrong.
        if (ec && is_event) {
            if (auto replaced = replace_lone_surrogates(s.substr(i))) {
                ec.clear();
                v = boost::json::parse(*replaced, ec);
                // invalid_text records that the payload parsed only after its lone surrogates were
                // replaced.
                p.invalid_text = !ec;
            }
        }
        if (ec) return DecodeError{"invalid payload"};
        p.data = std::move(v);
    }
    if (!payload_valid(p.type, p.data)) return DecodeError{"invalid payload"};
    const bool binary = p.type == PacketType::binary_event || p.type == PacketType::binary_ack;
    // A binary packet must reference each expected attachment at most once, and none beyond the
    // count.
    if (binary && !placeholders_valid(*p.data, expected)) return DecodeError{"illegal attachments"};
    return p;
}

Decoder::Result Decoder::add_text(std::string_view text) {
    if (pending_) return DecodeError{"got plaintext data when reconstructing a packet"};
    std::size_t expected = 0;
    auto r = decode_text(text, expected);
    if (auto* e = std::get_if<DecodeError>(&r)) return *e;
    auto& p = std::get<Packet>(r);
    // A count over max_attachments_ is refused before any buffering; a packet with no attachments
    // is returned at once.
    if (expected > max_attachments_) return DecodeError{"too many attachments"};
    if (expected == 0) return std::move(p);
    // While pending_ is set, only add_binary is accepted, and add_text is refused until the packet
    // completes.
    pending_ = std::move(p);
    pending_->attachments.reserve(expected);
    expected_ = expected;
    return std::monostate{};
}

Decoder::Result Decoder::add_binary(std::string bytes) {
    if (!pending_) return DecodeError{"got binary data when not reconstructing a packet"};
    pending_->attachments.push_back(std::move(bytes));
    // The packet is returned once the count from its header is reached; each earlier binary frame
    // yields monostate.
    if (pending_->attachments.size() < expected_) return std::monostate{};
    return finish();
}

Decoder::Result Decoder::finish() {
    Packet p = std::move(*pending_);
    pending_.reset();
    expected_ = 0;
    return p;
}

}  // namespace zn::sio
