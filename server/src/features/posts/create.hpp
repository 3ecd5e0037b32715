#pragma once
// A new post: every limit of the composer checked again, then stored with its poll, mentions,
// music and hashtags, and announced ("post_mention" to the tagged users, "new_post" to the
// author's followers).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/posts/uploads.hpp"
#include "store/database.hpp"

namespace zn::features::posts {

inline constexpr std::size_t kMaxContent = 500;   // UTF-16 units, as the page counts
inline constexpr std::size_t kMaxQuestion = 150;
inline constexpr std::size_t kMaxOptionText = 80;
inline constexpr std::size_t kMinOptions = 2;
inline constexpr std::size_t kMaxOptions = 6;
inline constexpr std::size_t kMaxTagged = 30;

struct PollOptionInput {
    std::string text;
    bool has_image = false;
    std::string image_url;  // set once stored
};

struct PollInput {
    std::string question;
    std::vector<PollOptionInput> options;
    bool allow_multiple = false;
    std::string audience = "everyone";  // or "followers"
    std::optional<std::int64_t> expires_at;
};

struct MusicInput {
    std::string title, author, thumb, preview_url;
};

enum class MediumKind { none, image, video };

struct NewPost {
    std::int64_t author = 0;
    std::string content;
    std::vector<std::int64_t> tagged;
    std::optional<PollInput> poll;
    std::optional<MusicInput> music;
    MediumKind medium = MediumKind::none;
    // Set once the files are stored:
    std::string image_url;
    std::optional<StoredVideo> video;
    std::vector<std::string> files;  // every stored file, for removal with the post
};

// Reads and checks the form (no file is stored yet). `video` is true on the video route, whose
// medium must be a video; on the other route it must be a picture. Throws http::Error: 403 with
// `muted` and `mutedUntil` for a muted author, 413 for a file over its limit, 400 otherwise.
NewPost parse_new_post(store::Connection& c, std::int64_t author, const PostForm& form, bool video,
                       const UploadLimits& limits, std::int64_t now);

// Stores the files of the post (option pictures and its medium); on failure removes what it stored.
void store_files(const Services& s, const UploadLimits& limits, const PostForm& form, NewPost& post);

// Inserts the post and its parts, indexes its hashtags and queues its notifications. Returns its id.
std::int64_t insert_post(store::Connection& c, const NewPost& post, std::int64_t now);

}  // namespace zn::features::posts
