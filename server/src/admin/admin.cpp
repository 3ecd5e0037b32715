#include <cstdio>

#include "entry.hpp"

namespace zn {
int admin_main(int, char**) {
    std::fprintf(stderr, "zephyrnest-server: admin is not built yet\n");
    return 2;
}
}  // namespace zn
