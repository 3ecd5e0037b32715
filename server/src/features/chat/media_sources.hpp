#pragma once
// Where the pictures a message makes every reader fetch may come from: custom emojis ("[E:" + file
// + "]") are file names under this server's /uploads/emojis/, stickers are paths under its
// /uploads/stickers (or /uploads/stickers_temp) or links of the GIF service. Anything else would
// make each reader's page fetch an outside address (and hand it their IP address).
#include <optional>
#include <string>
#include <string_view>

namespace zn::features::chat {

// A file name under /uploads/emojis/: no scheme, no absolute or parent path, no query.
bool own_emoji_file(std::string_view file);

// Why the content names a picture from outside this server, or nullopt when it does not.
std::optional<std::string> outside_media(std::string_view content);

}  // namespace zn::features::chat
