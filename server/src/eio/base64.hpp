#pragma once
// Standard base64 (RFC 4648, with padding) as Engine.IO uses it for binary packets over
// long-polling.
#include <optional>
#include <string>
#include <string_view>

namespace zn::eio {

std::string base64_encode(std::string_view bytes);
// nullopt when the text is not canonical padded base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zn::eio
