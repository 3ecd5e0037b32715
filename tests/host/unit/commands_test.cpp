/*
 * Exercises the command registry and the host commands registered on it. The Commands fixture
 * registers the host commands with lambdas that record into fixture fields, and adds the icon
 * command over a fake icon source, so a test can run a command and then inspect what the host side
 * saw. The call helpers turn the registry's callback answers into a returned CommandResult.
 * Further tests check where each RunOn placement runs a command, how deep links are picked from
 * the command line and logged, and that a stored link is handed out only once.
 */
#include "main/commands.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <future>
#include <stdexcept>
#include <thread>

#include "main/app_icon.hpp"
#include "main/deep_link.hpp"
#include "main/startup.hpp"
#include "main/host_commands.hpp"

namespace zn {
namespace {

// Runs every task on the thread that posts it.
class InlineExecutor final : public Executor {
public:
    void post(std::function<void()> task) override { task(); }
};

// Blocks on the future until the registry's callback delivers the result, so it works whether the
// answer arrives before dispatch returns or later on a pool thread.
CommandResult call(const CommandRegistry& registry, std::string_view name, const Args& args = {}) {
    std::promise<CommandResult> promise;
    auto future = promise.get_future();
    registry.dispatch(name, args, [&promise](CommandResult r) { promise.set_value(std::move(r)); });
    return future.get();
}

// Hands over a raw bridge message instead of a name and arguments, leaving dispatch_message to
// parse it.
CommandResult call_message(const CommandRegistry& registry, std::string_view message) {
    std::promise<CommandResult> promise;
    auto future = promise.get_future();
    registry.dispatch_message(message, [&promise](CommandResult r) { promise.set_value(std::move(r)); });
    return future.get();
}

// A fake shell icon source: a 2 x 1 icon for "/bin/game", nothing for anything else, and a
// failure of the extraction task itself for "/crash".
class FakeIconSource final : public icon::IconSource {
public:
    // RejectionsNameTheProblemAndEndNothing expects this message in the command's error, so a
    // throw from the source comes back as a rejection.
    std::optional<icon::Pixels> icon_for(const std::string& path) override {
        if (path == "/crash") throw std::runtime_error("renderer died");
        if (path != "/bin/game") return std::nullopt;
        // Width 2 and height 1 at four bytes per pixel make the eight bytes given.
        return icon::Pixels{2, 1, {255, 0, 0, 0, 0, 255, 0, 0}};
    }
};

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambdas capture this, so a test that changes hostname affects the next
        // get_device_info call, and every side effect lands in the fixture fields.
        register_host_commands(registry, HostCommandDeps{
            .deep_link = slot,
            .request_exit = [this] { ++exits; },
            .hostname = [this] { return hostname; },
            .write_clipboard = [this](const std::string& t) { clipboard = t; },
            .notify = [this](const Notification& n) { notifications.push_back(n); },
        });
        register_icon_command(registry, icons);
    }

    InlineExecutor inline_executor;
    // Both executors are the inline one, so every command here runs on the test thread; this
    // member must stay declared after inline_executor, which it refers to.
    CommandRegistry registry{inline_executor, inline_executor};
    DeepLinkSlot slot;
    FakeIconSource icons;
    int exits = 0;
    std::optional<std::string> hostname = "gamer-pc";
    std::string clipboard;
    std::vector<Notification> notifications;
};

TEST_F(Commands, AnswerTheirExactJson) {
    // Compared as whole strings, so key order and spacing of the answers matter as well as their
    // content.
    EXPECT_EQ(call(registry, "get_app_info").value(), R"({"name":"Zephyrnest","version":"1.0.4","platform":"desktop"})");
    EXPECT_EQ(call(registry, "get_device_info").value(),
              R"({"os":"linux","arch":"x86_64","family":"unix","hostname":"gamer-pc"})");
    EXPECT_EQ(call(registry, "exit_app").value(), "null");
    EXPECT_EQ(exits, 1);
}

TEST_F(Commands, DeviceInfoAnswersUnknownForAMissingOrUnreadableHostName) {
    // An absent name, an empty one and one that is not valid UTF-8 all give unknown.
    for (std::optional<std::string> name : {std::optional<std::string>(), std::optional<std::string>(""),
                                            std::optional<std::string>("bad\xFFname")}) {
        hostname = name;
        const auto info = boost::json::parse(call(registry, "get_device_info").value()).as_object();
        EXPECT_EQ(info.at("hostname"), "unknown");
    }
}

TEST_F(Commands, InitialDeepLinkIsAnsweredOnceThenNull) {
    EXPECT_EQ(call(registry, "get_initial_deep_link").value(), "null");
    // The stored link comes back as a JSON string with its inner quotes escaped; that answer
    // consumes it, so the later calls get null.
    slot.store("zephyrnest://open/chat?id=\"3\"");
    EXPECT_EQ(call(registry, "get_initial_deep_link").value(), R"("zephyrnest://open/chat?id=\"3\"")");
    EXPECT_EQ(call(registry, "get_initial_deep_link").value(), "null");
    EXPECT_EQ(call(registry, "get_initial_deep_link").value(), "null");
}

TEST_F(Commands, RejectionsNameTheProblemAndEndNothing) {
    struct Case {
        std::string name;
        Args args;
        std::string expected_part;
    } cases[] = {
        {"no_such_command", {}, "no_such_command"},
        {"Get_App_Info", {}, "Get_App_Info"},  // names are case-sensitive
        {"plugin:fs|read_file", {{"path", "/etc/passwd"}}, "not allowed"},
        {"plugin:shell|open", {{"path", "https://example.com"}}, "not allowed"},
        {"get_app_icon", {}, "exePath"},
        {"get_app_icon", {{"exepath", "/bin/game"}}, "exePath"},
        {"get_app_icon", {{"exePath", 42}}, "exePath"},
        {"get_app_icon", {{"exePath", "/crash"}}, "renderer died"},
        {"plugin:clipboard|write_text", {}, "text"},
    };
    // Each case must fail with an error naming the bad command or argument: keys match exactly, so
    // exepath misses exePath, and a number in place of the path string fails.
    for (const auto& c : cases) {
        const auto result = call(registry, c.name, c.args);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().find(c.expected_part), std::string::npos) << c.name << ": " << result.error();
    }
    // No failure may reach request_exit, and the registry must still answer afterwards.
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(call(registry, "get_app_info").value().substr(0, 9), R"({"name":")");
}

TEST_F(Commands, AppIconAnswersABase64PngOrNull) {
    // A found icon comes back as a JSON string of base64 text that starts with the encoded PNG
    // signature and uses only the standard alphabet.
    const auto icon = call(registry, "get_app_icon", {{"exePath", "/bin/game"}});
    ASSERT_TRUE(icon);
    const auto text = boost::json::parse(icon.value()).as_string();
    EXPECT_EQ(std::string_view(text).substr(0, 11), "iVBORw0KGgo");
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // No icon, including for an empty path, is a null answer rather than an error.
    EXPECT_EQ(call(registry, "get_app_icon", {{"exePath", "/no/such/file"}}).value(), "null");
    EXPECT_EQ(call(registry, "get_app_icon", {{"exePath", ""}}).value(), "null");
}

TEST_F(Commands, ShellFacilitiesGrantedToThePages) {
    EXPECT_EQ(call(registry, "plugin:clipboard|write_text", {{"text", "hola 🎮"}}).value(), "null");
    EXPECT_EQ(clipboard, "hola 🎮");
    EXPECT_EQ(call(registry, "plugin:notification|notify", {{"title", "Nuevo mensaje"}, {"body", "Hola"}}).value(),
              "null");
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].title, "Nuevo mensaje");
    EXPECT_EQ(notifications[0].body, "Hola");
    EXPECT_EQ(call(registry, "plugin:notification|request_permission").value(), R"("granted")");
    EXPECT_EQ(call(registry, "plugin:notification|is_permission_granted").value(), "true");
}

TEST_F(Commands, BridgeMessagesAreParsedBeforeDispatch) {
    // The id field does not appear in the answer, which is the command's own JSON.
    EXPECT_EQ(call_message(registry, R"({"id":1,"cmd":"get_app_info"})").value(),
              R"({"name":"Zephyrnest","version":"1.0.4","platform":"desktop"})");
    EXPECT_EQ(call_message(registry, R"({"cmd":"get_app_icon","args":{"exePath":"/bin/game"}})").ok(), true);
    // Rejected: empty text, non-JSON, an array, no cmd, a non-string cmd and args that are not an
    // object.
    for (const char* bad : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":7})",
                            R"({"cmd":"get_app_info","args":"x"})"}) {
        EXPECT_FALSE(call_message(registry, bad)) << bad;
    }
}

TEST(CommandRegistry, RunsEachCommandWhereItBelongs) {
    // Two separate pools, so the worker and blocking answers must name different threads.
    ThreadPool workers(1), blocking(1);
    CommandRegistry registry(workers, blocking);
    // Answers the hash of the running thread's id, so comparing answers compares threads.
    auto thread_of = [](const Args&) -> CommandResult {
        return json_text(std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    };
    registry.add("here", RunOn::caller, thread_of);
    registry.add("worker", RunOn::worker, thread_of);
    registry.add("blocking", RunOn::blocking, thread_of);
    const std::string me = json_text(std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    const auto here = call(registry, "here").value();
    const auto worker = call(registry, "worker").value();
    const auto blocked = call(registry, "blocking").value();
    EXPECT_EQ(here, me);
    EXPECT_NE(worker, me);
    EXPECT_NE(blocked, me);
    EXPECT_NE(worker, blocked);
}

TEST(DeepLink, CapturesTheFirstArgumentWithTheExactPrefix) {
    using Args = std::vector<std::string>;
    // Only an argument starting exactly with the prefix counts: a different case, a single slash
    // or a leading space all miss, and the first match is kept as it is.
    const std::pair<Args, std::optional<std::string>> cases[] = {
        {{"/usr/bin/zephyrnest"}, std::nullopt},
        {{"zn", "zephyrnest://open/a", "zephyrnest://open/b"}, "zephyrnest://open/a"},
        {{"zn", "--flag", "zephyrnest://x%20y "}, "zephyrnest://x%20y "},  // unchanged, not decoded or trimmed
        {{"zn", "ZEPHYRNEST://open/a"}, std::nullopt},
        {{"zn", "zephyrnest:/open/a"}, std::nullopt},
        {{"zn", " zephyrnest://open/a"}, std::nullopt},
    };
    for (const auto& [args, link] : cases) EXPECT_EQ(find_deep_link(args), link);
}

TEST(DeepLink, BootLinesLogTheArgumentsAndOneCapture) {
    // The argument list is always logged; a capture line follows only when a link was found,
    // naming just the first.
    EXPECT_EQ(boot_log_lines({"/opt/zn/zephyrnest"}),
              std::vector<std::string>{R"(🔍 [Boot] CLI args: ["/opt/zn/zephyrnest"])"});
    EXPECT_EQ(boot_log_lines({"zn", "zephyrnest://a", "zephyrnest://b"}),
              (std::vector<std::string>{R"(🔍 [Boot] CLI args: ["zn", "zephyrnest://a", "zephyrnest://b"])",
                                        "🎯 [DeepLink/CLI] Capturado: zephyrnest://a"}));
}

TEST(DeepLink, TwoSimultaneousFirstTakesNeverBothGetTheLink) {
    // Repeated 200 times so the two takes get many chances to overlap; ASSERT_NE on has_value
    // requires exactly one thread to get the link each round.
    for (int round = 0; round < 200; ++round) {
        DeepLinkSlot slot;
        slot.store("zephyrnest://x");
        std::optional<std::string> a, b;
        std::thread t1([&] { a = slot.take(); });
        std::thread t2([&] { b = slot.take(); });
        t1.join();
        t2.join();
        ASSERT_NE(a.has_value(), b.has_value());
    }
}

}  // namespace
}  // namespace zn
