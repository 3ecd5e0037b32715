#pragma once
// What every feature's logic gets: settings, the database, token signing, rate limits and mail.
// The same object serves the REST routes, the realtime handlers and the operator commands, so all
// three go through one code path.
#include <chrono>
#include <filesystem>
#include <functional>

#include "auth/password.hpp"
#include "auth/rate_limiter.hpp"
#include "auth/token.hpp"
#include "config/config.hpp"
#include "mail/mailer.hpp"
#include "store/database.hpp"

namespace zn::features {

struct Services {
    const config::Config& config;
    store::Database& db;
    const zn::auth::TokenSigner* tokens = nullptr;  // absent in operator commands (they issue no tokens)
    zn::auth::RateLimiter* limiter = nullptr;       // absent in operator commands
    mail::Mailer* mailer = nullptr;             // absent in operator commands
    zn::auth::HashCost hash_cost;
    // Called after a transaction that wrote realtime events, so they go out at once (may be empty).
    std::function<void()> events_written;
    // The data folder (uploads, temporary chat media); empty in operator commands.
    std::filesystem::path data_dir;
    // Folder served at /app/uploads/ (empty in operator commands).
    std::filesystem::path uploads_dir;
    // Runs `fn` once after `delay` on the server's I/O threads (absent in operator commands).
    std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)> run_later;

    void notify_events() const {
        if (events_written) events_written();
    }
};

zn::auth::HashCost hash_cost_from(const config::Config& config);

}  // namespace zn::features
