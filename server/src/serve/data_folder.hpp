#pragma once
// The data folder shared by the server and the operator commands: database, uploads, the token
// signing key and the development outbox.
#include <filesystem>
#include <memory>
#include <string>

#include "config/config.hpp"
#include "store/database.hpp"

namespace zn::serve {

// Creates the folder (permissions 0700) and its uploads/ subfolder when missing; throws on failure.
void prepare_data_dir(const std::string& dir);

// DATA/tmp, where upload bodies are written as they arrive; emptied of leftovers.
std::filesystem::path prepare_spool_dir(const std::string& data_dir);

// The database address: the database.url setting, else the SQLite file inside the data folder;
// SQLite addresses carry the database.sqlite_synchronous setting.
std::string database_url(const config::Config& config, const std::string& data_dir);

// Opens the database and applies the pending migrations of every feature.
std::unique_ptr<store::Database> open_and_migrate(const config::Config& config, const std::string& data_dir,
                                                  int pool_size);

}  // namespace zn::serve
