#pragma once
// Video conversion with the system's ffmpeg, started with an argument list (no shell): any
// uploaded video becomes an H.264/AAC MP4 whose index comes first (it starts playing while it
// loads), at most 1280 pixels wide, with a JPEG poster of its first frame.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zn::features::posts {

// Runs the program (looked up on PATH) with the arguments; standard input and output are closed,
// standard error goes to `log_file`. Returns true on exit status 0; kills it after `timeout`.
bool run_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file,
                 std::chrono::seconds timeout);

// Converts `input` to `mp4` and writes its poster to `poster`; false when ffmpeg fails (the
// reason is in `log_file`).
bool convert_video(const std::filesystem::path& input, const std::filesystem::path& mp4,
                   const std::filesystem::path& poster, const std::filesystem::path& log_file,
                   std::chrono::seconds timeout);

}  // namespace zn::features::posts
