#pragma once
// Fixture of the social feature tests: a migrated database with a few users, and the realtime
// events the features left in the outbox.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "config/config.hpp"
#include "features/services.hpp"
#include "features/users/users.hpp"
#include "http/response.hpp"
#include "store/event_outbox.hpp"

namespace zn::testing {

class SocialTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<store::Database> db = migrated_database(dir);
    config::Config cfg;
    features::Services services{cfg, *db, nullptr, nullptr, nullptr, {1, 8u << 10}, {}};

    std::int64_t add_user(const std::string& name) {
        return store::with_write(*db, [&](store::Connection& c) {
            return features::users::create_user(c, {name + "@example.com", name, "hash"});
        });
    }

    // Runs fn with a connection inside a write transaction.
    template <class Fn>
    auto write(Fn&& fn) {
        return store::with_write(*db, std::forward<Fn>(fn));
    }

    struct Event {
        std::int64_t user_id;
        std::string name;
        boost::json::value payload;  // the first argument
    };
    // Events queued for users since the last call (the outbox keeps them; this marks them seen).
    std::vector<Event> take_events() {
        return write([&](store::Connection& c) {
            std::vector<Event> out;
            for (const auto& e : store::pending_events(c, 1000)) {
                store::mark_delivered(c, e.id);
                const auto args = boost::json::parse(e.args_json).as_array();
                out.push_back({e.user_id.value_or(0), e.event, args.empty() ? nullptr : args[0]});
            }
            return out;
        });
    }

    // The http::Error that fn throws (fails the test when it throws none).
    template <class Fn>
    http::Error error_of(Fn&& fn) {
        try {
            fn();
        } catch (const http::Error& e) {
            return e;
        }
        ADD_FAILURE() << "expected an error";
        return http::Error(0, "");
    }
};

}  // namespace zn::testing
