#include "features/posts/routes.hpp"

namespace zn::features::posts {
void install_comments(FeatureContext&) {}
}  // namespace zn::features::posts
