/*
 * Starts and supervises the processes the GUI tests depend on. Child spawns a program in its own
 * process group, with stdin from /dev/null and stdout and stderr merged into one pipe. A reader
 * thread splits that pipe into lines under a mutex and signals a condition variable, and
 * await_line, count and lines read that shared list. XSession builds on Child: it starts a virtual
 * X server and learns its display number through a pipe, then starts a session bus and a window
 * manager with private XDG folders, and stops them in reverse order. WebDriver starts a driver on
 * a loopback port, opens one session by polling, and sends each command as a JSON request over
 * HTTP.
 */
#include "harness.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace zn::gui {

bool eventually(const std::function<bool()>& done) { return eventually_within(kPatience, done); }

// Checks done every 50 ms until the deadline and then once more after it, so a condition that
// turns true during the last sleep still counts; with a patience of 0, done is called exactly
// once.
bool eventually_within(std::chrono::milliseconds patience, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// ---------------------------------------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const Env& env, std::map<int, int> extra_fds) {
    // Both ends are close-on-exec, so the child keeps only the copies made on descriptors 1 and 2.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // Each pair maps a descriptor number in the child to a parent descriptor copied onto it; for
    // example, {3, fds[1]} makes the parent's pipe end appear as descriptor 3.
    for (const auto& [child_fd, parent_fd] : extra_fds) posix_spawn_file_actions_adddup2(&actions, parent_fd, child_fd);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Env merged;
    // The environment starts as a copy of this process's own, split at the first '=' so a value
    // may itself contain '='; entries without '=' are dropped.
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        const auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Caller entries override inherited ones; for example, {"DISPLAY", ":5"} replaces any
    // inherited DISPLAY.
    for (const auto& [k, v] : env) {
        if (v.empty())
            merged.erase(k);  // an empty value removes the variable
        else
            merged[k] = v;
    }
    // env_strings owns the "key=value" text and envp points into it, so both must live until the
    // spawn below; the map makes the child's environment sorted by name.
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group: cleaned up as a whole
    // Group 0 makes the child's pid its group id, which kill(-pid_) in terminate relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's write end is closed so the reader sees end of file once every process holding
    // the pipe has exited.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // The reader owns the read end and closes it at end of file; it captures this and is joined in
    // drain or the destructor.
    readers_.emplace_back([this, fd = out[0]] { read_loop(fd); });
}

Child::~Child() {
    // Terminating first makes the pipe's writers go away, so each reader reaches end of file
    // before it is joined; drain may already have joined and cleared them.
    terminate();
    for (auto& t : readers_) t.join();
}

// Text is cut at each '\n' and the newline is dropped; the lock is taken per line so waiters wake
// as each line arrives. For example, reads "ab\ncd" then "e\n" give the lines "ab" and "cde", and
// a last piece without a newline is kept at end of file or on a read error.
void Child::read_loop(int fd) {
    std::string partial;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        partial.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
            cv_.notify_all();
        }
    }
    close(fd);
    std::lock_guard lock(mutex_);
    if (!partial.empty()) lines_.push_back(partial);
    cv_.notify_all();
}

std::vector<std::string> Child::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Counts exact whole-line matches, so a line printed twice gives 2.
int Child::count(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

// The predicate scans every line collected so far, so a line printed before the call also matches;
// the answer is false when patience runs out first.
bool Child::await_line(const std::function<bool(const std::string&)>& match,
                       std::chrono::milliseconds patience) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, patience, [&] { return std::any_of(lines_.begin(), lines_.end(), match); });
}

bool Child::await_line(const std::string& exact) const {
    return await_line([&](const std::string& l) { return l == exact; });
}

// Reaps without blocking, and once status_ is set the child is never waited on again, so later
// calls answer false from status_ alone.
bool Child::running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> Child::await_exit() {
    eventually([this] { return !running(); });
    return status_;
}

// Sends SIGTERM to the whole group and waits up to 100 × 20 ms = 2 s, then sends SIGKILL and
// blocks until the child is reaped.
void Child::terminate() {
    if (!running()) return;
    kill(-pid_, SIGTERM);  // the child's own process group
    for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(20ms);
    if (running()) {
        kill(-pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
    }
}

// Joining after the exit waits for the pipe's end of file, so output written just before exiting
// is included; clearing readers_ keeps the destructor from joining twice.
std::vector<std::string> Child::drain() {
    await_exit();
    for (auto& t : readers_) t.join();
    readers_.clear();
    return lines();
}

// Lines are joined with '\n' and no trailing newline, so "a" and "b" give "a\nb"; stderr is
// included because it shares the pipe.
std::string run(const std::vector<std::string>& argv, const Env& env) {
    Child child(argv, env);
    std::string out;
    for (const auto& line : child.drain()) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// ---------------------------------------------------------------------------------------------

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the mutable string ends up holding the
    // created path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-gui-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

XSession::XSession() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The server writes its display number and a newline to descriptor 3, which is this pipe's
    // write end.
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, Env{},
        std::map<int, int>{{3, fds[1]}});
    // Closing this copy of the write end makes the read below hit end of file, rather than block,
    // if the server exits without writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");

    const std::string d = dir();
    for (const char* sub : {"/data", "/cache", "/config", "/runtime"}) std::filesystem::create_directories(d + sub);
    std::filesystem::permissions(d + "/runtime", std::filesystem::perms::owner_all);
    // DISPLAY becomes ":" plus the number read; for example, "1" gives ":1".
    env_ = {{"DISPLAY", ":" + number},
            {"XDG_DATA_HOME", d + "/data"},
            {"XDG_CACHE_HOME", d + "/cache"},
            {"XDG_CONFIG_HOME", d + "/config"},
            {"XDG_RUNTIME_DIR", d + "/runtime"},
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
            {"NO_AT_BRIDGE", "1"}};

    // The bus starts before DBUS_SESSION_BUS_ADDRESS is set, and --print-address=1 makes it write
    // its address to stdout, where the Child collects it.
    bus_ = std::make_unique<Child>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                   env_);
    if (!bus_->await_line([](const std::string& l) { return l.starts_with("unix:"); }))
        throw std::runtime_error("no session bus");
    // If several lines start with "unix:", the last one wins.
    for (const auto& l : bus_->lines())
        if (l.starts_with("unix:")) env_["DBUS_SESSION_BUS_ADDRESS"] = l;

    // The window manager starts last so its environment carries the bus address.
    start_window_manager();
}

void XSession::start_window_manager() {
    // A check window left by an earlier jwm does not count: the new one names a window that exists.
    const auto named = [&] {
        // The text after "# " is the window id named on the root, and the second query on that id
        // succeeds only while that window exists.
        const std::string check = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env_);
        const auto id = check.find("# ");
        return id != std::string::npos && run({"xprop", "-id", check.substr(id + 2), "_NET_SUPPORTING_WM_CHECK"}, env_).find("window id") != std::string::npos;
    };
    wm_ = std::make_unique<Child>(std::vector<std::string>{"jwm"}, env_);
    // jwm is up once it names itself on the root window.
    eventually(named);
}

// Destroying the Child signals the window manager's whole group; windows of other clients stay on
// the display.
void XSession::stop_window_manager() { wm_.reset(); }

// Teardown runs in reverse order of start, so clients go before the X server they use; temp_ is
// removed after this body as a member.
XSession::~XSession() {
    wm_.reset();
    bus_.reset();
    xvfb_.reset();
}

std::string XSession::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, env_);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back;
// the socket is closed before the port is returned.
int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

// As curl's write callback, it appends size × n bytes to the string passed as WRITEDATA, and
// returning that same count tells curl everything was taken.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

}  // namespace

WebDriver::WebDriver(const XSession& x, const std::string& binary, const std::vector<std::string>& args, Env extra_env) {
    port_ = free_port();
    Env env = x.env();
    // Entries in extra_env override the session's, and an empty value makes Child remove that
    // variable.
    for (auto& [k, v] : extra_env) env[k] = v;
    driver_ = std::make_unique<Child>(
        std::vector<std::string>{"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port_)}, env);
    // The driver starts the host binary with --automation followed by args; for example, {"--x"}
    // gives ["--automation", "--x"].
    boost::json::array host_args{"--automation"};
    for (const auto& a : args) host_args.emplace_back(a);
    boost::json::value body = {
        {"capabilities",
         {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", host_args}}}}}}}};
    boost::json::value answer;
    // While the driver is not listening, request throws, so this retries every 50 ms until
    // kPatience; on timeout, answer stays null and the checks below throw.
    eventually([&] {
        try {
            answer = request("POST", "/session", &body);
            return true;
        } catch (const std::exception&) {
            return false;  // the driver is not listening yet
        }
    });
    // A reply must have the form {"value": {"sessionId": ...}}; any other shape throws with the
    // reply's text.
    const auto* value = answer.is_object() ? answer.as_object().if_contains("value") : nullptr;
    const auto* id = value && value->is_object() ? value->as_object().if_contains("sessionId") : nullptr;
    if (!id) throw std::runtime_error("no WebDriver session: " + boost::json::serialize(answer));
    session_ = std::string(id->as_string());
}

// Errors from the DELETE are swallowed so the destructor never throws, and the driver is stopped
// afterwards either way.
WebDriver::~WebDriver() {
    if (!session_.empty()) {
        try {
            request("DELETE", "/session/" + session_, nullptr);
        } catch (...) {
        }
    }
    driver_.reset();
}

boost::json::value WebDriver::request(const std::string& method, const std::string& path,
                                      const boost::json::value* body) {
    // A fresh curl handle is used per call, and only transport failures throw, so an HTTP error
    // status still returns its parsed body.
    CURL* curl = curl_easy_init();
    std::string response;
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
    const std::string payload = body ? boost::json::serialize(*body) : "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // POSTFIELDS keeps a pointer to payload rather than a copy, so payload must outlive
    // curl_easy_perform.
    if (body) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // "*" turns proxies off for every host, so requests go straight to the local driver.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) throw std::runtime_error(std::string("WebDriver: ") + curl_easy_strerror(rc));
    // boost::json::parse throws on a body that is not JSON, such as an empty one.
    return boost::json::parse(response);
}

boost::json::value WebDriver::execute_async(const std::string& script) {
    // The argument list is empty, so the callback is the script's only argument.
    boost::json::value body = {{"script", script}, {"args", boost::json::array{}}};
    auto answer = request("POST", "/session/" + session_ + "/execute/async", &body);
    return answer.as_object().at("value");
}

boost::json::value WebDriver::execute(const std::string& script) {
    boost::json::value body = {{"script", script}, {"args", boost::json::array{}}};
    auto answer = request("POST", "/session/" + session_ + "/execute/sync", &body);
    return answer.as_object().at("value");
}

void WebDriver::click(const std::string& css) {
    boost::json::value find = {{"using", "css selector"}, {"value", css}};
    // The found element is an object with a single member, and the value of its first member is
    // taken as the element id.
    auto element = request("POST", "/session/" + session_ + "/element", &find).as_object().at("value").as_object();
    const std::string id(element.begin()->value().as_string());
    // The click endpoint is sent an empty JSON object as its body.
    boost::json::value empty = boost::json::object{};
    request("POST", "/session/" + session_ + "/element/" + id + "/click", &empty);
}

std::string WebDriver::url() {
    return std::string(request("GET", "/session/" + session_ + "/url", nullptr).as_object().at("value").as_string());
}

}  // namespace zn::gui
