// The table registry and the table objects on a real in-memory store.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"
#include "store/table_data.h"
#include "store/translator_lookup.h"
#include "store/visual_data.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Drives the table registry TAllData and its table objects on a real in-memory store. The fixture
// marks the store as open and sets the customer code, which becomes the name of the second schema.
// Add registers a table, and Put merges documents into it the way a service answer would, which
// also runs the merge hook that tests here rely on. Tests then look at the registry, at the rows
// through SQL, or at what a lambda standing in for the service or the column loader was asked.
class Registry : public testing::Test {
 protected:
  Registry() : reg(state) {
    state.CustomerCode = "c123";
    reg.StoreOpened = true;
  }

  // The returned reference belongs to the registry and stays usable only while the table is
  // registered.
  TBasicData& Add(LoadData ld) {
    EXPECT_EQ(reg.AddTable(ld), ld);
    return *reg.GetObject(ld);
  }

  // Rows given as (id, document) pairs, merged as the service sends them.
  void Put(TBasicData& t, const std::vector<std::pair<std::int64_t, std::string>>& rows) {
    // Each row's stamp is its identifier times ten, so a test can predict it: row 7 carries 70.
    json::array arr;
    for (const auto& [id, doc] : rows)
      arr.push_back(json::object{{"id", id}, {"data", json::parse(doc)}, {"lastmodifieddate", id * 10}});
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    t.MergeRows(json::serialize(arr), stamp, actions, TMergeMode::Update);
  }

  // Needs ldFiles to be registered already. The file number is the last three digits of the
  // identifier, so 2000050 becomes file number 50.
  void AddFile(std::int64_t id, const std::string& filename) {
    Put(*reg.GetObject(ldFiles),
        {{id, R"({"name":"File )" + filename + R"(","filename":")" + filename + R"(","no":)" +
                  std::to_string(id % 1000) + "}"}});
  }

  tState state;
  TAllData reg;
};

TEST_F(Registry, LookupsByValueNameAndPosition) {
  Add(ldTranslator);
  Add(ldProducer);
  Add(ldTemp);
  EXPECT_EQ(reg.Count(), 3);

  // The pointers are taken while the array is built, after all three tables are registered, so
  // positions 0 to 2 are valid and 3 is the first one past the end.
  struct Case {
    const char* what;
    TBasicData* got;
    LoadData want;  // ldNone: expect no table
  } cases[] = {
      {"by value", reg.GetObject(ldProducer), ldProducer},
      {"by name", reg.GetObject(std::string_view("temp")), ldTemp},
      {"by position", reg.GetObjectAt(0), ldTranslator},
      {"linear search", reg.FindObject("producer"), ldProducer},
      {"unregistered value", reg.GetObject(ldEccs), ldNone},
      {"ldNone", reg.GetObject(ldNone), ldNone},
      {"unknown name", reg.GetObject(std::string_view("nothing")), ldNone},
      {"name differs in case", reg.GetObject(std::string_view("Producer")), ldNone},
      {"position -1", reg.GetObjectAt(-1), ldNone},
      {"position Count", reg.GetObjectAt(3), ldNone},
  };
  for (const Case& c : cases) {
    if (c.want == ldNone) {
      EXPECT_EQ(c.got, nullptr) << c.what;
    } else {
      ASSERT_NE(c.got, nullptr) << c.what;
      EXPECT_EQ(c.got->GetLoadData(), c.want) << c.what;
    }
  }
  // Positions follow the order of registration; -1 stands for a value that is not registered.
  EXPECT_EQ(reg.IndexOfLD(ldTemp), 2);
  EXPECT_EQ(reg.IndexOfLD(ldEccs), -1);
  EXPECT_EQ(reg.AddTable(ldTemp), ldNone) << "one table per value";
  EXPECT_EQ(reg.AddTable(ldNone), ldNone);
}

TEST_F(Registry, RemovingFirstMovesTheOthersDown) {
  Add(ldTemp);
  Add(ldTemp2);
  Add(ldChangeLog);
  // The registry can be searched by value, by name and by position, and removing the first slot
  // shifts the other two. All three ways have to agree afterwards, or a lookup by name would
  // return the wrong table.
  ASSERT_TRUE(reg.DropTableAt(0));
  EXPECT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.IndexOfLD(ldTemp2), 0);
  EXPECT_EQ(reg.IndexOfLD(ldChangeLog), 1);
  EXPECT_EQ(reg.GetObject(std::string_view("temp2")), reg.GetObjectAt(0));
  EXPECT_EQ(reg.GetObject(std::string_view("updatelog")), reg.GetObjectAt(1));
  EXPECT_EQ(reg.GetObject(std::string_view("temp")), nullptr);
  EXPECT_EQ(reg.GetObject(ldTemp), nullptr);
  // Unregistering the temporary table also drops its SQL table.
  EXPECT_FALSE(StoreTableExists(*state.Server, ldTemp));
  // Nothing to drop counts as success; false is kept for a drop that failed.
  EXPECT_TRUE(reg.DropTable(ldTemp)) << "no table of that value";
}

TEST_F(Registry, SnapshotTableKeepsItsSqlTable) {
  Add(ldTranslator);
  EXPECT_TRUE(reg.DropTable(ldTranslator));
  EXPECT_EQ(reg.GetObject(ldTranslator), nullptr);
  // Unlike ldTemp, the translator's SQL table survives, so its rows are still there although the
  // registry no longer knows the table.
  EXPECT_TRUE(StoreTableExists(*state.Server, ldTranslator));
}

TEST_F(Registry, FailedDropIsReportedAndKeepsTheSlot) {
  TBasicData& temp = Add(ldTemp);
  // Two rows are needed so that after one step the statement still has a row to read and keeps the
  // table busy.
  Put(temp, {{1, "{}"}, {2, "{}"}});
  {
    // A statement still reading the table makes the DROP fail.
    SqliteStatement reading = state.Server->Prepare("select id from TEMP");
    ASSERT_TRUE(reading.Step());
    EXPECT_FALSE(reg.DropTable(ldTemp));
  }
  ASSERT_NE(reg.GetObject(ldTemp), nullptr) << "still registered, nobody reuses its rows";
  EXPECT_EQ(reg.AddTable(ldTemp), ldNone);
  // The reading statement was destroyed with its scope, so the same drop now goes through.
  EXPECT_TRUE(reg.DropTable(ldTemp));
  EXPECT_EQ(reg.GetObject(ldTemp), nullptr);
}

TEST_F(Registry, DataFileSlotsAndLimit) {
  Add(ldFiles);
  // Fifty-one files for fifty slots, so that the last one, 2000050, finds no room.
  for (int i = 0; i < 51; ++i) AddFile(2000000 + i, "f" + std::to_string(i));

  // Data files are opened by asking for ldtable0 with a file identifier; the registry picks a free
  // slot and returns its value. Callers must use the returned value, not the one they passed in.
  ASSERT_EQ(reg.AddTable(ldtable0, 2000000), ldtable0);
  auto& first = static_cast<TTableData&>(*reg.GetObject(ldtable0));
  EXPECT_EQ(first.ServiceName(), "f0");
  EXPECT_EQ(first.FileName(), "File f0");
  EXPECT_EQ(first.FileNumber(), 0);
  EXPECT_EQ(first.FileID(), 2000000);
  EXPECT_EQ(first.GetSchema(1), "c123");
  EXPECT_EQ(first.AouListLD(), ldaou0);

  ASSERT_EQ(reg.AddTable(ldaou0, 2000000), ldaou0);
  EXPECT_EQ(reg.GetObject(ldaou0)->ServiceName(), "f0_aoulist");
  // The list takes its name from the file it belongs to, and that name works as a key in the
  // registry.
  EXPECT_EQ(reg.GetObject(std::string_view("f0_aoulist")), reg.GetObject(ldaou0));
  EXPECT_EQ(reg.AddTable(ldtable0, 42), ldNone) << "file missing in the data-files table";

  // The refused file 42 used no slot: the next file still gets LdTable(1).
  for (int i = 1; i < 50; ++i) ASSERT_EQ(reg.AddTable(ldtable0, 2000000 + i), LdTable(i)) << i;
  // The workplace list in ldaou0 is registered too but is not counted as an open data file.
  EXPECT_EQ(reg.OpenDataFileCount(), 50);
  EXPECT_EQ(reg.AddTable(ldtable0, 2000050), ldNone) << "the 51st file";
  EXPECT_EQ(reg.GetObject(ldtable49)->AouListLD(), 182);

  // Frees a slot in the middle, which the next open must reuse; otherwise the limit would be
  // reached with 49 files open.
  ASSERT_TRUE(reg.DropTable(LdTable(7)));
  EXPECT_EQ(reg.OpenDataFileCount(), 49);
  EXPECT_EQ(reg.AddTable(ldtable0, 2000050), LdTable(7)) << "the freed slot is taken";

  // Takes 100 from 50, which would give -50 without the lower bound.
  reg.ChangeOpenDataFileCount(-100);
  EXPECT_EQ(reg.OpenDataFileCount(), 0) << "never below 0";
}

TEST_F(Registry, SchemasAndStamps) {
  TBasicData& producer = Add(ldProducer);  // two schemas
  TBasicData& temp = Add(ldTemp);          // one schema
  TBasicData& company = Add(ldCompany);    // customer schema only
  EXPECT_EQ(producer.GetSchema(0), "tolva");
  EXPECT_EQ(producer.GetSchema(1), "c123");
  EXPECT_EQ(temp.GetSchema(1), "");

  // The border lies at 2000000: 1999999 is global and 2000000 is the customer's. A table with one
  // schema ignores the border, so temp answers tolva for an own identifier and company answers
  // c123 for 5.
  struct Case {
    TBasicData* table;
    std::int64_t id;
    const char* schema;
  } cases[] = {
      {&producer, 1999999, "tolva"}, {&producer, 2000000, "c123"}, {&temp, 2000000, "tolva"},
      {&company, 5, "c123"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table->GetSchemaOfID(c.id), c.schema) << c.id;

  producer.SetLastModifiedDateS("c123", "77");
  EXPECT_EQ(producer.GetLastModifieddate(1), "77");
  // A schema name that matches neither of the two is treated like the customer's; only tolva reads
  // the first stamp.
  EXPECT_EQ(producer.GetLastModifieddateS("other"), "77");
  EXPECT_EQ(producer.GetLastModifieddateS("tolva"), "0");

  Put(producer, {{5, "{}"}, {7, "{}"}, {2000001, "{}"}});
  // An empty text means the stamp is worked out from the rows of that schema. Rows 5 and 7 carry
  // 50 and 70, so the first schema gets 70, and the own row 2000001 gives 20000010 for the second.
  producer.SetLastModifiedDate(0, "");
  producer.SetLastModifiedDate(1, "");
  EXPECT_EQ(producer.GetLastModifieddate(0), "70");
  EXPECT_EQ(producer.GetLastModifieddate(1), "20000010");
  temp.SetLastModifiedDate(0, "");
  EXPECT_EQ(temp.GetLastModifieddate(0), "0") << "empty table";
}

TEST_F(Registry, CountingAndDeleting) {
  TBasicData& producer = Add(ldProducer);
  Put(producer, {{5, "{}"}, {9, "{}"}, {2000001, "{}"}});
  EXPECT_EQ(producer.RowCount(), 3) << "counted after the merge";
  EXPECT_EQ(producer.GetLastRowID(), 2000001);
  EXPECT_EQ(producer.ExecuteValue("select count(*) from producer where id < 9"), "1");
  // No row gives an empty text, which is different from the "0" a count would return.
  EXPECT_EQ(producer.ExecuteValue("select id from producer where id = 4"), "");

  // Only row 2000001 lies in the customer's range, so 5 and 9 remain.
  EXPECT_TRUE(producer.DeleteOwnRows());
  EXPECT_EQ(producer.Count(), 2);
  producer.DeleteRow(5);
  EXPECT_EQ(producer.Count(), 1);

  EXPECT_TRUE(producer.EmptyTable());
  EXPECT_EQ(producer.GetLastRowID(), 0);
  // Inserted without an identifier so that the store has to choose one. If emptying kept the old
  // numbering, the row would follow 2000001 instead of getting 1.
  state.Server->Execute("insert into PRODUCER(Data) values('{}')");
  EXPECT_EQ(state.Server->LastInsertRowId(), 1) << "identifiers start again";
}

TEST_F(Registry, FillRowsNumbersDocuments) {
  TBasicData& temp = Add(ldTemp);
  Put(temp, {{40, R"({"a":0})"}});
  // Starting empty removes row 40 first, and the documents are numbered from 1 in array order, so
  // row 2 holds "y" with the language CZ.
  temp.FillRows(json::array{json::object{{"k", "x"}}, json::object{{"k", "y"}}}, TFillStart::Empty, "CZ");
  EXPECT_EQ(temp.Count(), 2);
  EXPECT_EQ(temp.ExecuteValue("select JsonGet(data,'k') || lang from temp where id = 2"), "yCZ");
}

TEST_F(Registry, MergeCallsHookAfterCounting) {
  TBasicData& temp = Add(ldTemp);
  std::vector<std::pair<LoadData, std::size_t>> calls;
  temp.SetMergeHook([&](LoadData ld, const TUpdateRecordArray& rows) {
    // Checked inside the hook, because a hook that ran before the recount would see the old number
    // of rows.
    EXPECT_EQ(temp.RowCount(), 2);
    calls.emplace_back(ld, rows.size());
  });
  Put(temp, {{1, "{}"}, {2, "{}"}});
  // One call for the whole merge with both rows in it, not one call for each row.
  EXPECT_EQ(calls, (std::vector<std::pair<LoadData, std::size_t>>{{ldTemp, 2}}));
}

TEST_F(Registry, PulledTablesAndUpdateRequest) {
  Add(ldTranslator);  // schema 0
  Add(ldProducer);    // two schemas
  Add(ldCompany);     // customer only
  Add(ldTemp);        // local: never pulled
  reg.GetObject(ldProducer)->SetLastModifiedDate(1, "12");
  reg.MarkPulledTables();
  EXPECT_TRUE(reg.GetObject(ldProducer)->HasFlag(cfPulled));
  EXPECT_FALSE(reg.GetObject(ldTemp)->HasFlag(cfPulled));
  // The array is flat, in groups of schema, table and stamp. Producer has two schemas and so
  // appears twice, company appears only under the customer's, and temp is left out. Stamps are
  // sent as numbers although they are set as text.
  EXPECT_EQ(json::serialize(reg.UpdateRequestItems()),
            R"(["tolva","translator",0,"tolva","producer",0,"c123","producer",12,"c123","company",0])");
}

TEST_F(Registry, OriginText) {
  TBasicData& translator = Add(ldTranslator);
  TBasicData& producer = Add(ldProducer);
  EXPECT_EQ(producer.GetOriginText(5), "");
  // The texts come from the array "v" of the translator row "userlist": position 0 for global
  // identifiers, position 1 for those from 2000000 up.
  Put(translator, {{1, R"({"n":"userlist","v":["Global","Own"]})"}});
  EXPECT_EQ(producer.GetOriginText(5), "Global");
  EXPECT_EQ(producer.GetOriginText(2000000), "Own");
  // Merging identifier 1 again replaces the entry. With one text left, position 1 does not exist,
  // and the answer must be empty, not a read past the end.
  Put(translator, {{1, R"({"n":"userlist","v":["Global"]})"}});
  EXPECT_EQ(producer.GetOriginText(2000000), "") << "short entry";
}

TEST_F(Registry, RightsCaptionsFromTheTranslator) {
  EXPECT_EQ(UserRightsText(reg, {TUserRight::urReport}), "") << "no translator table";
  TBasicData& translator = Add(ldTranslator);
  // A right's number is its position in this array: report is 2 and gives "R", files is 4 and
  // gives "F".
  Put(translator, {{1, R"({"n":"userrights","v":["L","E","R","C","F","A","U","X"]})"}});
  EXPECT_EQ(UserRightsText(reg, {TUserRight::urReport, TUserRight::urFiles}), "R, F");
  // 0x84 has bits 2 and 7 set, whose captions are "R" and "X". The administrator right covers the
  // others, so only "X" is shown.
  EXPECT_EQ(UserRightsNumberText(reg, 0x84), "X") << "administrator alone";
  EXPECT_EQ(UserRightsText(reg, {}), "");
}

TEST_F(Registry, ColumnsComeFromTheLoader) {
  std::vector<std::string> loaded;
  reg.SetColumnsLoader([&](TAllData&, const std::string& name, const std::string&) {
    loaded.push_back(name);
    TColumnInfo no;
    no.FieldName = "no";
    // The loader asks for alignment 1, but files replaces it with 0 for its column "no", while the
    // integer index field is taken over unchanged.
    no.Alignment = 1;
    no.IndexIntField = "no";
    return TColumnsInfo{no};
  });
  Add(ldTableInfo);
  TBasicData& files = Add(ldFiles);
  files.RefreshColumnsInfo();
  EXPECT_EQ(files.ColumnsInfo().at(0).Alignment, 0) << "the file number aligns left";
  EXPECT_EQ(files.QueryTarget().indexIntField, "no");
  // Forgets the loads made so far, so that the list below holds only those of the registry-wide
  // refresh.
  loaded.clear();
  reg.RefreshColumnsInfo();
  EXPECT_EQ(loaded, std::vector<std::string>{"files"}) << "every table but the table-info table";
}

TEST_F(Registry, AnyChangeOfTheDefinitionsReloadsTheColumns) {
  int loads = 0;
  reg.SetColumnsLoader([&](TAllData&, const std::string&, const std::string&) {
    ++loads;
    return TColumnsInfo{};
  });
  Add(ldTableInfo);
  Add(ldFiles);
  // A first pull adds the definitions; a later one may change or drop them.
  for (const std::uint8_t action : {uaAdded, uaUpdated, uaDeleted}) {
    // Registering tables may load columns as well, so the counter starts again for each action.
    loads = 0;
    reg.AfterMerge(ldTableInfo, {{action, 8}});
    // Exactly one load, because ldFiles is the only registered table besides the definitions
    // themselves.
    EXPECT_EQ(loads, 1) << "action " << int(action);
  }
  loads = 0;
  reg.AfterMerge(ldTableInfo, {});
  EXPECT_EQ(loads, 0) << "nothing merged, nothing to reload";
}

TEST_F(Registry, ServiceOperationsFailByTheirResultWithoutTheClient) {
  Add(ldChangeLog);
  Add(ldExtTranslator);
  EXPECT_FALSE(reg.GetHistory(ldProducer, "producer", "tolva", 5, THistoryLog::Replace, TNoHistory::Fails));
  EXPECT_TRUE(reg.FetchTable("requestdata", "{}", ldExtTranslator, "EN"));
}

TEST_F(Registry, HistoryGoesIntoTheChangeLogOnly) {
  // The rows belong to a producer, yet they must land in the change log: they describe changes and
  // would be taken for producer rows if merged there.
  Add(ldChangeLog);
  TBasicData& producer = Add(ldProducer);
  std::string asked;
  reg.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string&)
                            -> std::optional<std::string> {
    asked = fn + " " + payload;
    return R"([{"id":7,"data":{"action":"update"}}])";
  });
  EXPECT_TRUE(reg.GetHistory(ldProducer, "producer", "tolva", 5, THistoryLog::Replace, TNoHistory::Fails));
  EXPECT_EQ(asked, R"(history {"t":"producer","s":"tolva","row":5})");
  EXPECT_EQ(reg.GetObject(ldChangeLog)->Count(), 1);
  EXPECT_EQ(producer.Count(), 0);
  reg.SetServiceFetcher([](const std::string&, const std::string&, const std::string&)
                            -> std::optional<std::string> { return "[]"; });
  // The same empty answer is a failure or a success depending on the last argument, so the caller
  // decides what missing history means.
  EXPECT_FALSE(reg.GetHistory(ldProducer, "producer", "tolva", 5, THistoryLog::Replace, TNoHistory::Fails)) << "no history rows";
  EXPECT_TRUE(reg.GetHistory(ldProducer, "producer", "tolva", 5, THistoryLog::Replace, TNoHistory::Answers));
}

TEST_F(Registry, LanguageTableIsFetchedOnce) {
  TBasicData& ext = Add(ldExtTranslator);
  std::vector<std::string> calls;
  reg.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string& lang)
                            -> std::optional<std::string> {
    calls.push_back(fn + " " + payload + " " + lang);
    if (lang == "XX") return std::nullopt;
    return R"([{"id":3,"data":{"n":"a","t":"A"}}])";
  });
  EXPECT_TRUE(reg.LoadLanguageTable("EN", "tolva", ldExtTranslator, "translator"));
  // The table remembers the language it holds, so the second request is answered without a call,
  // as the single entry in calls shows.
  EXPECT_TRUE(reg.LoadLanguageTable("EN", "tolva", ldExtTranslator, "translator"));
  EXPECT_EQ(calls, std::vector<std::string>{R"(requestupdate ["tolva","translator",0] EN)"});
  EXPECT_EQ(ext.OtherLanguage(), "EN");
  EXPECT_EQ(ext.Count(), 1);
  EXPECT_FALSE(reg.LoadLanguageTable("XX", "tolva", ldExtTranslator, "translator"));
  // A failed fetch must leave the old language mark and not claim XX; otherwise the EN rows would
  // later be served as XX.
  EXPECT_EQ(ext.OtherLanguage(), "EN");
}

// Adds a scratch data folder to the registry fixture. The process number keeps test processes
// running at the same time apart, and the folder is cleared both before and after each test, so
// files left by an interrupted run cannot affect the result.
class MergeHook : public Registry {
 protected:
  MergeHook() {
    dir = fs::temp_directory_path() / ("tolva-hook-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    state.DataPath = dir.string() + "/";
  }
  ~MergeHook() override { fs::remove_all(dir); }
  void Touch(const std::string& rel) {
    // An output stream does not create folders, so the parents have to exist first.
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << "x";
  }
  fs::path dir;
};

TEST_F(MergeHook, StaleCachedFilesAreDeleted) {
  Touch("msds/0000012.pdf");
  Touch("msds/0000012_2.pdf");
  Touch("msds/0000120.pdf");
  Touch("logo/5.png");
  Touch("watermark/5_big.png");
  Touch("logo/6.png");
  Touch("addon/guide.docx");
  Touch("addon/other.docx");
  // Identifier 12 is padded to seven digits for the file name. The suffixed 0000012_2 belongs to
  // the same sheet and goes as well, but 0000120 is another identifier and must stay.
  Put(Add(ldMSDS), {{12, "{}"}});
  EXPECT_FALSE(fs::exists(dir / "msds/0000012.pdf"));
  EXPECT_FALSE(fs::exists(dir / "msds/0000012_2.pdf"));
  EXPECT_TRUE(fs::exists(dir / "msds/0000120.pdf"));

  // Set to false beforehand so that the true expected below can only come from the company merge.
  state.LogoAvailable = false;
  // One company row clears files in two folders, logo and watermark; logo 6 belongs to another
  // company.
  Put(Add(ldCompany), {{5, "{}"}});
  EXPECT_FALSE(fs::exists(dir / "logo/5.png"));
  EXPECT_FALSE(fs::exists(dir / "watermark/5_big.png"));
  EXPECT_TRUE(fs::exists(dir / "logo/6.png"));
  EXPECT_TRUE(state.LogoAvailable);

  // Here the file is found by the name in the document, not by the identifier, and that name has
  // no extension.
  Put(Add(ldAddon), {{3, R"({"fname":"guide"})"}});
  EXPECT_FALSE(fs::exists(dir / "addon/guide.docx"));
  EXPECT_TRUE(fs::exists(dir / "addon/other.docx"));

  // Names from the service are names, not patterns.
  Touch("doctemplate/card.xlsx");
  Touch("doctemplate/card2.xlsx");
  // If these names were expanded as patterns, "*" would delete both templates and "card*" would
  // too. Taken literally, neither names an existing file.
  Put(Add(ldDocTemplate), {{4, R"({"file":"*"})"}, {5, R"({"file":"card*"})"}});
  EXPECT_TRUE(fs::exists(dir / "doctemplate/card.xlsx"));
  EXPECT_TRUE(fs::exists(dir / "doctemplate/card2.xlsx"));
  Put(*reg.GetObject(ldDocTemplate), {{6, R"({"file":"card2.xlsx"})"}});
  EXPECT_TRUE(fs::exists(dir / "doctemplate/card.xlsx"));
  EXPECT_FALSE(fs::exists(dir / "doctemplate/card2.xlsx"));

  Put(Add(ldDistributor), {{9, "{}"}});  // no folder: nothing happens
}

TEST_F(MergeHook, TranslatorUpdatesReloadGridColumns) {
  std::vector<std::string> loaded;
  reg.SetColumnsLoader([&](TAllData&, const std::string& name, const std::string&) {
    loaded.push_back(name);
    return TColumnsInfo{};
  });
  TBasicData& translator = Add(ldTranslator);
  TBasicData& ext = Add(ldExtTranslator);
  Add(ldProducer);
  ext.SetOtherLanguage("EN");
  // These identifiers are new, so the merge reports them as added. That neither reloads columns
  // nor clears the language held by the external table.
  Put(translator, {{1, R"({"n":"producer","typ":"1"})"}, {2, R"({"n":"x","typ":"2"})"}});
  EXPECT_TRUE(loaded.empty()) << "new rows change no columns";
  EXPECT_EQ(ext.OtherLanguage(), "EN");

  // The same identifier again is now an update. The row names producer, so just that table's
  // columns are reloaded, and the external translator forgets its language because its rows may be
  // out of date.
  Put(translator, {{1, R"({"n":"producer","typ":"1"})"}});
  EXPECT_EQ(loaded, std::vector<std::string>{"producer"});
  EXPECT_EQ(ext.OtherLanguage(), "") << "fetched again on next use";
}

}  // namespace

namespace {

TEST_F(Registry, TranslatesExceptionTexts) {
  EXPECT_FALSE(reg.TranslationTableExists());
  TBasicData& translator = Add(ldTranslator);
  Add(ldTableInfo);
  EXPECT_TRUE(reg.TranslationTableExists());
  Put(translator, {{1, R"({"n":"e33","t":"No right"})"}});
  EXPECT_EQ(reg.TranslationText("e33"), "No right");
  // An unknown key gives an empty text, which lets the caller fall back to a text of its own.
  EXPECT_EQ(reg.TranslationText("e34"), "");

  int pulls = 0;
  reg.SetForcedPull([&] { ++pulls; });
  // Both stamps start away from 0, so the zeros checked below show that RefreshDefinitions reset
  // them. A stamp of 0 is what a table never pulled sends in its update request.
  translator.SetLastModifiedDate(0, "99");
  reg.GetObject(ldTableInfo)->SetLastModifiedDate(0, "98");
  reg.RefreshDefinitions();
  EXPECT_EQ(pulls, 1);
  EXPECT_EQ(translator.GetLastModifieddate(0), "0");
  EXPECT_EQ(reg.GetObject(ldTableInfo)->GetLastModifieddate(0), "0");
}

}  // namespace
