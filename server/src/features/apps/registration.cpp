/*
 * Resolves the icon size limits from configuration and registers an application a client reported.
 * auto_register cleans the id and answers an existing entry that already has an icon without
 * decoding anything. Otherwise it decodes, normalises and stores the icon outside any transaction,
 * and only then adds the entry in a short write transaction.
 */
#include "features/apps/registration.hpp"

#include "features/apps/catalogue.hpp"
#include "http/response.hpp"

namespace zn::features::apps {

IconLimits icon_limits(const config::Config& config) {
    IconLimits limits;
    limits.max_bytes = std::size_t(config.integer("apps.icon_max_bytes"));
    limits.max_dimension = int(config.integer("apps.icon_max_dimension"));
    return limits;
}

boost::json::object auto_register(const Services& s, std::string_view package, std::string_view name,
                                  std::string_view icon_base64) {
    const auto id = clean_app_id(package);
    if (!id) throw http::Error(400, "El identificador de la aplicación no es válido.", "INVALID_APP_ID");
    auto existing = store::with_read(s.db, [&](store::Connection& c) { return find_app(c, *id); });
    // An existing entry whose icon is null falls through, so this call can give it an icon.
    if (existing && !existing->at("icon_url").is_null()) return *existing;

    const auto limits = icon_limits(s.config);
    const auto icon_url = store_icon(s.uploads_dir, normalize_png(decode_icon_base64(icon_base64, limits), limits));
    std::string display = clean_app_name(name);
    // A name that is empty after cleaning is replaced by the cleaned id.
    if (display.empty()) display = *id;
    return store::with_write(s.db, [&](store::Connection& c) { return register_app(c, *id, display, icon_url); });
}

}  // namespace zn::features::apps
