// Merging service rows: actions, stored rows and stamps over every input form.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "store/merge_rows.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"

namespace {

// A store with the producer table and a way to see its rows.
class MergeRowsTest : public ::testing::Test {
 protected:
  // Merge() writes to the producer table, which Rows() also reads by default. The second table,
  // ldLngTemp, is there for the multi-language test at the end, which calls MergeServiceRows
  // itself.
  void SetUp() override {
    CreateStoreTable(store_, ldProducer);
    CreateStoreTable(store_, ldLngTemp);
  }

  // Rows as "id:lang:data:stamp:indexchar:indexint", ordered by ID, joined by "|".
  std::string Rows(const char* table = "producer") {
    // The inner select sorts the rows before group_concat joins them, so the text is stable. A
    // NULL in one column would make the whole joined row NULL and group_concat would skip it, so a
    // row missing from the text can also mean an unset column. An empty table gives NULL, which
    // value_or turns into "".
    return store_
        .QueryText(std::string("SELECT group_concat(r,'|') FROM (SELECT ID||':'||Lang||':'||Data||':'||"
                               "LastModifiedDate||':'||IndexChar||':'||IndexInt AS r FROM ") +
                   table + " ORDER BY ID)")
        .value_or("");
  }

  // Renders the reported actions as "action/id " with a blank after each one, so "2/1 1/2 " means
  // row 1 updated and row 2 deleted. 0 stands for an added row, 3 for a deletion of a row that was
  // not carried out. knownIds picks Update mode, otherwise Insert. The stamp starts at -1, so a
  // result of 0 proves that the merge set it.
  std::string Merge(const char* text, bool knownIds, std::int64_t* stamp = nullptr) {
    std::int64_t highest = -1;
    TUpdateRecordArray actions;
    MergeServiceRows(store_, ldProducer, text, highest, actions, knownIds ? TMergeMode::Update : TMergeMode::Insert);
    if (stamp) *stamp = highest;
    std::string out;
    for (const auto& a : actions) out += std::to_string(a.Action) + "/" + std::to_string(a.ID) + " ";
    return out;
  }

  // Leaves rows 1 and 2 in language "cs" with stamp 0 and empty index columns, the start state
  // that the tests of held rows count on.
  void Seed() {
    Merge(R"([{"id":1,"data":{"n":"one"},"lang":"cs"},{"id":2,"data":{"n":"two"},"lang":"cs"}])", false);
  }

  SqliteStore store_;
};

}  // namespace

// Runs the inputs in both modes against an empty table. With no row held, the modes must agree:
// live rows are added, deletions find nothing, and columns that were not sent get their defaults,
// "A" for the language, {} for the data and 0 or "" for the rest.
TEST_F(MergeRowsTest, InputForms) {
  struct Case {
    const char* name;
    const char* text;
    const char* actions;
    const char* rows;
  } cases[] = {
      {"expanded", R"([{"id":5,"data":{"n":"x"},"lang":"cs","lastmodifieddate":7,"indexchar":"X","indexint":3,
          "state":1,"other":true}])",
       "0/5 ", R"(5:cs:{"n":"x"}:7:X:3)"},
      {"object form", R"({"fieldCount":3,"values":["id","data","lang",5,{"n":"x"},"en",6,{},"en"],"rowCount":2})",
       "0/5 0/6 ", R"(5:en:{"n":"x"}:0::0|6:en:{}:0::0)"},
      {"object form in array", R"([{"fieldCount":2,"values":["id","data",5,{"n":1}],"rowCount":1}])", "0/5 ",
       R"(5:A:{"n":1}:0::0)"},
      {"single row object", R"({"id":5,"data":{"n":"x"}})", "0/5 ", R"(5:A:{"n":"x"}:0::0)"},
      {"bare names made strict", R"([{id:1,data:{n:"x",m:{k:[1]}}}])", "0/1 ", R"(1:A:{"n":"x","m":{"k":[1]}}:0::0)"},
      {"no ID: the table numbers the row", "[{data:{\"a\":1}}]", "0/1 ", R"(1:A:{"a":1}:0::0)"},
      {"data sent as a text", R"([{"id":5,"data":"{\"n\":\"x\"}"}])", "0/5 ", R"(5:A:{"n":"x"}:0::0)"},
      {"numbers sent as texts", R"([{"id":"5","lastmodifieddate":"9","indexint":"x"}])", "0/5 ", "5:A:{}:9::0"},
      {"escaped texts", R"([{"id":5,"lang":"c\u0073","indexchar":"\u010Cepro"}])", "0/5 ", "5:cs:{}:0:Čepro:0"},
      {"deleted row not held", R"([{"id":5,"state":"0"},{"id":6,"state":0}])", "3/5 3/6 ", ""},
      {"state other than 0 is live", R"([{"id":5,"state":"00"}])", "0/5 ", "5:A:{}:0::0"},
      {"empty array", "[]", "", ""},
      {"blank text", "", "", ""},
  };
  for (const auto& c : cases) {
    // Clearing sqlite_sequence restarts the automatic numbering. Without it the row sent without
    // an ID would not get number 1 after earlier cases had used higher ones.
    store_.ExecuteBatch("DELETE FROM producer; DELETE FROM sqlite_sequence;");
    for (bool knownIds : {false, true}) {
      // The Insert pass has just left its rows behind; if they stayed, the Update pass would
      // report 2 (updated) where the case expects 0 (added).
      if (knownIds) store_.ExecuteBatch("DELETE FROM producer; DELETE FROM sqlite_sequence;");
      EXPECT_EQ(Merge(c.text, knownIds), c.actions) << c.name << " known=" << knownIds;
      EXPECT_EQ(Rows(), c.rows) << c.name << " known=" << knownIds;
    }
  }
}

// One answer meets the four outcomes in turn: held row 1 is updated, held row 2 deleted, row 3 is
// a deletion of something not held, and row 4 is added because Update mode does not require the ID
// to exist.
TEST_F(MergeRowsTest, UpdateModeUpdatesAndDeletesHeldRows) {
  Seed();
  EXPECT_EQ(Merge(R"([{"id":1,"data":{"n":"uno"},"lang":"en"},{"id":2,"state":"0"},{"id":3,"state":"0"},
                     {"id":4,"data":{"n":"four"}}])",
                  true),
            "2/1 1/2 3/3 0/4 ");
  EXPECT_EQ(Rows(), R"(1:en:{"n":"uno"}:0::0|4:A:{"n":"four"}:0::0)");
}

// An update replaces the row as a whole: row 2 was "cs" and is sent without a language, so it ends
// as "A" and does not keep the old value.
TEST_F(MergeRowsTest, HeldIdIsUpdatedNotAddedWithoutUpdateMode) {
  Seed();
  EXPECT_EQ(Merge(R"([{"id":2,"data":{"n":"deux"}},{"id":3,"data":{}}])", false), "2/2 0/3 ");
  EXPECT_EQ(Rows(), R"(1:cs:{"n":"one"}:0::0|2:A:{"n":"deux"}:0::0|3:A:{}:0::0)");
  // Without update mode a deleted row is left alone.
  EXPECT_EQ(Merge(R"([{"id":1,"state":"0"}])", false), "3/1 ");
  EXPECT_EQ(store_.QueryInt64("SELECT count(*) FROM producer"), 3);
}

// Rows are applied in the order sent, and each sees what the ones before it did. ID 1 is deleted,
// so its second row counts as added (0) and not updated (2), and the third finds it held again and
// deletes it.
TEST_F(MergeRowsTest, RowDeletedThenSentAgainInOneAnswerIsAdded) {
  Seed();
  EXPECT_EQ(Merge(R"([{"id":1,"state":"0"},{"id":1,"data":{"n":"back"}},{"id":1,"state":"0"}])", true),
            "1/1 0/1 1/1 ");
  EXPECT_EQ(Rows(), R"(2:cs:{"n":"two"}:0::0)");
}

TEST_F(MergeRowsTest, HighestStamp) {
  std::int64_t stamp = -1;
  // The 9 belongs to a deleted row that is never stored, yet it beats the 5 and 7 of the live
  // rows: deletions count towards the stamp too.
  Merge(R"([{"id":1,"lastmodifieddate":5},{"id":2,"lastmodifieddate":9,"state":"0"},
            {"id":3,"lastmodifieddate":7}])",
        false, &stamp);
  EXPECT_EQ(stamp, 9);
  Merge("[]", false, &stamp);
  EXPECT_EQ(stamp, 0);
  // The stamp never falls below 0, so an answer holding only -3 gives the same result as an empty
  // one.
  Merge(R"([{"id":4,"lastmodifieddate":-3}])", false, &stamp);
  EXPECT_EQ(stamp, 0);
}

// The first text has a good row ahead of the broken one, so a merge that wrote while still reading
// would change row 1. The last has two field names but a single value, which cannot fill a row.
TEST_F(MergeRowsTest, MalformedAnswerWritesNothing) {
  Seed();
  const std::string before = Rows();
  for (const char* text : {R"([{"id":1,"data":{"n":"x"}},{"id":2,"data":{"n":}])", "not json",
                           R"({"fieldCount":2,"values":["id","data",1]})"}) {
    std::int64_t stamp = -1;
    // The array starts with a made-up entry, so finding it empty afterwards shows that a failed
    // merge clears the caller's list.
    TUpdateRecordArray actions{{uaAdded, 99}};
    EXPECT_THROW(MergeServiceRows(store_, ldProducer, text, stamp, actions, TMergeMode::Update), ETolvaException) << text;
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(Rows(), before);
  }
  std::int64_t stamp;
  TUpdateRecordArray actions;
  // A table value that names no table raises even though there are no rows to write.
  EXPECT_THROW(MergeServiceRows(store_, ldNone, "[]", stamp, actions, TMergeMode::Insert), ETolvaException);
}

// FillRowsText numbers the documents from 1 and writes seven columns for each, so two documents
// give 7 names and 14 values. The state is written as 1, which keeps the rows from being read as
// deletions.
TEST_F(MergeRowsTest, FillRowsFormNumbersTheDocuments) {
  Merge(R"([{"id":1,"data":{"old":1}},{"id":9,"data":{"old":2}}])", false);
  // Left in place, row 1 would be updated instead of added and row 9 would survive beside the new
  // rows.
  store_.ExecuteBatch("DELETE FROM producer; DELETE FROM sqlite_sequence;");  // empty first
  boost::json::array documents{boost::json::object{{"n", "a"}}, boost::json::object{{"n", "b"}}};
  const std::string text = FillRowsText(documents, "de");
  EXPECT_EQ(text, R"({"fieldCount":7,"values":["id","data","lang","lastmodifieddate","state","indexchar",)"
                  R"("indexint",1,{"n":"a"},"de",0,1,"",0,2,{"n":"b"},"de",0,1,"",0],"rowCount":2})");
  EXPECT_EQ(Merge(text.c_str(), false), "0/1 0/2 ");
  EXPECT_EQ(Rows(), R"(1:de:{"n":"a"}:0::0|2:de:{"n":"b"}:0::0)");
}

// The 23-digit number does not fit 64 bits and would lose digits as a double, so matching text
// shows that numbers pass through unconverted, also when bare or single-quoted names are made
// strict.
TEST_F(MergeRowsTest, NumbersOfLooseDocumentsKeepTheirText) {
  Merge(R"([{"id":1,"data":{v:0.1,w:12345678901234567890123,'n':"x"}}])", false);
  EXPECT_EQ(Rows(), R"(1:A:{"v":0.1,"w":12345678901234567890123,"n":"x"}:0::0)");
  boost::json::array documents{boost::json::object{{"v", 0.1}}};
  EXPECT_NE(FillRowsText(documents, "de").find(R"({"v":0.1})"), std::string::npos);
}

TEST_F(MergeRowsTest, MultiLanguageTableKeepsOneRowPerLanguage) {
  std::int64_t stamp;
  TUpdateRecordArray actions;
  // Two rows share ID 5 and both are reported as added: in this table the ID alone does not make a
  // row unique.
  MergeServiceRows(store_, ldLngTemp, R"([{"id":5,"lang":"cs","data":{}},{"id":5,"lang":"en","data":{}}])", stamp,
                   actions, TMergeMode::Insert);
  EXPECT_EQ(actions, (TUpdateRecordArray{{uaAdded, 5}, {uaAdded, 5}}));
  EXPECT_EQ(store_.QueryText("SELECT group_concat(Lang) FROM langtemplate WHERE rowid=5"), "cs,en");
  MergeServiceRows(store_, ldLngTemp, R"([{"id":5,"lang":"de","data":{}}])", stamp, actions, TMergeMode::Update);
  EXPECT_EQ(actions, (TUpdateRecordArray{{uaUpdated, 5}}));
  EXPECT_EQ(store_.QueryText("SELECT group_concat(Lang) FROM langtemplate WHERE rowid=5"), "de,de");
}
