// MIME type of an asset, guessed from the extension of its key.
#pragma once

#include <string_view>

namespace zn {

// "application/octet-stream" when the extension is unknown or missing. Case-insensitive.
std::string_view mime_type_for(std::string_view path);

}  // namespace zn
