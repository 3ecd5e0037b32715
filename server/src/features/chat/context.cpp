/*
 * Keeps temporary copies of relayed media on disk and sends realtime events to the sockets of a
 * set of users. A copy is first written under a hidden ".part-" name by stage(); publish() then
 * gives it every served name that temp_copy_extensions lists, or discard() deletes it. find() and
 * has() look served names up, and remove() deletes them. Context::deliver builds a single emit
 * aimed at the users' rooms, while prune_media deletes the files of chat_media rows whose lifetime
 * ran out since the previous prune, leaving the rows in place.
 */
#include "features/chat/context.hpp"

#include <fstream>
#include <system_error>

#include "features/chat/suspended_rooms.hpp"
#include "store/time.hpp"

namespace zn::features::chat {
namespace fs = std::filesystem;

// The error is ignored here: a folder that cannot be created shows up later, when stage() fails to
// write.
TempMedia::TempMedia(fs::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
}

TempMedia::Staged TempMedia::stage(const MediaItem& item, std::string_view bytes) const {
    // The time plus this counter keeps two stages of the same item in the same millisecond on
    // different files.
    static std::atomic<std::uint64_t> counter{0};
    // The name starts with '.', so find() never serves a copy that is still being staged.
    const fs::path partial =
        dir_ / (".part-" + std::to_string(store::now_ms()) + "-" + std::to_string(++counter) + "-" + item.media_id);
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // Checked after close(), so a failure to flush the last bytes also counts; the partial file is
    // removed before throwing.
    if (!out) {
        std::error_code ec;
        fs::remove(partial, ec);
        throw std::runtime_error("cannot write " + partial.string());
    }
    return {partial, item};
}

void TempMedia::publish(const Staged& staged) const {
    const auto exts = temp_copy_extensions(staged.item.type);
    for (std::size_t i = 0; i < exts.size(); ++i) {
        const fs::path target = dir_ / (staged.item.media_id + exts[i]);
        // Every extension but the last gets a copy, and the last takes the staged file by a
        // rename, so the staged file no longer exists after publish. For example, two extensions
        // give one copy followed by one rename.
        if (i + 1 < exts.size()) fs::copy_file(staged.file, target, fs::copy_options::overwrite_existing);
        else fs::rename(staged.file, target);
    }
}

void TempMedia::discard(const Staged& staged) const {
    std::error_code ec;
    fs::remove(staged.file, ec);
}

std::optional<fs::path> TempMedia::find(std::string_view file_name) const {
    // Empty names, hidden names (staged ".part-" files among them) and any name with a path
    // separator are refused, so the lookup stays directly inside dir_.
    if (file_name.empty() || file_name.front() == '.' || file_name.find('/') != std::string_view::npos ||
        file_name.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path p = dir_ / std::string(file_name);
    std::error_code ec;
    // A failed status check counts as absent.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

bool TempMedia::has(const MediaItem& item) const {
    std::error_code ec;
    for (const auto& ext : temp_copy_extensions(item.type))
        if (!fs::is_regular_file(dir_ / (item.media_id + ext), ec)) return false;
    return true;
}

void TempMedia::remove(std::string_view media_id, std::string_view type) const {
    std::error_code ec;
    // Errors are ignored, so names that were never published or are already gone do not stop the
    // loop.
    for (const auto& ext : temp_copy_extensions(type)) fs::remove(dir_ / (std::string(media_id) + ext), ec);
}

void Context::deliver(const std::vector<std::int64_t>& users, std::string_view event, sio::Message message,
                      const std::string& except_socket) const {
    if (users.empty()) return;  // no target would mean "everyone"
    auto op = io.of("/").except(kSuspendedRoom);
    if (!except_socket.empty()) op = std::move(op).except(except_socket);
    for (const auto u : users) op = std::move(op).to_user(u);
    op.emit(event, std::move(message));
}

void Context::prune_media() {
    const auto now = store::now_ms();
    auto last = last_prune.load();
    // At most one prune per 60000 ms. When callers race, compare_exchange_strong lets only the
    // caller that still sees the old value run; the others return.
    if (now - last < 60000 || !last_prune.compare_exchange_strong(last, now)) return;
    // Rows stay (they tell who holds a file and who may fetch it); only the files go.
    const auto from = last == 0 ? std::int64_t{0} : last - media_ttl_ms;
    const auto expired = store::with_connection(s.db, [&](store::Connection& c) {
        return c.exec("SELECT media_id, type FROM chat_media WHERE created_at >= $1 AND created_at < $2", from,
                      now - media_ttl_ms).rows;
    });
    for (const auto& r : expired) media.remove(r.text("media_id"), r.text("type"));
}

}  // namespace zn::features::chat
