// The snapshot file: what goes in, what comes back, and what a damaged file
// or a failed write does to the store and to the previous snapshot.
#include "core/snapshot.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/scramble_phrases.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/database_file.h"
#include "store/database_image_prefetch.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"
#include "support/temp_dir.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;

// One store with its registry and a few tables of every kind.
struct Store {
  // made: the tables are made as they are added (else only registered, as at the start).
  explicit Store(bool fill, bool made = true) : reg(state) {
    // The flag has to be set before the first AddTable: with true a table is made while it is
    // being added, with false it is only known to the registry until an import brings it or makes
    // it.
    reg.StoreOpened = made;
    for (LoadData ld : {ldLocalIni, ldTranslator, ldProducer, ldTemp}) EXPECT_EQ(reg.AddTable(ld), ld);
    if (!fill) return;
    Put(ldTranslator, {{1, 100}, {2, 300}});
    Put(ldProducer, {{5, 50}, {2000001, 900}});  // the second one is the customer's own
    Put(ldTemp, {{1, 1}});
    Put(ldLocalIni, {{1, 7}});
  }
  // Each pair is an ID and its lastmodifieddate. The rows go through the registry's MergeRows, not
  // plain SQL, so the registry's own figures such as RowCount can follow. The text stored in n is
  // "row" plus the ID, for example row77 for ID 77; a later test searches the raw image for
  // exactly that text.
  void Put(LoadData ld, const std::vector<std::pair<std::int64_t, std::int64_t>>& rows) {
    json::array arr;
    for (auto [id, stamp] : rows)
      arr.push_back(json::object{{"id", id}, {"data", json::object{{"n", "row" + std::to_string(id)}}},
                                 {"lastmodifieddate", stamp}});
    // MergeRows takes both of these as arguments; the tests do not look at them afterwards.
    std::int64_t highest = 0;
    TUpdateRecordArray actions;
    reg.GetObject(ld)->MergeRows(json::serialize(arr), highest, actions, TMergeMode::Update);
  }
  // Reads the IDs from the SQLite table itself, not from the registry, so it shows what is really
  // stored. The ORDER BY lets a test compare the result with a plain list. The table must exist,
  // which is not yet so in a store built with made = false before its import.
  std::vector<std::int64_t> Ids(LoadData ld) {
    std::vector<std::int64_t> ids;
    auto s = state.Server->Prepare("SELECT id FROM " + reg.GetObject(ld)->SqlName() + " ORDER BY id");
    while (s.Step()) ids.push_back(s.ColumnInt64(0));
    return ids;
  }
  // Covers the three tables for which a good snapshot brings rows. ldTemp is left out, since no
  // rows of it travel.
  bool Empty() { return Ids(ldTranslator).empty() && Ids(ldProducer).empty() && Ids(ldLocalIni).empty(); }

  // Must stand before reg: members are built in the order of declaration and reg is built from
  // state. On destruction reg goes first, while state still exists.
  tState state;
  TAllData reg;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which is why the damage test checks the size first.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// call reads the complete file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every test gets a fixture of its own, and with it its own directory, so no snapshot, fall-back
// or temporary file passes from one test to the next.
class Snapshot : public testing::Test {
 protected:
  std::string Path() const { return dir / kSnapshotName; }
  // Writes the filled store's snapshot.
  void WriteGood() {
    // The source store is gone when this returns, so a later import can draw on nothing but the
    // file. A failed ASSERT ends just this helper, not the test that called it.
    Store source(true);
    ASSERT_TRUE(WriteSnapshotFile(source.reg, Path()));
  }
  TempDir dir;
};

// The source holds producer rows 5 and 2000001, and just 5 may come back. The same goes for the
// stamps, which are checked through the registry of the importing store.
TEST_F(Snapshot, RoundTripKeepsSnapshotTablesWithoutOwnRows) {
  WriteGood();
  EXPECT_FALSE(fs::exists(Path() + kSnapshotFallbackSuffix));
  // The comparison is exact: with the mask over all permission bits, a single read bit for group
  // or others makes it fail.
  EXPECT_EQ(fs::status(Path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  Store target(false);
  ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(target.Ids(ldProducer), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(target.Ids(ldLocalIni), (std::vector<std::int64_t>{1}));
  EXPECT_TRUE(target.Ids(ldTemp).empty());  // not a snapshot table
  // The higher of the two stamps 100 and 300. The registry has to take it from the imported rows,
  // since this store never merged any itself.
  EXPECT_EQ(target.reg.GetObject(ldTranslator)->GetLastModifieddate(0), "300");
  // 50, not 900: the row with stamp 900 stayed behind. If its stamp came along, the store would
  // claim to be newer than the rows it holds.
  EXPECT_EQ(target.reg.GetObject(ldProducer)->GetLastModifieddate(0), "50");
  EXPECT_EQ(target.reg.GetObject(ldTranslator)->RowCount(), 2);
  // The wrong phrase reads nothing.
  Store other(false);
  EXPECT_FALSE(ImportSnapshotFile(other.reg, Path(), InitialDataPassPhrase()));
  // A missing file is an ordinary false, not an exception, so a caller can go on to another
  // source.
  EXPECT_FALSE(ImportSnapshotFile(other.reg, dir / "missing", DataFilePassPhrase()));
}

TEST_F(Snapshot, ImportIntoAFreshStoreKeepsItsOtherRowsAndItKeepsWorking) {
  WriteGood();
  Store target(false);
  target.Put(ldTemp, {{7, 1}});  // not a snapshot table: its rows stay
  ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  EXPECT_EQ(target.Ids(ldTemp), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2}));
  // The imported store takes new rows and is saved and read again.
  target.Put(ldTranslator, {{3, 400}});
  target.Put(ldProducer, {{6, 60}});
  // Saves over the very file that was imported. The second generation must hold both the rows from
  // the image and those merged after it: 1 and 2 plus 3, and 5 plus 6.
  ASSERT_TRUE(WriteSnapshotFile(target.reg, Path()));
  Store again(false);
  ASSERT_TRUE(ImportSnapshotFile(again.reg, Path(), DataFilePassPhrase()));
  EXPECT_EQ(again.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(again.Ids(ldProducer), (std::vector<std::int64_t>{5, 6}));
  // Row 7 was in the store that was saved, yet it does not come back: the rows of ldTemp are left
  // out on writing.
  EXPECT_TRUE(again.Ids(ldTemp).empty());
}

TEST_F(Snapshot, AStoreWithoutTablesTakesTheImageAndMakesWhatItLacks) {
  WriteGood();
  Store target(false, false);
  // Makes sure the test starts where it claims to: the tables are registered but do not exist in
  // the database yet.
  ASSERT_FALSE(StoreTableExists(*target.state.Server, ldTranslator));
  ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(target.Ids(ldProducer), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(target.Ids(ldLocalIni), (std::vector<std::int64_t>{1}));
  // Not in the image: made with its indexes, empty.
  ASSERT_TRUE(StoreTableExists(*target.state.Server, ldTemp));
  EXPECT_TRUE(target.Ids(ldTemp).empty());
  // QueryText gives the count as text, hence the quoted 3 in the comparison.
  EXPECT_EQ(target.state.Server->QueryText("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='" +
                                           target.reg.GetObject(ldTemp)->SqlName() + "'"),
            "3");
  // The registry must be able to work with the table the import made, without a further AddTable.
  target.Put(ldTemp, {{2, 2}});
  EXPECT_EQ(target.Ids(ldTemp), (std::vector<std::int64_t>{2}));
}

TEST_F(Snapshot, AFileWithOtherDefinitionsLoadsOnlyItsRows) {
  // A table of another definition, a trigger, a view and a table the store does not know.
  {
    Store source(true);
    const std::string translator = source.reg.GetObject(ldTranslator)->SqlName();
    const std::string producer = source.reg.GetObject(ldProducer)->SqlName();
    // If this trigger came along, or fired while the rows are copied, each row put into the
    // translator table would empty the producer table. The producer rows are therefore the witness
    // for both cases.
    source.state.Server->ExecuteBatch("CREATE TRIGGER wipe AFTER INSERT ON " + translator + " BEGIN DELETE FROM " +
                                      producer + "; END; CREATE TABLE strange(x); CREATE VIEW seen AS SELECT 1;");
    // Written with the plain database writer instead of WriteSnapshotFile, so nothing is filtered
    // on the way out. That is why row 2000001 is in this file and is expected back below.
    ASSERT_TRUE(WriteStoreDatabaseFile(*source.state.Server, Path(), DataFilePassPhrase()));
  }
  Store target(false);
  ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(target.Ids(ldProducer), (std::vector<std::int64_t>{5, 2000001}));
  // No matching name means no row, and QueryText then gives an empty optional.
  EXPECT_FALSE(target.state.Server->QueryText("SELECT name FROM sqlite_master WHERE name IN ('wipe','strange','seen')"));
  target.Put(ldTranslator, {{3, 400}});
  EXPECT_EQ(target.Ids(ldProducer), (std::vector<std::int64_t>{5, 2000001}));  // no trigger fired
}

// For every damaged form the import must say no and leave no rows behind, and the same store must
// then still take the good file.
TEST_F(Snapshot, DamagedFilesAreRefusedWhole) {
  WriteGood();
  const std::string good = ReadBytes(Path());
  // Guards the fixed offsets below: with more than 200 bytes, positions such as 11 and 40 lie
  // inside the file and well before its middle.
  ASSERT_GT(good.size(), 200u);
  std::vector<std::pair<std::string, std::string>> damaged;
  // From an empty file (0) to one that lacks just its last byte (size - 1).
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{11}, good.size() / 2, good.size() - 1})
    damaged.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  for (std::size_t at : {std::size_t{1}, std::size_t{6}, std::size_t{40}, good.size() / 2, good.size() - 2}) {
    std::string flipped = good;
    // The exclusive or turns over one bit, so the byte is sure to differ whatever it held. It is
    // computed as int, hence the cast back to char.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    damaged.emplace_back("bit flip at " + std::to_string(at), flipped);
  }
  damaged.emplace_back("bytes after the end", good + "x");
  for (const auto& [what, bytes] : damaged) {
    WriteBytes(Path(), bytes);
    Store target(false);
    EXPECT_FALSE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase())) << what;
    EXPECT_TRUE(target.Empty()) << what;
    // Nothing is left attached: the good file imports afterwards.
    WriteBytes(Path(), good);
    // Uses the store that has just refused the damaged file, not a fresh one: a leftover of the
    // failed attempt would show here.
    EXPECT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase())) << what;
  }
}

// A sound container around a database with a broken page: only reading the
// pages finds it, whether the start reads them or the read-ahead did.
TEST_F(Snapshot, ADatabaseWithABrokenPageIsRefusedReadAheadOrNot) {
  std::string bytes;
  {
    Store source(true);
    ASSERT_TRUE(WriteSnapshotFile(source.reg, Path()));
    const SqliteStore& store = *source.state.Server;
    // The page number is read from the source store but used on the file's image, so the two must
    // share their page layout.
    const auto root = store.QueryInt64("SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?1",
                                       {std::string_view(source.reg.GetObject(ldTranslator)->SqlName())});
    const auto pageSize = store.QueryInt64("PRAGMA page_size");
    // Both values are optional and are dereferenced below.
    ASSERT_TRUE(root && pageSize);
    auto image = ReadDatabaseImageFromFile(Path(), DataFilePassPhrase());
    ASSERT_TRUE(image);
    // A copy of its own, because the image's view is not for writing and ends with the image.
    bytes = std::string(image->View());
    // SQLite counts pages from 1, so page n starts at (n - 1) times the page size: root page 5
    // with pages of 4096 bytes would start at 16384.
    const auto at = static_cast<std::size_t>((*root - 1) * *pageSize);
    ASSERT_LT(at, bytes.size());
    bytes[at] = 0;  // no valid page type
  }
  const std::string good = ReadBytes(Path());
  for (bool ahead : {false, true}) {
    // Written in each round, since the round before ended by putting the good file back. Magic and
    // phrase are the right ones, so the container itself opens without complaint.
    ASSERT_TRUE(WriteScrambledSynLzFile(Path(), bytes, kDatabaseFileMagic, DataFilePassPhrase()));
    std::optional<TDatabaseImagePrefetch> readAhead;
    // Created after the broken file is in place, so that this is what gets read ahead, and before
    // the import. The optional keeps it alive until the end of the round.
    if (ahead) readAhead.emplace(Path(), std::string(DataFilePassPhrase()));
    Store target(false);
    EXPECT_FALSE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase())) << ahead;
    EXPECT_TRUE(target.Empty()) << ahead;
    WriteBytes(Path(), good);
    // In the second round the read-ahead object still exists here, but the file has changed since.
    // The import must give the rows of the good file all the same.
    EXPECT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase())) << ahead;
    EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{1, 2})) << ahead;
  }
}

TEST_F(Snapshot, ACopyThatFailsHalfwayLoadsNothing) {
  WriteGood();
  Store target(false);
  // The file holds producer row 5 too, so its copy fails on the ID. The translator rows in the
  // file have no such conflict, and they must not stay either: the import counts as one unit.
  target.Put(ldProducer, {{5, 1}});  // the file's producer row collides with this one
  EXPECT_FALSE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  EXPECT_TRUE(target.Ids(ldTranslator).empty());
  // The store's own row outlives the failed import.
  EXPECT_EQ(target.Ids(ldProducer), (std::vector<std::int64_t>{5}));
}

TEST_F(Snapshot, FailedWriteAtEachStepKeepsThePreviousSnapshot) {
  {
    // The earlier snapshot holds translator row 1 alone, while the later store has 1 and 2. The
    // IDs read back at the end therefore tell which of the two files is in place.
    Store first(false);
    first.Put(ldTranslator, {{1, 10}});
    ASSERT_TRUE(WriteSnapshotFile(first.reg, Path()));
  }
  for (TSnapshotStep failing : {TSnapshotStep::Prepare, TSnapshotStep::Pack, TSnapshotStep::Backup,
                                TSnapshotStep::Write, TSnapshotStep::Cleanup}) {
    Store second(true);
    // The callback is asked at the steps and its false makes that step fail. Cleanup is in the
    // list as well: even a failure there must give false and leave the earlier content under the
    // snapshot's name.
    EXPECT_FALSE(WriteSnapshotFile(second.reg, Path(), [&](TSnapshotStep s) { return s != failing; }))
        << static_cast<int>(failing);
    EXPECT_FALSE(fs::exists(Path() + kSnapshotFallbackSuffix)) << static_cast<int>(failing);
    // A leftover temporary file would be as wrong as a leftover fall-back: after a failed save the
    // old snapshot stands alone again.
    EXPECT_FALSE(fs::exists(Path() + ".tmp")) << static_cast<int>(failing);
    Store check(false);
    ASSERT_TRUE(ImportSnapshotFile(check.reg, Path(), DataFilePassPhrase())) << static_cast<int>(failing);
    EXPECT_EQ(check.Ids(ldTranslator), (std::vector<std::int64_t>{1})) << static_cast<int>(failing);
  }
}

TEST_F(Snapshot, ACrashBetweenBackupAndRenameLeavesTheFallBack) {
  // What a crash leaves: the fall-back copy and an unfinished temporary file.
  WriteGood();
  // A plain byte copy, so the same phrase opens it; it is imported below by its own path.
  fs::copy_file(Path(), Path() + kSnapshotFallbackSuffix);
  WriteBytes(Path() + ".tmp", "half a fi");
  Store target(false);
  EXPECT_TRUE(ImportSnapshotFile(target.reg, Path() + kSnapshotFallbackSuffix, DataFilePassPhrase()));
  // The next save cleans up after it.
  Store again(true);
  // Both leftovers are still there when this save starts. Neither may stop it, and both must be
  // gone when it is done.
  EXPECT_TRUE(WriteSnapshotFile(again.reg, Path()));
  EXPECT_FALSE(fs::exists(Path() + kSnapshotFallbackSuffix));
  EXPECT_FALSE(fs::exists(Path() + ".tmp"));
}

TEST_F(Snapshot, TablesEveryStartMakesGoInEmptyAndComeBackMade) {
  {
    Store source(true);
    source.Put(ldTemp, {{77, 1}});
    // ldUser is not among the tables the constructor adds. The store counts as opened, so the
    // table is made right here and can take the row that follows.
    ASSERT_EQ(source.reg.AddTable(ldUser), ldUser);  // one of the customer's own
    source.Put(ldUser, {{78, 1}});
    ASSERT_TRUE(WriteSnapshotFile(source.reg, Path()));
  }
  // In the file: made, without a row, and the rows' bytes erased.
  auto image = ReadDatabaseImage(Path(), DataFilePassPhrase());
  ASSERT_TRUE(image);
  // The raw bytes are searched, not the table: SQLite can leave the content of deleted rows in its
  // free space, where a query would not find it but a reader of the file would.
  EXPECT_EQ(image->View().find("row77"), std::string_view::npos);
  EXPECT_EQ(image->View().find("row78"), std::string_view::npos);

  Store target(false, false);
  ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  const SqliteStore& store = *target.state.Server;
  // The target never registered ldUser, so that table can have come from the file alone.
  for (LoadData ld : {ldTemp, ldUser}) {
    ASSERT_TRUE(StoreTableExists(store, ld)) << ld;
    // The name is taken from the catalogue because the target's registry has no object for ldUser
    // to ask.
    EXPECT_EQ(store.QueryText("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='" +
                              SqlTableName(CatalogueEntry(ld).RecordClass) + "'"),
              "3")
        << ld;
  }
  EXPECT_TRUE(target.Ids(ldTemp).empty());
  // The customer's table is taken over by the registry as it stands.
  ASSERT_EQ(target.reg.AddTable(ldUser), ldUser);
  // AddTable must accept the existing table and not fail because it is already there.
  EXPECT_TRUE(target.Ids(ldUser).empty());
  target.Put(ldUser, {{5, 1}});
  EXPECT_EQ(target.Ids(ldUser), (std::vector<std::int64_t>{5}));
}

// Each case adds one thing to the otherwise empty ldTemp table, which must be enough for the
// import not to keep the table as it stands in the file.
TEST_F(Snapshot, SuchATableWithRowsOrMoreOnItIsMadeAgain) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a row", "INSERT INTO %t (id) VALUES (9)"},
      {"another index", "CREATE INDEX extra ON %t (id)"},
      {"a trigger", "CREATE TRIGGER extra AFTER INSERT ON %t BEGIN DELETE FROM %t; END"},
  };
  for (const auto& [what, sql] : cases) {
    {
      Store source(true);
      const std::string table = source.reg.GetObject(ldTemp)->SqlName();
      std::string statement = sql;
      // A loop, because the trigger case names the table twice.
      for (std::size_t at; (at = statement.find("%t")) != std::string::npos;) statement.replace(at, 2, table);
      // The DELETE removes the row the filled store came with. Without it all the cases would have
      // a row, and the index and the trigger would not be tested by themselves.
      source.state.Server->ExecuteBatch("DELETE FROM " + table + "; " + statement);
      // The plain database writer again: WriteSnapshotFile would empty the table before it reached
      // the file.
      ASSERT_TRUE(WriteStoreDatabaseFile(*source.state.Server, Path(), DataFilePassPhrase())) << what;
    }
    Store target(false, false);
    ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase())) << what;
    EXPECT_TRUE(target.Ids(ldTemp).empty()) << what;
    EXPECT_FALSE(target.state.Server->QueryText("SELECT name FROM sqlite_master WHERE name='extra'")) << what;
    target.Put(ldTemp, {{2, 2}});
    // With the trigger still in place the new row would be deleted as soon as it was inserted, and
    // the list would be empty.
    EXPECT_EQ(target.Ids(ldTemp), (std::vector<std::int64_t>{2})) << what;
  }
}

TEST_F(Snapshot, AFileReadAheadIsTakenOnlyForThatFileAsItStillIs) {
  WriteGood();
  // Replaced after the read-ahead: the new file is read.
  {
    // Lives until the end of the block, so it is still on offer when the import below runs against
    // the replaced file.
    TDatabaseImagePrefetch ahead(Path(), std::string(DataFilePassPhrase()));
    Store newer(false);
    newer.Put(ldTranslator, {{4, 40}});
    ASSERT_TRUE(WriteSnapshotFile(newer.reg, Path()));
    Store target(false);
    ASSERT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
    // IDs 1 and 2 here would mean that the outdated read-ahead was used. From here on the file
    // holds this newer snapshot.
    EXPECT_EQ(target.Ids(ldTranslator), (std::vector<std::int64_t>{4}));
  }
  // Another phrase or another file: the read-ahead is not given out.
  {
    TDatabaseImagePrefetch ahead(Path(), std::string(InitialDataPassPhrase()));
    // This request differs in the phrase alone, the next one in the path alone, so path and phrase
    // are each tested by themselves.
    EXPECT_FALSE(TakePrefetchedDatabaseImage(Path(), DataFilePassPhrase()));
    EXPECT_FALSE(TakePrefetchedDatabaseImage(Path() + kSnapshotFallbackSuffix, InitialDataPassPhrase()));
    Store target(false);
    // With no fitting read-ahead the import reads the file itself, using the phrase it was given.
    EXPECT_TRUE(ImportSnapshotFile(target.reg, Path(), DataFilePassPhrase()));
  }
  // Taken once; one never taken is freed with its object.
  {
    TDatabaseImagePrefetch ahead(Path(), std::string(DataFilePassPhrase()));
    auto first = TakePrefetchedDatabaseImage(Path(), DataFilePassPhrase());
    ASSERT_TRUE(first);
    // Set for this sound database; the broken page in the earlier test is the kind of damage that
    // only reading through finds.
    EXPECT_TRUE(first->readsThrough);
    auto direct = ReadDatabaseImageFromFile(Path(), DataFilePassPhrase());
    ASSERT_TRUE(direct);
    EXPECT_EQ(first->image.View(), direct->View());
    // The object is still alive, but its image has been handed over, so a second request gets
    // nothing.
    EXPECT_FALSE(TakePrefetchedDatabaseImage(Path(), DataFilePassPhrase()));
  }
  { TDatabaseImagePrefetch untaken(Path(), std::string(DataFilePassPhrase())); }
  {
    // Reading ahead a missing file must not throw from the constructor; it just has nothing to
    // give.
    TDatabaseImagePrefetch missing(dir / "missing", std::string(DataFilePassPhrase()));
    EXPECT_FALSE(TakePrefetchedDatabaseImage(dir / "missing", DataFilePassPhrase()));
  }
}

}  // namespace
