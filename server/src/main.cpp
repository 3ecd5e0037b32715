/*
 * Picks the program's mode from the first argument (admin, conformance or, by default, the server)
 * and passes the remaining arguments on.
 */
#include <cstring>

#include "entry.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "admin") == 0) return zn::admin_main(argc - 2, argv + 2);
    if (argc > 1 && std::strcmp(argv[1], "conformance") == 0)
        return zn::conformance_main(argc - 2, argv + 2);
    return zn::serve_main(argc - 1, argv + 1);
}
