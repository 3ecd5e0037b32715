#pragma once
// Files of a post: the publish form's files, checked by their content (never by the name or type
// the client gave), stored under new random names below uploads/posts/, and removed again with
// the post. Sizes are limited by settings (posts.image_max_bytes, posts.video_max_bytes): a larger
// file is answered 413 with a message.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/services.hpp"
#include "http/request.hpp"

namespace zn::features::posts {

struct Upload {
    std::string bytes;  // the file's content; its client name is not kept
};

// The publish form: text fields (first value of each) and files.
struct PostForm {
    std::map<std::string, std::string, std::less<>> fields;
    std::vector<Upload> option_images;  // "pollOptionImages", in order
    std::optional<Upload> medium;       // "postImage"
    bool has(std::string_view name) const { return fields.contains(name); }
    std::string text(std::string_view name) const;
};

// Reads the publish form from the request. This is the only place that takes files out of a
// request, so a version that streams them to disk replaces this function alone.
PostForm read_post_form(const http::Request& req);

struct UploadLimits {
    std::size_t image_max_bytes = 0;
    std::size_t video_max_bytes = 0;
    std::chrono::seconds video_timeout{300};
};
UploadLimits upload_limits(const Services& s);

// The extension of an accepted picture (PNG, JPEG, GIF, WebP) by its first bytes, or nullopt.
std::optional<std::string> image_extension(std::string_view bytes);
// True for the containers a video may come in (MP4/MOV, WebM/Matroska, AVI, Ogg, MPEG-TS).
bool looks_like_video(std::string_view bytes);

// Checks a picture (413 over the limit, 400 when not a picture) and stores it; returns its path
// below the REST base ("/uploads/posts/<name>").
std::string store_image(const Services& s, const UploadLimits& limits, std::string_view bytes);

struct StoredVideo {
    std::string id;     // the server's id of the video
    std::string url;    // "/uploads/posts/<id>.mp4"
    std::string thumb;  // "/uploads/posts/<id>.jpg"
};
// Checks the video (413 over the limit, 400 when not a video) and converts it (see video.hpp);
// 400 when the conversion fails, leaving no file behind.
StoredVideo store_video(const Services& s, const UploadLimits& limits, std::string_view bytes);

// Removes stored files given by their paths below the REST base; other paths are ignored.
void remove_stored(const Services& s, const std::vector<std::string>& paths);

}  // namespace zn::features::posts
