#pragma once
// The route groups of the posts feature, each added by install() (posts.hpp lists the routes).
#include "features/feature.hpp"

namespace zn::features::posts {

void install_reads(FeatureContext& ctx);
void install_create(FeatureContext& ctx);
void install_actions(FeatureContext& ctx);
void install_comments(FeatureContext& ctx);
void install_public_pages(FeatureContext& ctx);

}  // namespace zn::features::posts
