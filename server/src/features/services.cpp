/*
 * Turns the configured password hashing cost into an auth::HashCost.
 */
#include "features/services.hpp"

namespace zn::features {

zn::auth::HashCost hash_cost_from(const config::Config& config) {
    zn::auth::HashCost cost;
    cost.opslimit = std::uint64_t(config.integer("auth.password_opslimit"));
    // The setting is in KiB: 65536 becomes 67108864 bytes.
    cost.memlimit_bytes = std::size_t(config.integer("auth.password_memlimit_kib")) * 1024u;
    return cost;
}

}  // namespace zn::features
