// Boost.JSON compiled into the Windows build (Debian ships its library for Linux only).
#include <boost/json/src.hpp>
