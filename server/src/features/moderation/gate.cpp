#include "features/moderation/gate.hpp"

#include "features/auth/middleware.hpp"
#include "features/moderation/sanctions.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {

http::Middleware suspension_gate(const Services& s) {
    return [&s](http::Request& req, const http::Next& next) {
        const auto user_id = auth::user_id_of(req);
        const auto ban =
            store::with_connection(s.db, [&](store::Connection& c) { return active_ban(c, user_id, store::now_ms()); });
        if (ban) throw http::Error(403, kBannedMessage, "BANNED", banned_body(*ban));
        return next(req);
    };
}

}  // namespace zn::features::moderation
