#include "features/posts/routes.hpp"

namespace zn::features::posts {
void install_public_pages(FeatureContext&) {}
}  // namespace zn::features::posts
