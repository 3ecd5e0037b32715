// The storage layer: one scenario suite run against every driver, plus the time helpers and the
// event outbox.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app_test_support.hpp"
#include "postgres_test_support.hpp"
#include "store/database.hpp"
#include "store/event_outbox.hpp"
#include "store/generation_cache.hpp"
#include "store/migrations.hpp"
#include "store/time.hpp"

namespace zn::store {
namespace {

using zn::testing::TempDir;

// One storage backend that the scenario suite runs against. Its name becomes the suffix of each
// test's name through the instantiation's name generator.
struct Driver {
    std::string name;
    // Called once per test with that test's TempDir. The sqlite entry builds a file path inside
    // it, and the postgres entry ignores it and asks the shared cluster for a new database.
    std::function<std::string(const TempDir&)> address;  // of a new, empty database
};

class StoreScenario : public ::testing::TestWithParam<Driver> {
protected:
    TempDir dir;
    // Member initializers run in order: dir exists before the address is built, and the address
    // exists before a pool of 4 connections opens it.
    std::string address = GetParam().address(dir);
    std::unique_ptr<Database> db = open_database(address, 4);

    void create_items() {
        // name is UNIQUE, which the constraint tests rely on. score and note may be NULL.
        migrate(*db, {{"t/0001", "CREATE TABLE items (id {{ID}}, name TEXT NOT NULL UNIQUE, score REAL, note TEXT)"}});
    }
};

TEST_P(StoreScenario, MigrationsRunOnceInOrderAndAreRecorded) {
    const std::vector<Migration> ms = {
        {"t/0001", "CREATE TABLE a (id {{ID}}, v TEXT)"},
        {"t/0002", "ALTER TABLE a ADD COLUMN w INTEGER NOT NULL DEFAULT 7; INSERT INTO a (v) VALUES ('x')"},
    };
    // migrate returns the ids it applied, in list order.
    EXPECT_EQ(migrate(*db, ms), (std::vector<std::string>{"t/0001", "t/0002"}));
    // Applied ids are recorded in schema_migrations, so a second run skips both.
    EXPECT_TRUE(migrate(*db, ms).empty());  // a second start applies nothing
    auto c = db->acquire();
    const auto r = c->exec("SELECT v, w FROM a");
    ASSERT_EQ(r.rows.size(), 1u);  // the insert of 0002 ran exactly once
    EXPECT_EQ(r.first().integer("w"), 7);
    // schema_migrations holds one row for each applied migration, here 2.
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM schema_migrations").first().integer("n"), 2);
}

TEST_P(StoreScenario, FailingMigrationNamesItselfAndKeepsEarlierOnes) {
    const std::vector<Migration> ms = {
        {"t/0001", "CREATE TABLE a (id {{ID}})"},
        {"t/0002", "CREATE TABLE b (id {{ID}}); THIS IS NOT SQL"},
    };
    try {
        migrate(*db, ms);
        FAIL() << "a broken migration must throw";
    } catch (const Error& e) {
        // The error message must name the failing migration id.
        EXPECT_NE(std::string(e.what()).find("t/0002"), std::string::npos) << e.what();
    }
    auto c = db->acquire();
    // Only t/0001 is recorded.
    EXPECT_EQ(c->exec("SELECT id FROM schema_migrations").rows.size(), 1u);
    // The failed migration rolled back as a whole: its first statement left no table behind.
    EXPECT_THROW(c->exec("SELECT * FROM b"), Error);
    // A list that repeats the id x throws, even though each of its statements is valid SQL.
    EXPECT_THROW(migrate(*db, {{"x", "SELECT 1"}, {"x", "SELECT 1"}}), Error) << "duplicate ids";
}

TEST_P(StoreScenario, ValuesAndNumberedParametersRoundTrip) {
    create_items();
    auto c = db->acquire();
    // Numbers refer to positions in the argument list: $1 is nullptr (note), $2 the name and $3
    // the score. RETURNING id gives back the new key.
    const auto id = c->exec("INSERT INTO items (name, score, note) VALUES ($2, $3, $1) RETURNING id", nullptr,
                            "ñandú ✓", 2.5)
                        .first()
                        .integer("id");
    EXPECT_GT(id, 0);
    // $1 used twice and after $2.
    const auto r = c->exec("SELECT * FROM items WHERE name = $2 AND (id = $1 OR id = $1 + 0)", id, "ñandú ✓");
    ASSERT_EQ(r.rows.size(), 1u);
    const Row& row = r.first();
    EXPECT_EQ(row.text("name"), "ñandú ✓");
    EXPECT_DOUBLE_EQ(row.real("score"), 2.5);
    EXPECT_TRUE(row.is_null("note"));
    // A NULL column reads as nullopt through opt_text.
    EXPECT_EQ(row.opt_text("note"), std::nullopt);
    // Reading a column the row lacks throws; it does not return an empty value.
    EXPECT_THROW(row.text("missing"), Error);
    // $2 is referenced but only one value is bound.
    EXPECT_THROW(c->exec("SELECT $2", 1), Error) << "a parameter without value";
    EXPECT_THROW(c->exec("SELECT ?", 1), Error) << "only $N parameters";
}

TEST_P(StoreScenario, ConstraintViolationsAreMarked) {
    create_items();
    auto c = db->acquire();
    c->exec("INSERT INTO items (name) VALUES ($1)", "a");
    try {
        c->exec("INSERT INTO items (name) VALUES ($1)", "a");
        FAIL();
    } catch (const Error& e) {
        // Inserting the same UNIQUE name twice throws an Error whose constraint() is true. An
        // unknown table gives false, so callers can tell a refused write from a broken query.
        EXPECT_TRUE(e.constraint());
    }
    try {
        c->exec("SELECT * FROM nowhere");
        FAIL();
    } catch (const Error& e) {
        EXPECT_FALSE(e.constraint());
    }
}

TEST_P(StoreScenario, ForeignKeysAreEnforced) {
    migrate(*db, {{"t/0001", "CREATE TABLE p (id {{ID}}); CREATE TABLE k (id {{ID}}, p BIGINT NOT NULL REFERENCES p (id))"}});
    auto c = db->acquire();
    // No row with id 42 exists in p, so the REFERENCES check refuses the insert. On SQLite this
    // needs foreign_keys on, which SqliteDriver checks.
    EXPECT_THROW(c->exec("INSERT INTO k (p) VALUES (42)"), Error);
}

TEST_P(StoreScenario, TransactionsCommitOrRollBackAsAWhole) {
    create_items();
    // The throwing transaction undoes its insert, and the original exception type reaches the
    // caller.
    EXPECT_THROW(with_write(*db,
                            [](Connection& c) {
                                c.exec("INSERT INTO items (name) VALUES ('kept?')");
                                throw std::runtime_error("boom");
                            }),
                 std::runtime_error);
    with_write(*db, [](Connection& c) { c.exec("INSERT INTO items (name) VALUES ('kept')"); });
    // Another connection of the pool sees exactly the committed row.
    auto c1 = db->acquire();
    auto c2 = db->acquire();
    EXPECT_EQ(c2->exec("SELECT name FROM items").first().text("name"), "kept");
    // The count is 1 because the insert of 'kept?' was rolled back.
    EXPECT_EQ(c2->exec("SELECT COUNT(*) AS n FROM items").first().integer("n"), 1);
}

TEST_P(StoreScenario, ConcurrentWritersAllSucceed) {
    create_items();
    std::vector<std::thread> threads;
    // 4 threads each make 25 inserts with names of the form t-i, all distinct, so the 100 rows
    // never clash on UNIQUE.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                with_write(*db, [&](Connection& c) {
                    c.exec("INSERT INTO items (name) VALUES ($1)", std::to_string(t) + "-" + std::to_string(i));
                });
        });
    for (auto& th : threads) th.join();
    auto c = db->acquire();
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM items").first().integer("n"), 100);
}

// A write transaction holds the write lock from its start: a read-then-write sequence of several
// threads never loses an update (as with SQLite's BEGIN IMMEDIATE, also across processes).
TEST_P(StoreScenario, ReadThenWriteTransactionsDoNotInterleave) {
    migrate(*db, {{"t/0001", "CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter (n) VALUES (0)"}});
    // A second Database on the same address acts as another process, with 2 connections of its
    // own.
    auto other = open_database(address, 2);  // another process
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Odd-numbered threads write through other and even-numbered ones through db.
            Database& target = t % 2 ? *other : *db;
            for (int i = 0; i < 20; ++i)
                with_write(target, [](Connection& c) {
                    // If two transactions read the same n, one increment is lost. 4 threads × 20
                    // updates reach 80 only when each transaction holds the write lock from its
                    // first read.
                    const auto n = c.exec("SELECT n FROM counter").first().integer("n");
                    c.exec("UPDATE counter SET n = $1", n + 1);
                });
        });
    for (auto& th : threads) th.join();
    auto c = db->acquire();
    EXPECT_EQ(c->exec("SELECT n FROM counter").first().integer("n"), 80);
}

// A statement refused inside a transaction (a constraint) leaves the transaction usable: the
// caller may look at why and go on, and what it did before stays.
TEST_P(StoreScenario, RefusedStatementKeepsTheTransaction) {
    create_items();
    with_write(*db, [](Connection& c) {
        c.exec("INSERT INTO items (name) VALUES ('a')");
        // The duplicate 'a' is refused, the first 'a' stays visible, and the same transaction goes
        // on to insert 'b'.
        EXPECT_THROW(c.exec("INSERT INTO items (name) VALUES ('a')"), Error);
        EXPECT_EQ(c.exec("SELECT COUNT(*) AS n FROM items").first().integer("n"), 1);
        c.exec("INSERT INTO items (name) VALUES ('b')");
    });
    auto c = db->acquire();
    // Both 'a' and 'b' were committed.
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM items").first().integer("n"), 2);
}

// SQL written once for both dialects: comparisons read as 0/1, sums of integers as integers,
// parameters whose context gives no type (or the wrong one) take their value's type.
TEST_P(StoreScenario, PortableExpressionsReadTheSameOnEveryDriver) {
    create_items();
    auto c = db->acquire();
    c->exec("INSERT INTO items (name, score) VALUES ('a', 1.5), ('b', 2)");
    const auto r = c->exec("SELECT (score > 1.6) AS big, name FROM items ORDER BY name");
    // Rows come ordered by name: 'a' with score 1.5 gives 0 and 'b' with score 2 gives 1.
    EXPECT_EQ(r.rows[0].integer("big"), 0);
    EXPECT_EQ(r.rows[1].integer("big"), 1);
    // The ids 1 and 2 sum to 3, read as the text "3" with no decimal part.
    EXPECT_EQ(c->exec("SELECT SUM(id) AS s FROM items").first().text("s"), "3");
    // With nullptr the IS NULL test holds, so both rows count. With "a" only the matching row
    // counts.
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM items WHERE $1 IS NULL OR name = $1", nullptr).first().integer("n"), 2);
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM items WHERE $1 IS NULL OR name = $1", "a").first().integer("n"), 1);
    // $2 is an int64 whose CASE context fixes no type. It lands in the REAL score column and reads
    // back as the integer 7.
    c->exec("UPDATE items SET score = CASE WHEN name = $1 THEN $2 ELSE NULL END", "a", std::int64_t{7});
    EXPECT_EQ(c->exec("SELECT score FROM items WHERE name = 'a'").first().integer("score"), 7);
    // INTEGER columns hold 64-bit values (times in milliseconds) on every driver.
    migrate(*db, {{"t/0002", "CREATE TABLE times (at INTEGER NOT NULL)"}});
    // The value is larger than a 32-bit integer can hold.
    c->exec("INSERT INTO times (at) VALUES ($1)", std::int64_t{1'700'000'000'123});
    EXPECT_EQ(c->exec("SELECT at FROM times").first().integer("at"), 1'700'000'000'123);
}

TEST_P(StoreScenario, EveryFeatureMigrationApplies) {
    // Every feature migration must apply to a fresh database of each driver.
    const auto applied = migrate(*db, features::all_migrations());
    EXPECT_EQ(applied.size(), features::all_migrations().size());
}

TEST_P(StoreScenario, OutboxDeliversInOrderOnce) {
    migrate(*db, features::all_migrations());
    auto c = db->acquire();
    // One event goes to user 7 and one to the audience "staff". pending_events returns them in the
    // order they were enqueued.
    enqueue_user_event(*c, 7, "first", "[1]");
    enqueue_audience_event(*c, "staff", "second", "[2]");
    auto pending = pending_events(*c, 10);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].event, "first");
    EXPECT_EQ(pending[0].user_id, 7);
    EXPECT_EQ(pending[1].audience, "staff");
    // An audience event carries no user_id.
    EXPECT_FALSE(pending[1].user_id);
    mark_delivered(*c, pending[0].id);
    pending = pending_events(*c, 10);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].event, "second");
    // The cutoff lies just past now, so the delivered first event is pruned. The undelivered
    // second stays, leaving one row.
    prune_delivered(*c, now_ms() + 1);
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM event_outbox").first().integer("n"), 1);
}

TEST_P(StoreScenario, ChangeGenerationMovesWithEveryCommitHereOrElsewhere) {
    create_items();
    const auto g0 = db->change_generation();
    // A read through with_connection and one through with_read both leave the generation
    // unchanged.
    with_connection(*db, [](Connection& c) { return c.exec("SELECT * FROM items"); });
    with_read(*db, [](Connection& c) { c.exec("SELECT COUNT(*) FROM items"); });
    EXPECT_EQ(db->change_generation(), g0) << "reads change nothing";

    with_connection(*db, [](Connection& c) { return c.exec("INSERT INTO items (name) VALUES ('a')"); });
    const auto g1 = db->change_generation();
    EXPECT_NE(g1, g0) << "a write of this process";

    with_write(*db, [](Connection& c) { c.exec("UPDATE items SET note = 'x'"); });
    const auto g2 = db->change_generation();
    EXPECT_NE(g2, g1) << "a committed transaction";

    // Another process: a connection outside this pool.
    auto other = open_database(address, 1);
    with_connection(*other, [](Connection& c) { return c.exec("INSERT INTO items (name) VALUES ('b')"); });
    const auto g3 = db->change_generation();
    EXPECT_NE(g3, g2) << "a write of another process";
    // Reading again with no new write returns the same generation.
    EXPECT_EQ(db->change_generation(), g3);
}

// Each StoreScenario test runs once per driver and is named after Driver::name.
INSTANTIATE_TEST_SUITE_P(
    Drivers, StoreScenario,
    ::testing::Values(Driver{"sqlite", [](const TempDir& d) { return "sqlite:" + d.file("s.db"); }},
                      Driver{"postgres",
                             [](const TempDir&) { return zn::testing::PostgresCluster::instance().create_database(); }}),
    [](const auto& info) { return info.param.name; });

TEST(SqliteDriver, UsesWriteAheadLogAndRejectsBadAddresses) {
    TempDir dir;
    // A bare path with no "sqlite:" prefix opens a SQLite file.
    auto db = open_database(dir.file("w.db"), 2);
    auto c = db->acquire();
    EXPECT_EQ(c->exec("PRAGMA journal_mode").first().text("journal_mode"), "wal");
    EXPECT_EQ(c->exec("PRAGMA foreign_keys").first().integer("foreign_keys"), 1);
    EXPECT_THROW(open_database("sqlite:" + dir.file("no/such/folder/x.db"), 1), Error);
    EXPECT_THROW(open_database("", 1), Error);
    EXPECT_THROW(open_database("postgres://localhost/db", 1), Error);
}

TEST(GenerationCacheTest, ServesOnlyTheGenerationItWasLoadedIn) {
    // The cache holds at most 2 entries.
    GenerationCache<std::string> cache(2);
    EXPECT_FALSE(cache.get(1, 5));
    cache.put(1, 5, "a");
    EXPECT_EQ(cache.get(1, 5), "a");
    // An entry is served only for the generation it was put with, so a lookup at generation 6
    // misses the entry put at 5.
    EXPECT_FALSE(cache.get(1, 6)) << "the database moved on";
    cache.put(1, 6, "b");
    EXPECT_EQ(cache.get(1, 6), "b");
    cache.put(2, 6, "c");
    // A third key goes over the bound of 2 and clears the cache. Key 1's entry is gone while the
    // newest entry stays.
    cache.put(3, 6, "d");  // over the bound: starts afresh, never grows without end
    EXPECT_EQ(cache.get(3, 6), "d");
    EXPECT_FALSE(cache.get(1, 6));
}

TEST(Ddl, IdMacroFollowsTheDialect) {
    // {{ID}} becomes each dialect's auto-increment primary key, and the rest of the text is kept
    // as is.
    EXPECT_EQ(translate_ddl("a {{ID}}, b", "sqlite"), "a INTEGER PRIMARY KEY AUTOINCREMENT, b");
    EXPECT_EQ(translate_ddl("a {{ID}}, b", "postgres"), "a BIGSERIAL PRIMARY KEY, b");
}

TEST(Time, Iso8601FormatsAndParses) {
    // iso8601 prints milliseconds and a trailing Z even for zero.
    EXPECT_EQ(iso8601(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(iso8601(1'700'000'000'123), "2023-11-14T22:13:20.123Z");
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // Accepted forms: an optional fraction (.1 is 100 ms), a space in place of T, no zone read as
    // UTC, and offsets with or without a colon converted to UTC. Refused: 2023-02-29 (not a leap
    // year), hour 24, a date alone, a dot without digits, trailing text and empty input.
    const Case cases[] = {
        {"2023-11-14T22:13:20.123Z", 1'700'000'000'123},
        {"2023-11-14T22:13:20Z", 1'700'000'000'000},
        {"2023-11-14T22:13:20", 1'700'000'000'000},
        {"2023-11-14 22:13:20.1Z", 1'700'000'000'100},
        {"2023-11-15T00:13:20+02:00", 1'700'000'000'000},
        {"2023-11-14T20:13:20-0200", 1'700'000'000'000},
        {"2024-02-29T00:00:00Z", 1'709'164'800'000},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14", std::nullopt},
        {"2023-11-14T22:13:20.Z", std::nullopt},
        {"2023-11-14T22:13:20Zjunk", std::nullopt},
        {"", std::nullopt},
        {"not a date at all!!", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_iso8601(c.text), c.ms) << c.text;
    const auto now = now_ms();
    // Formatting the current time and parsing it back must give the same millisecond value.
    EXPECT_EQ(parse_iso8601(iso8601(now)), now);
}

}  // namespace
}  // namespace zn::store
