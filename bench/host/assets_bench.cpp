// Serves every entry of the embedded asset table once (resolve + decompress + MIME type) and
// reads the same files uncompressed from the interface folder, and prints both.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "main/assets.hpp"

namespace {

// Returns the time since start in milliseconds as a double, so runs shorter than one millisecond
// still print a nonzero figure.
double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const auto& table = zn::assets::embedded();
    // bytes adds up the served (decompressed) body sizes and compressed adds up the sizes stored
    // in the table; the two are printed side by side below.
    std::size_t bytes = 0, files = 0, compressed = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& entry : table.entries()) {
        auto response = zn::assets::serve(table, entry.key);
        // If any entry fails to serve, the benchmark exits with code 1 and prints no timings from
        // the partial pass.
        if (!response) {
            std::fprintf(stderr, "%s\n", response.error().c_str());
            return 1;
        }
        bytes += response.value().body.size();
        compressed += entry.compressed_size;
        ++files;
    }
    const double table_ms = ms_since(start);

    std::size_t disk_bytes = 0;
    start = std::chrono::steady_clock::now();
    for (const auto& entry : table.entries()) {
        // Opening with ios::ate puts the read position at the end, so tellg gives the file size;
        // the key is appended to ZN_SHARED_DIR as it is, with no separator added.
        std::ifstream in(std::string(ZN_SHARED_DIR) + std::string(entry.key), std::ios::binary | std::ios::ate);
        // A file that fails to open makes tellg return -1; clamping to 0 gives an empty buffer, so
        // that file counts as 0 bytes instead of stopping the run.
        std::vector<char> data(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0);
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        disk_bytes += data.size();
    }
    const double disk_ms = ms_since(start);

    std::printf("assets: %zu files, %.1f MiB (%.1f MiB compressed in the table)\n", files, bytes / 1048576.0,
                compressed / 1048576.0);
    // Throughput is MiB divided by seconds; for example, 12 MiB in 40 ms gives 12 / 0.04 = 300
    // MiB/s.
    std::printf("  table (resolve + brotli + MIME): %8.1f ms  %7.1f MiB/s\n", table_ms, bytes / 1048576.0 / (table_ms / 1000));
    std::printf("  disk  (read files, page cache):  %8.1f ms  %7.1f MiB/s  (%zu bytes)\n", disk_ms,
                disk_bytes / 1048576.0 / (disk_ms / 1000), disk_bytes);
    return 0;
}
