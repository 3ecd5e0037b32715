/*
 * Prepares the on-disk layout a server needs before it starts. It creates the data folder and its
 * uploads subfolder, and a tmp spool folder cleared of leftover .part files. It also builds the
 * database URL, which defaults to an SQLite file in the data folder, then opens the database and
 * applies every pending migration.
 */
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
        // Only a folder created here is limited to its owner. An existing folder keeps its
        // permissions, and a failure to change them is ignored.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // Also throws when the path exists but is a file.
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("the data folder " + dir + " is not a folder");
    fs::create_directories(fs::path(dir) / "uploads", ec);
    if (ec) throw std::runtime_error("cannot create " + (fs::path(dir) / "uploads").string() + ": " + ec.message());
}

fs::path prepare_spool_dir(const std::string& dir) {
    const fs::path spool = fs::path(dir) / "tmp";
    std::error_code ec;
    fs::create_directories(spool, ec);
    if (ec) throw std::runtime_error("cannot create " + spool.string() + ": " + ec.message());
    // Bodies of uploads cut short by a crash.
    for (const auto& entry : fs::directory_iterator(spool, ec))
        if (entry.path().extension() == ".part") fs::remove(entry.path(), ec);
    return spool;
}

std::string database_url(const config::Config& config, const std::string& data_dir) {
    std::string url = config.text("database.url");
    if (url.empty()) url = "sqlite:" + (fs::path(data_dir) / "zephyrnest.db").string();
    // The synchronous setting is appended only to an SQLite URL that has no query yet:
    // "sqlite:/d/zephyrnest.db" becomes "sqlite:/d/zephyrnest.db?synchronous=V", where V is the
    // configured value.
    if (url.starts_with("sqlite:") && url.find('?') == std::string::npos)
        url += "?synchronous=" + config.text("database.sqlite_synchronous");
    return url;
}

std::unique_ptr<store::Database> open_and_migrate(const config::Config& config, const std::string& data_dir,
                                                  int pool_size) {
    auto db = store::open_database(database_url(config, data_dir), pool_size);
    // The id of each migration applied in this run is logged. Migrations already applied produce
    // no line.
    for (const auto& id : store::migrate(*db, features::all_migrations())) log::debug("store", "migration applied: " + id);
    return db;
}

}  // namespace zn::serve
