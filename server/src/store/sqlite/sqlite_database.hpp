#pragma once
// SQLite driver: a bounded pool of connections to one file, WAL journal, foreign keys on,
// a busy timeout so that concurrent writers (other threads, the admin command) wait instead of failing.
// synchronous=FULL unless the path ends in "?synchronous=normal" (or full, extra): with FULL a
// committed transaction is on disk when the commit returns, so it survives a power loss.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace zn::store::sqlite {

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(std::string path, int pool_size);
    ~SqliteDatabase() override;

    Lease acquire() override;
    std::string_view dialect() const override { return "sqlite"; }

protected:
    void release(Connection* c) override;

private:
    std::string path_;
    std::string synchronous_ = "FULL";
    int max_;
    int created_ = 0;
    std::vector<Connection*> idle_;
    std::mutex mu_;
    std::condition_variable cv_;
};

// One connection, usable without the pool (tests, tools).
std::unique_ptr<Connection> connect(const std::string& path);

}  // namespace zn::store::sqlite
