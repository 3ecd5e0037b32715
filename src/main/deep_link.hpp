// The initial deep link: captured once from the command line, handed out once to the pages.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zn {

// The first argument that begins with exactly "zephyrnest://" (case-sensitive), unchanged.
std::optional<std::string> find_deep_link(const std::vector<std::string>& args);

// Written at most once at start-up, emptied by the first take().
class DeepLinkSlot {
public:
    void store(std::string link);
    // Answers the stored link once; every later call answers nothing.
    std::optional<std::string> take();

private:
    std::mutex mutex_;
    std::optional<std::string> link_;
};

}  // namespace zn
