#pragma once
// Registration of an application that a client found running and the catalogue did not know:
// the icon is checked and stored first, then the entry is added in one short transaction.
#include <boost/json/object.hpp>

#include <string_view>

#include "config/config.hpp"
#include "features/apps/icon.hpp"
#include "features/services.hpp"

namespace zn::features::apps {

// From the settings apps.icon_max_bytes and apps.icon_max_dimension.
IconLimits icon_limits(const config::Config& config);

// Registers `package` with `name` (the id when empty) and the icon in `icon_base64` (plain base64
// or a PNG data URL). An entry that already has an icon is answered as it is. Throws http::Error
// 400 for an invalid id or icon. Returns the catalogue entry.
boost::json::object auto_register(const Services& s, std::string_view package, std::string_view name,
                                  std::string_view icon_base64);

}  // namespace zn::features::apps
