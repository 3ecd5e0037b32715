/*
 * Checks application icons sent by clients, rewrites them and stores them on disk.
 * decode_icon_base64 strips an optional data-URL prefix and bounds the size both before and after
 * decoding. normalize_png checks the signature, decodes the image to RGBA pixels through libpng's
 * simplified API and encodes them again. store_icon names the file by the SHA-256 of the
 * normalised bytes and writes it only when it is absent. Bad client input raises http::Error 400
 * "INVALID_ICON"; encoding and disk failures raise std::runtime_error.
 */
#include "features/apps/icon.hpp"

#include <png.h>
#include <sodium.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "eio/base64.hpp"
#include "http/response.hpp"

namespace zn::features::apps {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

[[noreturn]] void refuse(const std::string& why) { throw http::Error(400, why, "INVALID_ICON"); }

// Frees libpng's state on every exit, including the exceptions thrown by refuse between begin_read
// and the return.
struct ImageGuard {
    png_image* image;
    ~ImageGuard() { png_image_free(image); }
};
}  // namespace

std::string decode_icon_base64(std::string_view text, const IconLimits& limits) {
    if (text.starts_with(kDataUrlPrefix)) text.remove_prefix(kDataUrlPrefix.size());
    // Base64 for n bytes takes ceil(n/3)*4 characters. For the default 1048576 bytes that is
    // 349526*4 = 1398104, so longer text is refused before any decoding.
    if (text.size() > (limits.max_bytes + 2) / 3 * 4) refuse("El icono supera el tamaño máximo permitido.");
    auto bytes = eio::base64_decode(text);
    if (!bytes || bytes->empty()) refuse("El icono no es base64 válido.");
    // Text within the first bound can still decode to up to 2 bytes more (349526*3 = 1048578), so
    // the exact size is checked again.
    if (bytes->size() > limits.max_bytes) refuse("El icono supera el tamaño máximo permitido.");
    return std::move(*bytes);
}

std::string normalize_png(std::string_view png, const IconLimits& limits) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A wrong signature is refused here with its own message, before libpng sees the data.
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) refuse("El icono no es una imagen PNG.");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        refuse(std::string("El icono no es un PNG válido: ") + image.message);
    // Dimensions are checked before the pixel buffer is allocated; at the default 1024x1024, RGBA
    // needs 4 MiB.
    if (image.width < 1 || image.height < 1 || image.width > unsigned(limits.max_dimension) ||
        image.height > unsigned(limits.max_dimension))
        refuse("El icono debe medir entre 1 y " + std::to_string(limits.max_dimension) + " píxeles de lado.");
    image.format = PNG_FORMAT_RGBA;
    // Once the format is RGBA, the macro gives width*height*4 bytes, and the stride of 0 below
    // means tightly packed rows.
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        refuse(std::string("El icono no es un PNG válido: ") + image.message);

    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = image.width;
    out.height = image.height;
    out.format = PNG_FORMAT_RGBA;
    ImageGuard out_guard{&out};
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the encoded size into `size`. The second
    // call encodes the same pixels into a buffer of that size, and resize trims it to what was
    // actually written.
    if (!png_image_write_to_memory(&out, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + out.message);
    std::string encoded(size, '\0');
    if (!png_image_write_to_memory(&out, encoded.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + out.message);
    encoded.resize(size);
    return encoded;
}

std::string store_icon(const fs::path& uploads_dir, std::string_view png) {
    if (uploads_dir.empty()) throw std::runtime_error("no uploads folder to store icons in");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(png.data()), png.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    // 64 hex characters plus ".png", so identical normalised icons map to a single file.
    const std::string name = std::string(hex) + ".png";

    const fs::path dir = uploads_dir / "app_icons";
    const fs::path target = dir / name;
    // An existing file is left alone because the same name means the same bytes. Concurrent
    // writers use different temporary names and rename identical content onto the target.
    if (!fs::exists(target)) {
        fs::create_directories(dir);
        // Written beside the target and renamed over it, so a reader never sees half a file.
        const fs::path tmp = dir / ("." + name + "." + std::to_string(std::random_device{}()) + ".tmp");
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(png.data(), std::streamsize(png.size()));
            f.close();
            // The stream is checked after close so that errors raised while flushing are caught
            // too. The temporary file is removed and any error from that removal is ignored.
            if (!f) {
                std::error_code ec;
                fs::remove(tmp, ec);
                throw std::runtime_error("cannot write " + tmp.string());
            }
        }
        fs::rename(tmp, target);
    }
    // A URL path under the REST base, not a filesystem path.
    return "/uploads/app_icons/" + name;
}

}  // namespace zn::features::apps
