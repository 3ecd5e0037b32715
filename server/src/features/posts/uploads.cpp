/*
 * Handles the files of a post form. read_post_form sorts multipart parts into text fields, poll
 * option images and one medium. store_image and store_video check size and format against limits
 * read from the config, write under uploads_dir/posts, and return "/uploads/posts/..." paths.
 * remove_stored deletes files named by such paths. Stored files get random hex names, so the
 * client never chooses a stored path.
 */
#include "features/posts/uploads.hpp"


#include <fstream>

#include "auth/random.hpp"
#include "features/groups/photos.hpp"
#include "features/posts/video.hpp"
#include "http/multipart.hpp"
#include "http/response.hpp"
#include "config/log.hpp"

namespace zn::features::posts {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolder = "posts";

std::string random_name() { return zn::auth::random_hex(16); }

// The stream is closed before the check, so a failure while flushing at close also raises.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Rounds up to whole MiB (1 byte gives 1, 1048577 bytes gives 2), so the error message never
// understates the limit.
std::string mib(std::size_t bytes) { return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)); }

}  // namespace

// A missing field reads the same as one sent empty.
std::string PostForm::text(std::string_view name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

PostForm read_post_form(const http::Request& req) {
    auto form = http::parse_form(req);
    PostForm out;
    for (auto& part : form.parts) {
        // Option images keep the order they were sent in; parts without a filename under this name
        // are dropped.
        if (part.name == "pollOptionImages") {
            if (part.filename) out.option_images.push_back({std::move(part.data)});
        } else if (part.name == "postImage") {
            // Only the first non-empty file part becomes the medium; later ones are ignored.
            if (part.filename && !part.data.empty() && !out.medium) out.medium = Upload{std::move(part.data)};
        } else if (!part.filename && !out.fields.contains(part.name)) {
            out.fields.emplace(part.name, std::move(part.data));
        }
    }
    return out;
}

UploadLimits upload_limits(const Services& s) {
    UploadLimits l;
    l.image_max_bytes = std::size_t(s.config.integer("posts.image_max_bytes"));
    l.video_max_bytes = std::size_t(s.config.integer("posts.video_max_bytes"));
    l.video_timeout = std::chrono::seconds(s.config.integer("posts.video_timeout_seconds"));
    return l;
}

std::optional<std::string> image_extension(std::string_view bytes) { return groups::picture_extension(bytes); }

bool looks_like_video(std::string_view b) {
    // Formats are recognised by their leading bytes only; whether the file is really usable is
    // decided by convert_video.
    if (b.size() >= 12 && b.substr(4, 4) == "ftyp") return true;                      // MP4, MOV, 3GP
    if (b.starts_with("\x1A\x45\xDF\xA3")) return true;                               // WebM, Matroska
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "AVI ") return true;
    if (b.starts_with("OggS")) return true;
    if (b.size() > 188 && b[0] == 0x47 && b[188] == 0x47) return true;               // MPEG-TS
    return false;
}

std::string store_image(const Services& s, const UploadLimits& limits, std::string_view bytes) {
    if (bytes.size() > limits.image_max_bytes)
        throw http::Error(413, "La imagen supera el tamaño máximo de " + mib(limits.image_max_bytes) + " MB.",
                          "FILE_TOO_LARGE");
    const auto ext = image_extension(bytes);
    if (!ext) throw http::Error(400, "La imagen debe ser PNG, JPEG, GIF o WebP.", "INVALID_IMAGE");
    const fs::path dir = s.uploads_dir / kFolder;
    fs::create_directories(dir);
    const std::string name = random_name() + *ext;
    // The file is written under a hidden ".name.part" name and then renamed, so the final name
    // appears only when complete. If the write or rename fails, the partial file is removed and
    // the error rethrown.
    const fs::path partial = dir / ("." + name + ".part");
    try {
        write_file(partial, bytes);
        fs::rename(partial, dir / name);
    } catch (...) {
        std::error_code ec;
        fs::remove(partial, ec);
        throw;
    }
    return "/uploads/" + std::string(kFolder) + "/" + name;
}

StoredVideo store_video(const Services& s, const UploadLimits& limits, std::string_view bytes) {
    if (bytes.size() > limits.video_max_bytes)
        throw http::Error(413, "El video supera el tamaño máximo de " + mib(limits.video_max_bytes) + " MB.",
                          "FILE_TOO_LARGE");
    if (!looks_like_video(bytes))
        throw http::Error(400, "El archivo no es un video que podamos procesar.", "INVALID_VIDEO");
    const std::string id = random_name();
    // The work directory lives under data_dir/tmp. Cleanup's destructor removes it on every exit,
    // whether by exception or after the renames, when only the input and the log remain.
    const fs::path work = s.data_dir / "tmp" / ("video-" + id);
    fs::create_directories(work);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{work};
    write_file(work / "input", bytes);
    if (!convert_video(work / "input", work / "video.mp4", work / "poster.jpg", work / "ffmpeg.log",
                       limits.video_timeout)) {
        std::ifstream log_in(work / "ffmpeg.log");
        std::string why((std::istreambuf_iterator<char>(log_in)), std::istreambuf_iterator<char>());
        // Only the first 300 bytes of the converter log are written to the server log; the client
        // gets a generic message.
        log::error("[Publicaciones] conversión de video fallida: " + why.substr(0, 300));
        throw http::Error(400, "No se pudo procesar el video. Prueba con otro archivo.", "VIDEO_CONVERSION_FAILED");
    }
    const fs::path dir = s.uploads_dir / kFolder;
    fs::create_directories(dir);
    StoredVideo v{id, "/uploads/posts/" + id + ".mp4", "/uploads/posts/" + id + ".jpg"};
    // If this rename fails, nothing has been stored yet and Cleanup removes the work directory. If
    // the poster rename fails, the video already moved is deleted again, so no video is left
    // without its poster.
    fs::rename(work / "video.mp4", dir / (id + ".mp4"));
    try {
        fs::rename(work / "poster.jpg", dir / (id + ".jpg"));
    } catch (...) {
        remove_stored(s, {v.url});
        throw;
    }
    return v;
}

void remove_stored(const Services& s, const std::vector<std::string>& paths) {
    const std::string prefix = "/uploads/" + std::string(kFolder) + "/";
    for (const auto& p : paths) {
        // Paths outside "/uploads/posts/", and names that are empty, contain '/' or start with
        // '.', are skipped. Only a finished file directly in the posts folder can be deleted, and
        // removal errors are ignored.
        if (!p.starts_with(prefix)) continue;
        const std::string name = p.substr(prefix.size());
        if (name.empty() || name.find('/') != std::string::npos || name.front() == '.') continue;
        std::error_code ec;
        fs::remove(s.uploads_dir / kFolder / name, ec);
    }
}

}  // namespace zn::features::posts
