// The store's change count, which readers take without the lock to tell
// whether any row changed since they last looked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store/sqlite_store.h"

// Writes to an in-memory table by one route after another and compares the store's change count
// with the value read just before. Each step saves the new count as the baseline for the next, so
// the blocks must keep their order. The inner scopes matter because the count is expected to move
// only once the transaction or lock object is gone.
TEST(SqliteStoreChanges, CountedOnEveryWritePathWhenTheLockIsReleased) {
  SqliteStore store;
  store.ExecuteBatch("CREATE TABLE t(a INTEGER)");
  std::int64_t count = store.ChangeCount();

  store.Execute("INSERT INTO t VALUES (1)");
  EXPECT_GT(store.ChangeCount(), count) << "a statement";
  count = store.ChangeCount();
  EXPECT_EQ(store.QueryInt64("SELECT count(*) FROM t"), 1);
  EXPECT_EQ(store.ChangeCount(), count) << "reading";

  store.ExecuteBatch("INSERT INTO t VALUES (2);UPDATE t SET a = a + 1;");
  EXPECT_GT(store.ChangeCount(), count) << "a batch";
  count = store.ChangeCount();

  {
    SqliteStore::Transaction transaction(store);
    store.Execute("DELETE FROM t WHERE a = 2");
    EXPECT_EQ(store.ChangeCount(), count) << "not before the lock is released";
    transaction.Commit();
  }
  EXPECT_GT(store.ChangeCount(), count) << "a committed transaction";
  count = store.ChangeCount();

  {
    // Without a Commit, leaving the scope undoes the delete.
    SqliteStore::Transaction transaction(store);
    store.Execute("DELETE FROM t");
  }
  EXPECT_GT(store.ChangeCount(), count) << "a change rolled back still counts: never too few";
  count = store.ChangeCount();

  {
    const auto lock = store.Acquire();
    // Bypasses the store's own methods, so the rise seen after the scope must come from releasing
    // the lock.
    sqlite3_exec(store.Handle(), "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr);
    EXPECT_EQ(store.ChangeCount(), count);
  }
  EXPECT_GT(store.ChangeCount(), count) << "the raw connection under the lock";
  count = store.ChangeCount();

  store.DropTable("t");
  EXPECT_GT(store.ChangeCount(), count) << "a dropped table";
}
