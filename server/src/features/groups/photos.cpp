/*
 * Recognizes a group picture by its leading bytes and writes it under the uploads folder. The file
 * gets a random name with the matching extension, and the function returns the public path to it.
 */
#include "features/groups/photos.hpp"

#include "auth/random.hpp"

#include <fstream>

#include "http/response.hpp"

namespace zn::features::groups {
namespace fs = std::filesystem;

// Only the signature at the start is checked. WebP needs at least twelve bytes because its marker
// sits at offset 8, after "RIFF" and the four-byte size field.
std::optional<std::string> picture_extension(std::string_view b) {
    if (b.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
    if (b.starts_with("\xFF\xD8\xFF")) return ".jpg";
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return ".gif";
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return ".webp";
    return std::nullopt;
}

std::string store_group_photo(const fs::path& uploads_dir, std::string_view bytes) {
    if (bytes.size() > kMaxPhotoBytes) throw http::Error(400, "La foto del grupo supera los 8MB.", "PHOTO_TOO_LARGE");
    const auto ext = picture_extension(bytes);
    if (!ext) throw http::Error(400, "La foto del grupo debe ser PNG, JPEG, GIF o WebP.", "INVALID_PHOTO");
    // The uploaded file's own name is never used. Only the checked extension is kept.
    const std::string name = "group-" + zn::auth::random_hex(16) + *ext;
    const fs::path dir = uploads_dir / "groups";
    fs::create_directories(dir);
    // The bytes go first to a hidden .part file, which is renamed once written, so the final path
    // never names a half-written picture.
    const fs::path partial = dir / ("." + name + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    fs::rename(partial, dir / name);
    return "/uploads/groups/" + name;
}

}  // namespace zn::features::groups
