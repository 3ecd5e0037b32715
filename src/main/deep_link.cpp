#include "main/deep_link.hpp"

#include "main/identity.hpp"

namespace zn {

std::optional<std::string> find_deep_link(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg.starts_with(identity::kDeepLinkPrefix)) return arg;
    return std::nullopt;
}

void DeepLinkSlot::store(std::string link) {
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
}

std::optional<std::string> DeepLinkSlot::take() {
    std::lock_guard lock(mutex_);
    std::optional<std::string> out;
    out.swap(link_);
    return out;
}

}  // namespace zn
