// Catalogue facts and the tables it creates.
#include <cctype>
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"

// Checks the fixed facts of the table catalogue and then the SQL tables built from it. The
// catalogue tests need no store: they look up entries by number and test the name and SQL helpers.
// The store tests each open their own SqliteStore, create tables by catalogue value and query them
// with plain SQL, so an entry's record class decides the table name found there.
TEST(TableCatalogue, EntriesByValue) {
  struct Case {
    int value;
    std::uint32_t flags;
    const char* recordClass;
    TTableKind kind;
    const char* tableName;
  } cases[] = {
      {ldNone, 0, "", TTableKind::None, ""},
      {ldIni, 0x044, "TSQLTOLVA_INI", TTableKind::File, "tolva_ini"},
      {ldLocalIni, 0x005, "TSQLLOCALINI", TTableKind::Basic, "localini"},
      {ldTranslator, 0x209, "TSQLTRANSLATOR", TTableKind::Visual, "translator"},
      {ldMSDS, 0x221, "TSQLMSDS", TTableKind::Visual, "msds"},
      {ldLngTemp, 0x084, "TSQLLANGTEMPLATE", TTableKind::Basic, "langtemplate"},
      {ldTemp, 0x004, "TSQLTEMP", TTableKind::Visual, "temp"},
      {ldCompany, 0x740, "TSQLCOMPANY", TTableKind::Visual, "company"},
      {ldInfoMail, 0x340, "TSQLINFOMAIL", TTableKind::Visual, "infomail"},
      {ldtable0, 0x040, "TSQLTABLE0", TTableKind::DataFile, "table0"},
      {ldtable49, 0x040, "TSQLTABLE49", TTableKind::DataFile, "table49"},
      {ldaou0, 0x448, "TSQLAOULIST0", TTableKind::DataFile, "aoulist0"},
      {ldaou49, 0x448, "TSQLAOULIST49", TTableKind::DataFile, "aoulist49"},
      {183, 0, "", TTableKind::None, ""},
      {-1, 0, "", TTableKind::None, ""},
  };
  for (const auto& c : cases) {
    const auto& e = CatalogueEntry(c.value);
    EXPECT_EQ(e.Flags, c.flags) << c.value;
    EXPECT_EQ(e.RecordClass, c.recordClass) << c.value;
    EXPECT_EQ(e.Kind, c.kind) << c.value;
    EXPECT_EQ(TableNameOf(c.value), c.tableName) << c.value;
    // Values outside the range, such as 183 and -1, also yield an entry, but one without a table,
    // so its Value need not match the number asked for.
    if (e.HasTable()) {
      EXPECT_EQ(e.Value, c.value);
    }
  }
}

TEST(TableCatalogue, EveryValueAfterNoneHasAnEntryWithOnlyKnownBits) {
  EXPECT_EQ(kLoadDataCount, 183);
  EXPECT_EQ(ldInfoMail, 82);
  for (int v = 1; v < kLoadDataCount; ++v) {
    const auto& e = CatalogueEntry(v);
    EXPECT_TRUE(e.HasTable()) << v;
    // The mask 0x7FF covers bits 0 to 10; a flag above them would be one this test does not know.
    EXPECT_EQ(e.Flags & ~0x7FFu, 0u) << v;
    EXPECT_EQ(e.Flags & (cfPulled | cfLanguageLoad), 0u) << v;  // set at run time or on no table
  }
}

// The numbers are consecutive blocks of fifty: ldtable0 is 83, so its list is 83 + 50 = 133, and
// ldtable49 is 132 with list 182, the last value below kLoadDataCount. Inserting a value before
// these blocks shifts the expected numbers.
TEST(TableCatalogue, WorkplaceListsFollowTheirDataFiles) {
  EXPECT_EQ(AouListOf(ldtable0), 133);
  EXPECT_EQ(AouListOf(ldtable49), 182);
  EXPECT_EQ(LdTable(7), 90);
  EXPECT_EQ(LdAou(7), 140);
  EXPECT_TRUE(IsDataFileTable(ldtable49));
  EXPECT_FALSE(IsDataFileTable(ldaou0));
  EXPECT_TRUE(IsAouList(ldaou0));
}

TEST(TableCatalogue, StoreColumnsMatchExactly) {
  for (const char* name : {"id", "data", "lang", "state", "lastmodifieddate", "indexchar", "indexint", "rowid"}) {
    EXPECT_TRUE(IsStoreColumn(name)) << name;
  }
  for (const char* name : {"ID", "Data", "name", "", "idx"}) EXPECT_FALSE(IsStoreColumn(name)) << name;
}

TEST(TableCatalogue, NamesDropEveryTsqlAndLowerAscii) {
  EXPECT_EQ(SqlTableName("TSQLTRANSLATOR"), "TRANSLATOR");
  EXPECT_EQ(TableObjectName("TSQLTRANSLATOR"), "translator");
  // Both occurrences of TSQL go, not just the prefix, which leaves XY and then xy.
  EXPECT_EQ(TableObjectName("TSQLXTSQLY"), "xy");
}

TEST(TableCatalogue, MultiLanguageTableHasOnePrimaryKeyOnLid) {
  const std::string sql = TableCreateSql(ldLngTemp);
  const auto first = sql.find("PRIMARY KEY");
  ASSERT_NE(first, std::string::npos);
  // SQLite refuses a table with two primary keys, so ROWID has to be an ordinary column once LID
  // is the key.
  EXPECT_EQ(sql.find("PRIMARY KEY", first + 1), std::string::npos);
  EXPECT_NE(sql.find("LID INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos);
  EXPECT_NE(sql.find("ROWID INTEGER"), std::string::npos);
  EXPECT_EQ(TableCreateSql(ldNone), "");
}

TEST(StoreTables, CreatesColumnsAndIndexesOnce) {
  SqliteStore store;
  // The repeated ldTranslator and the ldNone are deliberate: a duplicate must not create the table
  // twice, and a value without a table must be passed over.
  const LoadData values[] = {ldTranslator, ldTranslator, ldMSDS, ldNone, ldtable3};
  CreateMissingStoreTables(store, values);
  CreateMissingStoreTables(store, values);  // a second call finds them all
  for (LoadData v : {ldTranslator, ldMSDS, ldtable3}) EXPECT_TRUE(StoreTableExists(store, v)) << int(v);
  EXPECT_FALSE(StoreTableExists(store, ldCard));

  {
    auto columns = store.Prepare("SELECT * FROM translator");
    const char* expected[] = {"ID", "Lang", "Data", "LastModifiedDate", "IndexChar", "IndexInt"};
    ASSERT_EQ(columns.ColumnCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(columns.ColumnName(i), expected[i]);
  }
  EXPECT_EQ(store.QueryInt64("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='TRANSLATOR' "
                             "AND name IN ('lmd_TRANSLATOR','i_TRANSLATOR','c_TRANSLATOR')"),
            3);
}

TEST(StoreTables, ATableInOtherLettersCountsAsPresent) {
  SqliteStore store;
  // The store names tables without regard to case: one made in small letters is the same table.
  const std::string name = SqlTableName(CatalogueEntry(ldMSDS).RecordClass);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(lower, name);
  // The single column marks this table, so the later column count of 1 shows that it was not
  // replaced by a catalogue table, which would have more.
  store.Execute("CREATE TABLE " + lower + " (own INTEGER)");
  const LoadData values[] = {ldMSDS, ldTranslator};
  EXPECT_NO_THROW(CreateMissingStoreTables(store, values));
  EXPECT_TRUE(StoreTableExists(store, ldTranslator));
  // Left as it was, not made again.
  EXPECT_EQ(store.Prepare("SELECT * FROM " + name).ColumnCount(), 1);
}

TEST(StoreTables, TextColumnsIgnoreCaseAndIdsIncrement) {
  SqliteStore store;
  CreateStoreTable(store, ldProducer);
  store.Execute("INSERT INTO producer(Lang,Data,IndexChar) VALUES('cs','{}',?1)", {std::string_view("ČEPRO")});
  store.Execute("INSERT INTO producer(Lang,Data,IndexChar) VALUES('cs','{}','Other')");
  EXPECT_EQ(store.QueryInt64("SELECT ID FROM producer WHERE indexchar='čepro'"), 1);
  // Both rows hold 'cs' and match 'CS' through the column's collation; the descending order then
  // returns the second identifier, 2.
  EXPECT_EQ(store.QueryInt64("SELECT ID FROM producer WHERE LANG='CS' ORDER BY ID DESC"), 2);
}

// A declared ROWID column hides SQLite's built-in rowid, so the value 5 can repeat. LID identifies
// the row instead and runs 1, 2.
TEST(StoreTables, MultiLanguageTableKeepsSeveralRowsPerIdentifier) {
  SqliteStore store;
  CreateStoreTable(store, ldLngTemp);
  store.Execute("INSERT INTO langtemplate(ROWID,Lang,Data) VALUES(5,'cs','{}')");
  store.Execute("INSERT INTO langtemplate(ROWID,Lang,Data) VALUES(5,'en','{}')");
  EXPECT_EQ(store.QueryInt64("SELECT count(*) FROM langtemplate WHERE rowid=5"), 2);
  EXPECT_EQ(store.QueryInt64("SELECT max(LID) FROM langtemplate"), 2);
}

TEST(StoreTables, DropReportsFailure) {
  SqliteStore store;
  CreateStoreTable(store, ldCard);
  DropStoreTable(store, ldCard);
  EXPECT_FALSE(StoreTableExists(store, ldCard));
  DropStoreTable(store, ldCard);  // gone already: nothing to do
  // A DROP that SQLite refuses (a statement still reads the table) is an error.
  CreateStoreTable(store, ldCard);
  store.Execute("INSERT INTO card(Data) VALUES('{}'),('{}')");
  auto reader = store.Prepare("SELECT ID FROM card");
  // Two rows were inserted and one step taken, so the statement is still in the middle of its read
  // when the drop is tried.
  ASSERT_TRUE(reader.Step());
  EXPECT_THROW(DropStoreTable(store, ldCard), ETolvaException);
  // The name is checked before it becomes part of the SQL text; a name carrying a second statement
  // is refused with an exception.
  EXPECT_THROW(store.DropTable("card; DELETE FROM x"), ETolvaException);
}
