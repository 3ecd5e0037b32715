// zephyrnest-server admin ...: operator commands against a data folder (see admin/commands.hpp).
#include <boost/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "admin/commands.hpp"
#include "config/config.hpp"
#include "entry.hpp"
#include "http/response.hpp"
#include "serve/data_folder.hpp"

namespace zn {

int admin_main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // With no arguments the usage text goes to stderr and the exit code is 2; an explicit help
    // request prints it to stdout and exits with 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(admin::kAdminUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    admin::Invocation inv;
    try {
        inv = admin::parse_invocation(args);
        // parse_invocation accepts --data for every command but does not require it, so the check
        // is done here.
        if (!inv.options.contains("--data")) throw std::invalid_argument("--data DIR is required");
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "zephyrnest-server admin: %s\n%s", e.what(), admin::kAdminUsage);
        return 2;
    }
    const std::string data_dir = inv.options.at("--data");
    const std::string config_file = inv.options.contains("--config") ? inv.options.at("--config") : "";
    // These two options are removed so run_command sees only the command's own options.
    inv.options.erase("--data");
    inv.options.erase("--config");
    try {
        const auto cfg = config::Config::load(config_file, config::process_environment());
        serve::prepare_data_dir(data_dir);
        auto db = serve::open_and_migrate(cfg, data_dir, 1);
        const features::Services services{cfg, *db, nullptr, nullptr, nullptr, features::hash_cost_from(cfg), {}};
        const auto result = admin::run_command(services, inv);
        std::printf("%s\n", boost::json::serialize(result).c_str());
        return 0;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "zephyrnest-server admin: %s\n%s", e.what(), admin::kAdminUsage);
        return 2;
    } catch (const http::Error& e) {
        std::fprintf(stderr, "zephyrnest-server admin: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephyrnest-server admin: %s\n", e.what());
        return 1;
    }
}

}  // namespace zn
