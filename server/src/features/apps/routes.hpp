#pragma once
// Routes of the application catalogue and the app history (signed in):
//   GET  /app/api/apps/history        -> {apps: [{package_name, app_name, icon_url, is_game}]}
//   POST /app/api/apps/auto-register  {packageName, appName, iconBase64} -> {data: catalogue entry}
//   GET  /app/api/apps/:appId         -> {found:false} or {found:true, app: catalogue entry}
// An unknown or malformed id is an ordinary answer ({found:false}), never an error: the client
// registers the application when it is told the catalogue does not know it.
#include <vector>

#include "features/feature.hpp"

namespace zn::features::apps {

void install(FeatureContext& ctx);

}  // namespace zn::features::apps
