#pragma once
// Unpredictable names and tokens (file names of uploads, invitation hashes).
#include <cstddef>
#include <string>

namespace zn::auth {

// `bytes` random bytes from the system's generator, as lower-case hex (twice as many characters).
std::string random_hex(std::size_t bytes);

}  // namespace zn::auth
