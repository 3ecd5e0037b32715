#include "serve/data_folder.hpp"

#include <filesystem>
#include <system_error>

#include "config/log.hpp"
#include "features/features.hpp"
#include "store/migrations.hpp"

namespace zn::serve {
namespace fs = std::filesystem;

void prepare_data_dir(const std::string& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) throw std::runtime_error("cannot create the data folder " + dir + ": " + ec.message());
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("the data folder " + dir + " is not a folder");
    fs::create_directories(fs::path(dir) / "uploads", ec);
    if (ec) throw std::runtime_error("cannot create " + (fs::path(dir) / "uploads").string() + ": " + ec.message());
}

std::string database_url(const config::Config& config, const std::string& data_dir) {
    const std::string& url = config.text("database.url");
    if (!url.empty()) return url;
    return "sqlite:" + (fs::path(data_dir) / "zephyrnest.db").string();
}

std::unique_ptr<store::Database> open_and_migrate(const config::Config& config, const std::string& data_dir,
                                                  int pool_size) {
    auto db = store::open_database(database_url(config, data_dir), pool_size);
    for (const auto& id : store::migrate(*db, features::all_migrations())) log::debug("store", "migration applied: " + id);
    return db;
}

}  // namespace zn::serve
