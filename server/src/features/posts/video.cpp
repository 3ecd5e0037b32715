/*
 * Spawns ffmpeg without a shell and polls each child until it exits or its time runs out: one run
 * makes the MP4, and a second run takes the poster from that MP4.
 */
#include "features/posts/video.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace zn::features::posts {
namespace fs = std::filesystem;

bool run_program(const std::vector<std::string>& args, const fs::path& log_file, std::chrono::seconds timeout) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error goes to the log file, which is created with mode 0600 and truncated on each
    // run.
    posix_spawn_file_actions_addopen(&actions, 2, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs; with 20 ms sleeps, a 300 s timeout allows about
        // 15000 checks.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child is reaped with a blocking wait, so no zombie is left.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool convert_video(const fs::path& input, const fs::path& mp4, const fs::path& poster, const fs::path& log_file,
                   std::chrono::seconds timeout) {
    // The filter caps the width at 1280 and rounds it down to an even number (853 gives 852, 1920
    // gives 1280); -2 keeps the aspect ratio with an even height, and the escaped comma keeps
    // min(iw,1280) as one expression. "0:a:0?" takes the first audio stream only when there is
    // one.
    const std::vector<std::string> convert = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", input.string(),
        "-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn",
        "-vf", "scale=trunc(min(iw\\,1280)/2)*2:-2,format=yuv420p",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-profile:v", "high",
        "-c:a", "aac", "-b:a", "128k", "-ac", "2",
        "-movflags", "+faststart", "-f", "mp4", mp4.string()};
    if (!run_program(convert, log_file, timeout)) return false;
    const std::vector<std::string> still = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", mp4.string(),
        "-frames:v", "1", "-c:v", "mjpeg", "-q:v", "4", "-f", "image2", poster.string()};
    // The poster logs to its own file and counts only if ffmpeg exits with 0 and the file exists.
    return run_program(still, log_file.string() + ".poster", timeout) && fs::exists(poster);
}

}  // namespace zn::features::posts
