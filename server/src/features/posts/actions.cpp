#include "features/posts/routes.hpp"

namespace zn::features::posts {
void install_actions(FeatureContext&) {}
}  // namespace zn::features::posts
