// What the GUI tests start: child processes with captured output, a private X display with a
// window manager and a session bus, and a WebDriver session on the host.
#pragma once

#include <sys/types.h>

#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zn::gui {

using namespace std::chrono_literals;

// A generous upper bound for anything the tests wait for; ctest's timeout is the real limit.
inline constexpr auto kPatience = 45s;

// Polls `done` until it holds or kPatience runs out.
bool eventually(const std::function<bool()>& done);
// The same with a patience of its own, for steps that are retried.
bool eventually_within(std::chrono::milliseconds patience, const std::function<bool()>& done);

using Env = std::map<std::string, std::string>;

// A child process whose standard output and error are collected line by line.
class Child {
public:
    Child(const std::vector<std::string>& argv, const Env& env, std::map<int, int> extra_fds = {});
    ~Child();  // terminates it (by its pid) if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    std::vector<std::string> lines() const;
    int count(const std::string& line) const;
    // Waits until some line satisfies `match` (at most `patience`).
    bool await_line(const std::function<bool(const std::string&)>& match,
                    std::chrono::milliseconds patience = kPatience) const;
    bool await_line(const std::string& exact) const;
    // Waits for the exit; the status as from waitpid, or empty if it does not end.
    std::optional<int> await_exit();
    bool running();
    void terminate();
    // Waits for the exit and for the last output, and answers every line.
    std::vector<std::string> drain();

private:
    void read_loop(int fd);
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::vector<std::thread> readers_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<std::string> lines_;
};

// Runs a command to completion and answers its standard output (trimmed).
std::string run(const std::vector<std::string>& argv, const Env& env);

// A fresh temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Xvfb on a free display number, a session bus and jwm; private XDG folders for the host.
class XSession {
public:
    XSession();
    ~XSession();
    const Env& env() const { return env_; }
    const std::string& dir() const { return temp_.path(); }
    std::string xdotool(const std::vector<std::string>& args) const;
    // Ends jwm (its clients stay) and starts it again.
    void stop_window_manager();
    void start_window_manager();

private:
    TempDir temp_;
    Env env_;
    std::unique_ptr<Child> xvfb_, bus_, wm_;
};

// WebKitWebDriver on a free port and one session on a host binary.
class WebDriver {
public:
    WebDriver(const XSession& x, const std::string& binary, const std::vector<std::string>& args, Env extra_env = {});
    ~WebDriver();

    // Runs an asynchronous script (its last argument is the callback) and answers its value.
    boost::json::value execute_async(const std::string& script);
    // Runs a script and answers its return value.
    boost::json::value execute(const std::string& script);
    // Clicks the element found by a CSS selector.
    void click(const std::string& css);
    std::string url();
    // The driver's output, which carries the host's log lines.
    const Child& driver() const { return *driver_; }

private:
    boost::json::value request(const std::string& method, const std::string& path, const boost::json::value* body);
    int port_ = 0;
    std::string session_;
    std::unique_ptr<Child> driver_;
};

// Path of a built binary, from the build folder.
std::string build_binary(const std::string& name);

}  // namespace zn::gui
