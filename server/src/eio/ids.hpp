#pragma once
#include <string>

namespace zn::eio {
// 20 URL-safe characters from 15 random bytes (session and socket ids).
std::string random_id();
}  // namespace zn::eio
