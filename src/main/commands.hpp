// The command registry: named host commands called by the pages with a JSON argument object,
// answered with compact JSON text or an error string.
#pragma once

#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "main/result.hpp"
#include "main/worker_pool.hpp"

namespace zn {

using Args = boost::json::object;
using CommandResult = Result<std::string>;  // compact JSON text, or the rejection text
using CommandHandler = std::function<CommandResult(const Args& args)>;
// Receives the outcome of one call; may be called on any thread.
using Reply = std::function<void(CommandResult)>;

enum class RunOn {
    caller,    // at once, on the thread that received the call (the UI thread)
    worker,    // an asynchronous task on the run time's workers
    blocking,  // the run time's pool for blocking work
};

class CommandRegistry {
public:
    CommandRegistry(Executor& workers, Executor& blocking) : workers_(workers), blocking_(blocking) {}

    void add(std::string_view name, RunOn where, CommandHandler handler);

    // The registered names, in order.
    std::vector<std::string_view> names() const;

    // Runs one call. Unknown names, facilities the pages are not granted, bad arguments and
    // handlers that throw all end as a rejection; nothing here ends the process.
    void dispatch(std::string_view name, const Args& args, Reply reply) const;

    // Parses a bridge message {"cmd": NAME, "args": {...}} and dispatches it.
    void dispatch_message(std::string_view message, Reply reply) const;

private:
    struct Command {
        RunOn where;
        CommandHandler handler;
    };
    Executor& workers_;
    Executor& blocking_;
    std::map<std::string, Command, std::less<>> commands_;
};

// JSON text helpers for handlers.
std::string json_null();
std::string json_text(bool value);
std::string json_text(std::string_view value);
// (Without this a string literal would pick the bool overload.)
inline std::string json_text(const char* value) { return json_text(std::string_view(value)); }

// Reads a required string argument; the error names the command and the key.
Result<std::string> required_string(const Args& args, std::string_view command,
                                    std::string_view key);

}  // namespace zn
