#pragma once
// What the chat routes and realtime handlers share: the services, the realtime server, the folder
// of temporary media copies, and delivery to the sockets of a set of users.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/chat/content.hpp"
#include "features/services.hpp"
#include "sio/server.hpp"

namespace zn::features::chat {

// Temporary copies of relayed media, one file per served name ("<media id>.<ext>"), in a folder
// that is not published as a whole: the route that serves them checks who asks.
class TempMedia {
public:
    explicit TempMedia(std::filesystem::path dir);
    // Writes the bytes of an item beside the folder's served files; nothing is served yet.
    // publish() then gives the copy its served names (a rename: quick, done once access is checked).
    struct Staged {
        std::filesystem::path file;
        MediaItem item;
    };
    Staged stage(const MediaItem& item, std::string_view bytes) const;
    void publish(const Staged& staged) const;
    void discard(const Staged& staged) const;
    // The file of a served name, when it exists.
    std::optional<std::filesystem::path> find(std::string_view file_name) const;
    bool has(const MediaItem& item) const;
    void remove(std::string_view media_id, std::string_view type) const;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

struct Context {
    const Services& s;
    sio::Server& io;
    TempMedia media;
    std::int64_t media_ttl_ms;
    std::atomic<std::int64_t> last_prune{0};

    // Sends one event to every socket of these users (except one socket, when given, and the
    // sockets of suspended users: suspended_rooms.hpp). One encoding for all receivers.
    void deliver(const std::vector<std::int64_t>& users, std::string_view event, sio::Message message,
                 const std::string& except_socket = {}) const;
    void deliver(const std::vector<std::int64_t>& users, std::string_view event, boost::json::value payload,
                 const std::string& except_socket = {}) const {
        deliver(users, event, sio::Message{boost::json::array{std::move(payload)}, {}}, except_socket);
    }
    // Removes temporary copies older than their lifetime (at most once a minute).
    void prune_media();
};

}  // namespace zn::features::chat
