#include <cstdio>

#include "entry.hpp"

namespace zn {
int serve_main(int, char**) {
    std::fprintf(stderr, "zephyrnest-server: serve is not built yet\n");
    return 2;
}
}  // namespace zn
