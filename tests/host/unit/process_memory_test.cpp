#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "main/process_memory.hpp"

namespace zn::memory {
namespace {

// Read-only data of this test's own image, many pages long, with a pattern that shows any change.
constexpr std::size_t kBytes = 64 * 4096;
constexpr auto kPattern = [] {
    struct Bytes {
        std::uint8_t b[kBytes];
    } out{};
    for (std::size_t i = 0; i < kBytes; ++i) out.b[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return out;
}();
alignas(4096) const auto kImageData = kPattern;

// Resident KiB of the mapping of this process that holds `address`, from /proc/self/smaps.
long resident_kib(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= a && a < to;
        } else if (inside && line.starts_with("Rss:")) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

long checksum(const std::uint8_t* data, std::size_t n) {
    long sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += data[i] * static_cast<long>(i % 251 + 1);
    return sum;
}

TEST(ImagePages, ReleasedPagesLeaveMemoryAndReadBackUnchanged) {
    const std::uint8_t* data = kImageData.b;
    const long expected = checksum(kPattern.b, kBytes);
    ASSERT_EQ(checksum(data, kBytes), expected);  // every page touched, so resident
    const long before = resident_kib(data);
    ASSERT_GT(before, 0);

    // A range that starts and ends inside pages: only the whole pages in between go.
    release_image_pages(data + 100, kBytes - 200);
    const long after = resident_kib(data);
    EXPECT_LE(after, before - 200) << "62 whole pages should have left the process";

    EXPECT_EQ(checksum(data, kBytes), expected);  // read back from the file, unchanged
    EXPECT_GE(resident_kib(data), after + 200);
}

TEST(ImagePages, RangesWithoutAWholePageAreLeftAlone) {
    const std::uint8_t* data = kImageData.b;
    ASSERT_EQ(checksum(data, kBytes), checksum(kPattern.b, kBytes));
    const long before = resident_kib(data);
    for (const auto& [offset, size] : {std::pair<std::size_t, std::size_t>{0, 0}, {10, 4000}, {4000, 4096}, {4096, 4095}})
        release_image_pages(data + offset, size);
    EXPECT_EQ(resident_kib(data), before);
}

}  // namespace
}  // namespace zn::memory
