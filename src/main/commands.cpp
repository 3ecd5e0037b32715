#include "main/commands.hpp"

#include <boost/json.hpp>
#include <exception>

namespace zn {
namespace {

// Names of the web-view shell's own facilities ("plugin:fs|read_file"). Those the host offers
// are registered like any command; every other one is refused.
constexpr std::string_view kFacilityPrefix = "plugin:";

CommandResult run_guarded(const std::string& name, const CommandHandler& handler, const Args& args) {
    try {
        return handler(args);
    } catch (const std::exception& e) {
        return Error{"command " + name + " failed: " + e.what()};
    } catch (...) {
        return Error{"command " + name + " failed"};
    }
}

}  // namespace

void CommandRegistry::add(std::string_view name, RunOn where, CommandHandler handler) {
    commands_.insert_or_assign(std::string(name), Command{where, std::move(handler)});
}

std::vector<std::string_view> CommandRegistry::names() const {
    std::vector<std::string_view> out;
    out.reserve(commands_.size());
    for (const auto& [name, command] : commands_) out.push_back(name);
    return out;
}

void CommandRegistry::dispatch(std::string_view name, const Args& args, Reply reply) const {
    const auto it = commands_.find(name);
    if (it == commands_.end()) {
        if (name.starts_with(kFacilityPrefix))
            reply(Error{"command " + std::string(name) + " is not allowed"});
        else
            reply(Error{"unknown command " + std::string(name)});
        return;
    }
    const std::string& key = it->first;
    const Command& command = it->second;
    if (command.where == RunOn::caller) {
        reply(run_guarded(key, command.handler, args));
        return;
    }
    Executor& executor = command.where == RunOn::worker ? workers_ : blocking_;
    executor.post([key, handler = command.handler, args, reply = std::move(reply)] {
        reply(run_guarded(key, handler, args));
    });
}

void CommandRegistry::dispatch_message(std::string_view message, Reply reply) const {
    boost::system::error_code ec;
    const boost::json::value parsed = boost::json::parse(message, ec);
    const auto* call = parsed.if_object();
    const auto* name = call ? call->if_contains("cmd") : nullptr;
    if (ec || !name || !name->is_string()) {
        reply(Error{"malformed bridge message"});
        return;
    }
    const auto* args = call->if_contains("args");
    if (args && !args->is_object() && !args->is_null()) {
        reply(Error{"arguments of " + std::string(name->as_string()) + " must be an object"});
        return;
    }
    static const Args kNoArgs;
    dispatch(name->as_string(), args && args->is_object() ? args->as_object() : kNoArgs,
             std::move(reply));
}

std::string json_null() { return "null"; }

std::string json_text(bool value) { return value ? "true" : "false"; }

std::string json_text(std::string_view value) {
    return boost::json::serialize(boost::json::value(boost::json::string(value)));
}

Result<std::string> required_string(const Args& args, std::string_view command,
                                    std::string_view key) {
    const auto* value = args.if_contains(key);
    if (!value) return Error{"invalid args `" + std::string(key) + "` for command `" +
                             std::string(command) + "`: command " + std::string(command) +
                             " missing required key " + std::string(key)};
    if (!value->is_string())
        return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                     "`: expected a string"};
    return std::string(value->as_string());
}

}  // namespace zn
