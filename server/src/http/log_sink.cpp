#include "http/log_sink.hpp"

#include <unistd.h>

#include <string>

namespace zn::http {

void LogSink::write_error(std::string_view line) const {
    if (error) return error(line);
    std::string text(line);
    text += '\n';
    // One write() per line, so that lines of several threads never interleave.
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace zn::http
