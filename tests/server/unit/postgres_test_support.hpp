#pragma once
// A PostgreSQL cluster for the storage tests: the one named by ZN_TEST_POSTGRES_URL (the test
// command starts one for its whole run), else one started here, on loopback in a temporary folder
// as the postgres user, for this test process, and stopped when it exits.
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/postgres/postgres_database.hpp"

namespace zn::testing {

inline int free_tcp_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class PostgresCluster {
public:
    static PostgresCluster& instance() {
        static PostgresCluster cluster;
        return cluster;
    }
    const std::string& url() const { return url_; }

    // A new empty database; its address.
    std::string create_database() {
        static std::atomic<int> n{0};
        const std::string name = "zn_unit_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        auto c = store::postgres::connect(url_);
        c->exec("DROP DATABASE IF EXISTS " + name);
        c->exec("CREATE DATABASE " + name);
        return url_.substr(0, url_.rfind('/') + 1) + name;
    }

    // Runs a shell command as the cluster's owner; false when it failed.
    bool as_owner(const std::string& command) const {
        const std::string line = (::geteuid() == 0 ? "runuser -u postgres -- " : "") + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

private:
    PostgresCluster() {
        if (const char* url = std::getenv("ZN_TEST_POSTGRES_URL"); url && *url) {
            url_ = url;
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "zn-unit-pg-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        if (::geteuid() == 0)
            if (const passwd* pw = ::getpwnam("postgres")) (void)::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid);
        const int port = free_tcp_port();
        const std::string bin = "/usr/lib/postgresql/15/bin/";
        if (!as_owner(bin + "initdb -D " + dir_ + "/data -U zn -A trust -E UTF8 --locale=C.UTF-8 --no-sync") ||
            !as_owner(bin + "pg_ctl -D " + dir_ + "/data -l " + dir_ + "/log -w -o \"-p " + std::to_string(port) +
                      " -k " + dir_ + " -c listen_addresses=127.0.0.1 -c fsync=off\" start"))
            throw std::runtime_error("cannot start PostgreSQL in " + dir_);
        url_ = "postgresql://zn@127.0.0.1:" + std::to_string(port) + "/postgres";
    }
    ~PostgresCluster() {
        if (dir_.empty()) return;
        as_owner("/usr/lib/postgresql/15/bin/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string url_;
    std::string dir_;
};

}  // namespace zn::testing
