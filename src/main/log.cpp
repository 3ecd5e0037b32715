/*
 * Holds the stdout lock across write, newline and flush, so concurrent lines never interleave.
 */
#include "main/log.hpp"

#include <cstdio>

namespace zn {

void log_stdout(std::string_view line) {
    std::FILE* out = stdout;
    flockfile(out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
    funlockfile(out);
}

}  // namespace zn
