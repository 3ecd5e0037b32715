#pragma once
// Helpers of the server application unit tests: a fresh temporary folder and a migrated database.
#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

#include "features/features.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::testing {

// A new empty folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zn-unit-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

// A SQLite database in `dir` with every feature's migrations applied.
inline std::unique_ptr<store::Database> migrated_database(const TempDir& dir, int pool = 4) {
    auto db = store::open_database("sqlite:" + dir.file("test.db"), pool);
    store::migrate(*db, features::all_migrations());
    return db;
}

}  // namespace zn::testing
