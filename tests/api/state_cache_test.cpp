// The state document is reused only while the database is unchanged.
#include "api/state_cache.h"

#include <sqlite3.h>

#include "api_fixture.h"

using apitest::ApiFixture;
using apitest::Json;

namespace {
int PartsIn(const std::string& state) {
    return static_cast<int>(Json::parse(state)["parts"].size());
}

void Exec(sqlite3* db, const char* sql) {
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
}

}  // namespace

TEST_F(ApiFixture, StateDocumentFollowsEveryChange) {
    EXPECT_EQ(PartsIn(api::CachedStateJson(*db_)), 0);
    EXPECT_EQ(api::CachedStateJson(*db_), api::CachedStateJson(*db_));

    // A write on the engine's own connection.
    Exec(db_->Handle(),
         "INSERT INTO parts (sku, part_name, category, created_at) VALUES "
         "('A-1', 'Filter', 'Filters', '2025-03-14 10:00:00');");
    EXPECT_EQ(PartsIn(api::CachedStateJson(*db_)), 1);

    // A commit by another connection (a restore, a maintenance tool).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db_->DatabasePath.c_str(), &other), SQLITE_OK);
    Exec(other,
         "INSERT INTO parts (sku, part_name, category, created_at) VALUES "
         "('B-2', 'Pad', 'Brakes', '2025-03-14 10:00:00');");
    sqlite3_close(other);
    EXPECT_EQ(PartsIn(api::CachedStateJson(*db_)), 2);

    // Another store at the same place in memory never gets this one's answer.
    std::string path = db_->DatabasePath;
    db_.reset();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    db_ = std::make_unique<TGarageDB>(path);
    EXPECT_EQ(PartsIn(api::CachedStateJson(*db_)), 0);
}
