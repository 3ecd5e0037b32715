#pragma once
// A small thread-safe cache of values loaded from the database, each tagged with the
// Database::change_generation() read before it was loaded. A value is served only while the
// generation has not moved, so a change committed anywhere (this process or the operator command)
// is never hidden. Meant for hot reads of rarely changing rows (the signed-in user's role, ban, record).
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace zn::store {

template <class Value>
class GenerationCache {
public:
    explicit GenerationCache(std::size_t max_entries = 100'000) : max_(max_entries) {}

    std::optional<Value> get(std::int64_t key, std::uint64_t generation) const {
        std::shared_lock lock(mu_);
        auto it = map_.find(key);
        if (it == map_.end() || it->second.first != generation) return std::nullopt;
        return it->second.second;
    }

    void put(std::int64_t key, std::uint64_t generation, Value value) {
        std::unique_lock lock(mu_);
        if (map_.size() >= max_ && !map_.contains(key)) map_.clear();  // simple bound; reloads are cheap
        map_.insert_or_assign(key, std::make_pair(generation, std::move(value)));
    }

private:
    std::size_t max_;
    mutable std::shared_mutex mu_;
    std::unordered_map<std::int64_t, std::pair<std::uint64_t, Value>> map_;
};

}  // namespace zn::store
