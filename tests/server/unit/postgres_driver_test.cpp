// What only the PostgreSQL driver does: SQLite's column types in migrations, values read from the
// text format, and a connection lost under a request (Unavailable, then a fresh connection).
// The behaviour both drivers share is the scenario suite of store_test.cpp.
#include <gtest/gtest.h>

#include "postgres_test_support.hpp"
#include "store/database.hpp"
#include "store/postgres/pg_text.hpp"

namespace zn::store::postgres {
namespace {

// Only whole words INTEGER, REAL and BLOB in column types are rewritten, without regard to case.
// Text inside single-quoted strings (including doubled quotes), double-quoted names, "--" comments
// and longer words such as INTEGERS or integer_count stays as it is.
TEST(PostgresText, MigrationTypesKeepSqliteWidths) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"a INTEGER NOT NULL, b real, c Blob", "a BIGINT NOT NULL, b DOUBLE PRECISION, c BYTEA"},
        {"note TEXT DEFAULT 'INTEGER', \"REAL\" TEXT", "note TEXT DEFAULT 'INTEGER', \"REAL\" TEXT"},
        {"x INTEGERS, integer_count BIGINT -- INTEGER\n, y INTEGER", "x INTEGERS, integer_count BIGINT -- INTEGER\n, y BIGINT"},
        {"d TEXT DEFAULT 'it''s INTEGER'", "d TEXT DEFAULT 'it''s INTEGER'"},
    };
    for (const auto& c : cases) EXPECT_EQ(translate_types(c.in), c.out) << c.in;
}

TEST(PostgresText, StatementsSayTheSameInPostgresWords) {
    struct Case {
        std::string_view in, out;
    };
    // CAST(x AS BLOB) becomes convert_to(x, 'UTF8') even around nested parentheses and a quoted
    // "AS BLOB". CAST AS INTEGER widens to BIGINT, while string literals and words merely
    // containing "cast" are left alone.
    const Case cases[] = {
        {"SELECT LENGTH(CAST(content AS BLOB)) + LENGTH(CAST(extra AS BLOB)) AS size FROM m",
         "SELECT LENGTH(convert_to(content, 'UTF8')) + LENGTH(convert_to(extra, 'UTF8')) AS size FROM m"},
        {"SELECT CAST(COALESCE(a, 'x AS BLOB') AS blob)", "SELECT convert_to(COALESCE(a, 'x AS BLOB'), 'UTF8')"},
        {"SELECT CAST(n AS INTEGER), CAST(s AS TEXT) FROM t", "SELECT CAST(n AS BIGINT), CAST(s AS TEXT) FROM t"},
        {"SELECT 'CAST(a AS BLOB)'", "SELECT 'CAST(a AS BLOB)'"},
        {"SELECT broadcast(x) FROM t", "SELECT broadcast(x) FROM t"},
    };
    for (const auto& c : cases) EXPECT_EQ(translate_query(c.in), c.out) << c.in;
}

TEST(PostgresText, ValuesReadAsTheSqliteDriverReadsThem) {
    // Booleans read as 1 and 0. A value past 2^53, which a double can't hold exactly, checks that
    // integers are not read through floating point. Type 1700 gives an integer for integral text
    // and a double for "2.5", and an unrecognised type returns its text.
    EXPECT_EQ(parse_value(16, "t"), Value{std::int64_t{1}});
    EXPECT_EQ(parse_value(16, "f"), Value{std::int64_t{0}});
    EXPECT_EQ(parse_value(20, "-9007199254740993"), Value{std::int64_t{-9007199254740993}});
    EXPECT_EQ(parse_value(23, "42"), Value{std::int64_t{42}});
    EXPECT_EQ(parse_value(1700, "1700000000123"), Value{std::int64_t{1'700'000'000'123}});
    EXPECT_EQ(parse_value(1700, "2.5"), Value{2.5});
    EXPECT_EQ(parse_value(701, "0.125"), Value{0.125});
    EXPECT_EQ(parse_value(25, "ñandú"), Value{std::string("ñandú")});
    EXPECT_EQ(parse_value(3802, "{\"a\":1}"), Value{std::string("{\"a\":1}")}) << "other types as text";
}

TEST(PostgresText, WritingStatementsAreTold) {
    // Leading spaces, parentheses and lowercase don't hide the verb, and a WITH whose subquery
    // deletes rows counts as writing.
    EXPECT_FALSE(may_write("SELECT 1"));
    EXPECT_FALSE(may_write("  (select 1) UNION (select 2)"));
    EXPECT_TRUE(may_write("INSERT INTO a VALUES (1)"));
    EXPECT_TRUE(may_write("WITH x AS (DELETE FROM a RETURNING id) SELECT * FROM x"));
    EXPECT_TRUE(may_write("update a set b = 1"));
}

TEST(PostgresDriver, LostConnectionIsUnavailableThenThePoolReconnects) {
    auto& cluster = zn::testing::PostgresCluster::instance();
    auto db = open_database(cluster.create_database(), 2);
    auto admin = connect(cluster.url());
    {
        auto c = db->acquire();
        // The admin connection ends this leased session from outside, so the next statement on the
        // lease finds a dead socket.
        const auto pid = c->exec("SELECT pg_backend_pid() AS pid").first().integer("pid");
        admin->exec("SELECT pg_terminate_backend($1::int)", pid);
        try {
            c->exec("SELECT 1 AS one");
            FAIL() << "a killed session must not answer";
        } catch (const Unavailable& e) {
            EXPECT_NE(std::string(e.what()).find("database unavailable"), std::string::npos) << e.what();
        }
        // Losing the session marks the database unavailable until a statement succeeds again.
        EXPECT_FALSE(db->available());
    }
    // The dead session was dropped: the next lease is a new session.
    EXPECT_EQ(with_connection(*db, [](Connection& c) { return c.exec("SELECT 1 AS one"); }).first().integer("one"), 1);
    EXPECT_TRUE(db->available());

    // A session killed while it sat in the pool is noticed on lease and replaced.
    const auto pid = with_connection(*db, [](Connection& c) { return c.exec("SELECT pg_backend_pid() AS pid"); })
                         .first()
                         .integer("pid");
    admin->exec("SELECT pg_terminate_backend($1::int)", pid);
    admin->exec("SELECT pg_sleep(0.2)");  // the server closes the socket after the message
    const auto again = with_connection(*db, [](Connection& c) { return c.exec("SELECT pg_backend_pid() AS pid"); });
    // A different backend id shows the dead pooled session was replaced rather than reused.
    EXPECT_NE(again.first().integer("pid"), pid);
}

TEST(PostgresDriver, AnAddressNobodyAnswersIsUnavailable) {
    // Nothing listens on a freshly freed port, so opening fails at once with Unavailable.
    const auto port = zn::testing::free_tcp_port();
    EXPECT_THROW(open_database("postgresql://zn@127.0.0.1:" + std::to_string(port) + "/x", 1), Unavailable);
}

}  // namespace
}  // namespace zn::store::postgres
