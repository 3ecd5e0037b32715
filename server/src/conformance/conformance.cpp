#include <cstdio>

#include "entry.hpp"

namespace zn {
int conformance_main(int, char**) {
    std::fprintf(stderr, "zephyrnest-server: conformance is not built yet\n");
    return 2;
}
}  // namespace zn
