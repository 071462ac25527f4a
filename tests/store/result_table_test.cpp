// The result table over a small store table: hidden identifiers, lookups,
// conversions, merges and sorts.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "store/load_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

namespace {

// Three rows that differ where conversions matter. Row 5 has a value in each column, with v a
// number and l an array. Row 7 has no Amount, v as the text "1,5" and l as a plain text. Row 9 has
// no Name and no v, and its l is the text "[]".
class ResultTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ExecuteBatch(
        "CREATE TABLE t(ID INTEGER PRIMARY KEY, Name TEXT, Amount REAL, Data TEXT);"
        "INSERT INTO t VALUES(5,'Čepro',1.5,'{\"n\":\"a\",\"v\":12,\"l\":[\"x\",\"y\"]}');"
        "INSERT INTO t VALUES(7,'beta',NULL,'{\"n\":\"b\",\"v\":\"1,5\",\"l\":\"abc\"}');"
        "INSERT INTO t VALUES(9,NULL,3,'{\"n\":\"c\",\"l\":\"[]\"}');");
  }

  // The last argument is kept with the result, and the first test reads the same value back
  // through Options().
  std::unique_ptr<TSQLTolvaTableDB> Query(const std::string& sql) {
    return TSQLTolvaTableDB::CreateForStatement(store_, sql, 0x004);
  }

  SqliteStore store_;
};

// Puts ";" after each value, so a null cell shows as an empty entry: names ending in null give
// "Čepro;beta;;". GetColToArray leaves its target alone for an unknown column, so that case gives
// "".
std::string Column(const TSQLTolvaTableDB& t, std::string_view name) {
  std::vector<std::string> values;
  t.GetColToArray(name, values);
  std::string out;
  for (const auto& v : values) out += v + ";";
  return out;
}

}  // namespace

// Row 0 holds the column names and data rows count from 1. The ID column is taken out of the
// visible ones, so three selected columns leave FieldCount at 2 and Name becomes column 0. The
// identifiers stay reachable by row, as a list, or under the name "ID".
TEST_F(ResultTableTest, HidesIdentifiersAndKeepsCells) {
  auto t = Query("SELECT ID, Name, JsonGet(Data,'v') AS v FROM t ORDER BY ID");
  EXPECT_TRUE(t->HasIDColumn());
  EXPECT_EQ(t->Options(), 0x004);
  ASSERT_EQ(t->FieldCount(), 2);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->GetU(0, 0), "Name");
  EXPECT_EQ(t->GetU(1, 0), "Čepro");
  EXPECT_EQ(t->GetU(1, 1), "12");
  // GetU gives "" for a null cell and for a place outside the table alike; IsNull tells a null
  // from an empty text.
  EXPECT_TRUE(t->IsNull(3, 0));
  EXPECT_EQ(t->GetU(3, 0), "");
  EXPECT_EQ(t->GetU(4, 0), "");   // past the last row
  EXPECT_EQ(t->GetU(1, 5), "");   // past the last column
  EXPECT_EQ(t->IDColumnHiddenValue(2), 7);
  EXPECT_EQ(t->GetString(1, 0), QString::fromUtf8("Čepro"));
  std::vector<std::int64_t> ids;
  t->GetIDs(ids);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7, 9}));
  EXPECT_EQ(Column(*t, "ID"), "5;7;9;");
}

// Hiding the only column would leave nothing to show, so it stays visible and HasIDColumn is
// false. GetIDs still returns the identifiers, so callers need not treat this case apart.
TEST_F(ResultTableTest, IdentifierOnlyQueryKeepsItVisible) {
  auto t = Query("select Id from t order by ID");
  EXPECT_FALSE(t->HasIDColumn());
  EXPECT_EQ(t->FieldCount(), 1);
  EXPECT_TRUE(t->HasData());
  EXPECT_EQ(t->GetU(1, 0), "5");
  std::vector<std::int64_t> ids;
  t->GetIDs(ids);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7, 9}));
}

TEST_F(ResultTableTest, HasData) {
  struct Case {
    const char* sql;
    bool hasData;
  } cases[] = {
      {"SELECT ID, Name FROM t ORDER BY ID", true},
      {"SELECT ID, Name FROM t ORDER BY ID DESC", false},  // first cell null, further rows exist
      {"SELECT ID, Name FROM t WHERE ID < 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(c.sql)->HasData(), c.hasData) << c.sql;
  // An empty result still has its header row with the single name "ID", but no data.
  EXPECT_FALSE(TSQLTolvaTableDB::CreateEmpty()->HasData());
  EXPECT_EQ(TSQLTolvaTableDB::CreateEmpty()->GetU(0, 0), "ID");
  // A faulty statement raises when the result is created; no half-filled table is returned.
  EXPECT_THROW(Query("SELECT nothing FROM nowhere"), ETolvaException);
}

// Case is ignored for column names and for values, also beyond ASCII, so "čEPRO" finds "Čepro".
// FindKeyRow returns a row counted from 1, or -1 when either the value or the column is missing.
TEST_F(ResultTableTest, LookupsIgnoreCase) {
  auto t = Query("SELECT ID, Name, JsonGet(Data,'n') AS n FROM t ORDER BY ID");
  EXPECT_EQ(t->FindKeyRow("čEPRO", "NAME"), 1);
  EXPECT_EQ(t->FindKeyRow("BETA", "name"), 2);
  EXPECT_EQ(t->FindKeyRow("gamma", "name"), -1);
  EXPECT_EQ(t->FindKeyRow("beta", "missing"), -1);
  EXPECT_EQ(t->LookupUTF8("Beta", "name", "n"), "b");
  EXPECT_EQ(t->LookupUTF8("Beta", "name", "missing"), "");
  EXPECT_EQ(t->LookupUTF8("gamma", "name", "n"), "");
  EXPECT_EQ(t->LookupString("čepro", "name", "n"), QString("a"));
  EXPECT_EQ(t->GetFirstRowVar("n").asText(), "a");
  // An unknown column gives the kind Empty, while a null cell gives Null, so the two can be told
  // apart here, unlike with the text lookups, which return "" for both.
  EXPECT_EQ(t->GetFirstRowVar("missing").kind(), TVariant::Kind::Empty);
}

// Amount has a declared type and becomes Float. JsonGet is an expression without a declared type,
// so v and l stay Unknown, and GetFloat has to read their text, with either a point or a comma as
// the decimal sign.
TEST_F(ResultTableTest, ValuesByColumnType) {
  auto t = Query("SELECT ID, Amount, JsonGet(Data,'v') AS v, JsonGet(Data,'l') AS l FROM t ORDER BY ID");
  EXPECT_EQ(t->FieldType(0), TSQLFieldType::Float);
  EXPECT_EQ(t->FieldType(1), TSQLFieldType::Unknown);
  EXPECT_DOUBLE_EQ(t->GetVariant(1, 0).asFloat(), 1.5);
  EXPECT_EQ(t->GetVariant(2, 0).kind(), TVariant::Kind::Null);
  EXPECT_DOUBLE_EQ(t->GetFloat(1, 1), 12);
  EXPECT_DOUBLE_EQ(t->GetFloat(2, 1), 1.5);  // "1,5"
  EXPECT_DOUBLE_EQ(t->GetFloat(1, 0), 1.5);  // "1.5"
  EXPECT_DOUBLE_EQ(t->GetFloat(3, 1), 0);    // null
  // A JSON array gives its items, a text that is no array becomes a single item, and "[]" gives
  // none.
  EXPECT_EQ(t->GetJSONToArray(1, 2), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(t->GetJSONToArray(2, 2), (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(t->GetJSONToArray(3, 2).empty());
  EXPECT_EQ(t->GetRowToJSONArray(2), (std::vector<std::string>{"", "1,5", "abc"}));
}

// The quoted SQL list has the bracketed form that an In condition takes. An unknown column gives
// "" and not "()", so a caller can tell it from a list without entries.
TEST_F(ResultTableTest, ColumnLists) {
  auto t = Query("SELECT ID, Name, JsonGet(Data,'n') AS n FROM t ORDER BY ID");
  EXPECT_EQ(t->GetColToJSONArray("n"), R"(["a","b","c"])");
  EXPECT_EQ(t->GetColToJSONArray(7), "");
  EXPECT_EQ(t->GetColToSQLList("n", TSQLNumbers::Quoted), "('a','b','c')");
  EXPECT_EQ(t->GetColToSQLList("ID", TSQLNumbers::Bare), "(5,7,9)");
  EXPECT_EQ(t->GetColToSQLList("missing", TSQLNumbers::Quoted), "");
  std::vector<std::string> kept{"unchanged"};
  // The vector is neither filled nor cleared when the column is missing, so a caller that reuses
  // one keeps its old content.
  t->GetColToArray("missing", kept);
  EXPECT_EQ(kept, std::vector<std::string>{"unchanged"});
}

// The hidden identifier comes back as the first member, "id". A JSON number is written bare and a
// text quoted, so v is 12 in one row and "1,5" in the next, and the REAL column shows 3 as 3.0.
TEST_F(ResultTableTest, JsonWithIdentifiers) {
  auto t = Query("SELECT ID, Name, Amount, JsonGet(Data,'v') AS v FROM t ORDER BY ID");
  // One line per row; numbers keep the text they were stored with.
  EXPECT_EQ(t->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects),
            "[{\"id\":5,\"Name\":\"Čepro\",\"Amount\":1.5,\"v\":12},\n"
            "{\"id\":7,\"Name\":\"beta\",\"Amount\":null,\"v\":\"1,5\"},\n"
            "{\"id\":9,\"Name\":null,\"Amount\":3.0,\"v\":null}]");
  // The two numbers are the first and last row, counted from 1 and both included, so 2, 2 writes
  // only the row with ID 7. fieldCount includes the id, hence 4.
  EXPECT_EQ(t->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Compact, 2, 2),
            R"({"fieldCount":4,"values":["id","Name","Amount","v",7,"beta",null,"1,5"],"rowCount":1})");
  EXPECT_EQ(Query("SELECT ID, Name FROM t WHERE ID < 0")->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects), "[]");
}

// The 23-digit number is too long for 64 bits and would be rounded as a double, so the cells have
// to be written from their text. Data itself is a text column and is therefore written as an
// escaped string, not as a nested object.
TEST_F(ResultTableTest, NumbersAreWrittenAsStored) {
  store_.ExecuteBatch("CREATE TABLE n(ID INTEGER PRIMARY KEY, Data TEXT);"
                      "INSERT INTO n VALUES(1,'{\"a\":0.1,\"b\":12345678901234567890123}');");
  auto t = Query("SELECT ID, Data, JsonGet(Data,'a') AS a FROM n");
  EXPECT_EQ(t->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects),
            R"([{"id":1,"Data":"{\"a\":0.1,\"b\":12345678901234567890123}","a":0.1}])");
}

TEST_F(ResultTableTest, CopyIsIndependent) {
  auto t = Query("SELECT ID, Name FROM t ORDER BY ID");
  auto copy = TSQLTolvaTableDB::CreateCopy(*t);
  EXPECT_EQ(copy->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects), t->ToJSONWithID(TSQLTolvaTableDB::TRowsForm::Objects));
  EXPECT_TRUE(copy->HasIDColumn());
  // Deleting from the copy must not reach the source, which still has its three rows.
  copy->DeleteID(5);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(copy->RowCount(), 2);
}

// An unlisted value is placed before the first listed one, and two unlisted values compare as
// equal. The sorts further down show the same rule for rows.
TEST(OrderList, ComparesPlaces) {
  const TOrderList list({"b", "a"});
  EXPECT_LT(list.CompareOrderPosition("b", "a"), 0);
  EXPECT_GT(list.CompareOrderPosition("a", "x"), 0) << "unlisted values come first";
  EXPECT_EQ(list.CompareOrderPosition("x", "y"), 0);
}

TEST_F(ResultTableTest, MergeByIdReplacesAndAppends) {
  auto mine = Query("SELECT ID, Name FROM t WHERE ID IN (5,7) ORDER BY ID");
  store_.ExecuteBatch("UPDATE t SET Name='five' WHERE ID=5; INSERT INTO t VALUES(11,'eleven',0,'{}');");
  auto other = Query("SELECT ID, Name FROM t WHERE ID IN (5,11) ORDER BY ID");
  // Row 5 is in both results and takes the new name in its old place; row 11 is new and goes to
  // the end; row 7 is not in the other result and stays as it was.
  mine->MergeByID(*other);
  EXPECT_EQ(mine->RowCount(), 3);
  EXPECT_EQ(Column(*mine, "ID"), "5;7;11;");
  EXPECT_EQ(Column(*mine, "Name"), "five;beta;eleven;");

  // Appending does not compare identifiers, so 5 and 11 now appear twice. DeleteID then removes
  // both rows with ID 5, not just the first, and a second call finds none and returns false.
  mine->AppendTable(*other);
  EXPECT_EQ(Column(*mine, "ID"), "5;7;11;5;11;");
  EXPECT_TRUE(mine->DeleteID(5));
  EXPECT_EQ(Column(*mine, "ID"), "7;11;11;");
  EXPECT_FALSE(mine->DeleteID(5));

  // Merging into a result without rows takes over the other's rows, and merging one without rows
  // changes nothing.
  auto empty = Query("SELECT ID, Name FROM t WHERE ID < 0");
  empty->MergeByID(*other);
  EXPECT_EQ(Column(*empty, "Name"), "five;eleven;");
  auto none = Query("SELECT ID, Name FROM t WHERE ID < 0");
  mine->MergeByID(*none);
  EXPECT_EQ(mine->RowCount(), 3);
}

// Rows replaced over and over (as the update pull does) leave the texts of
// every row right, also after the replaced texts are dropped; a result merged
// with itself keeps its texts.
TEST_F(ResultTableTest, RepeatedMergesKeepEveryText) {
  auto mine = Query("SELECT ID, Name FROM t ORDER BY ID");
  auto changed = TSQLTolvaTableDB::CreateForRows({"Name"}, {7}, {{std::string(200, 'x')}});
  // Each round drops a text of over 200 bytes, in total more than 2 MB, so the store of texts has
  // to be tidied along the way. The number at the front makes each text different, so a stale cell
  // shows at once, and ASSERT stops in the round where it first happens.
  for (int i = 0; i < 12000; ++i) {
    const std::string name = std::to_string(i) + std::string(200, 'n');
    changed = TSQLTolvaTableDB::CreateForRows({"Name"}, {7}, {{name}});
    mine->MergeByID(*changed);
    ASSERT_EQ(mine->GetU(2, 0), name) << i;
  }
  EXPECT_EQ(mine->GetU(1, 0), "Čepro");
  EXPECT_TRUE(mine->IsNull(3, 0));
  // Source and target are the same object here, so texts are read from the very table that is
  // being changed. No row may be added, as the identifiers match.
  mine->MergeByID(*mine);
  EXPECT_EQ(Column(*mine, "ID"), "5;7;9;");
  EXPECT_EQ(mine->GetU(1, 0), "Čepro");
  EXPECT_EQ(mine->GetU(2, 0), "11999" + std::string(200, 'n'));
  EXPECT_TRUE(mine->IsNull(3, 0));
}

// Cells keep their text whatever its size: empty, null, and texts longer
// than a cell's size field holds (16 MB), through a statement, a merge, the
// compaction of dropped texts (which moves the texts kept) and a copy.
TEST_F(ResultTableTest, KeepsTextsOfEverySize) {
  const std::string big(std::size_t{1} << 24, 'b');  // one byte over the inline size
  const std::string bigger = big + "end";
  // Row 11 has an empty name while row 9 has a null one; the checks below follow both to see that
  // they never turn into each other.
  store_.ExecuteBatch("INSERT INTO t VALUES(11,'',NULL,NULL);");
  for (int id : {12, 13}) {
    SqliteStatement insert = store_.Prepare("INSERT INTO t(ID, Name) VALUES(?, ?)");
    insert.BindInt64(1, id).BindText(2, big);
    insert.Step();
  }
  // Ordered by ID, the new rows 11, 12 and 13 are result rows 4, 5 and 6, so the two big texts are
  // at 5 and 6.
  auto mine = Query("SELECT ID, Name FROM t ORDER BY ID");
  ASSERT_EQ(mine->RowCount(), 6);
  EXPECT_EQ(mine->GetU(5, 0), big);
  EXPECT_EQ(mine->GetU(6, 0), big);
  EXPECT_FALSE(mine->IsNull(4, 0));
  EXPECT_EQ(mine->GetU(4, 0), "");
  EXPECT_TRUE(mine->IsNull(3, 0));
  // A short text gives way to one past the size limit and another to a short one, so a replaced
  // cell must work whichever way its size changes.
  mine->MergeByID(*TSQLTolvaTableDB::CreateForRows({"Name"}, {5, 7}, {{bigger}, {"gamma"}}));
  EXPECT_EQ(mine->GetU(1, 0), bigger);
  EXPECT_EQ(mine->GetU(2, 0), "gamma");
  // Most of the texts are dropped now: the kept ones move.
  EXPECT_TRUE(mine->DeleteID(12));
  EXPECT_TRUE(mine->DeleteID(13));
  EXPECT_EQ(Column(*mine, "ID"), "5;7;9;11;");
  EXPECT_EQ(mine->GetU(1, 0), bigger);
  EXPECT_EQ(mine->GetU(2, 0), "gamma");
  EXPECT_TRUE(mine->IsNull(3, 0));
  EXPECT_EQ(mine->GetU(4, 0), "");
  auto copy = TSQLTolvaTableDB::CreateCopy(*mine);
  EXPECT_EQ(copy->GetU(1, 0), bigger);
  EXPECT_TRUE(copy->IsNull(3, 0));
}

// Row 7 is not in {9, 5} and comes first, followed by 9 and 5 in the listed order. Sorting by
// value accepts the order as texts separated by ";" or as a JSON array.
TEST_F(ResultTableTest, SortsByListedOrder) {
  auto t = Query("SELECT ID, JsonGet(Data,'n') AS n FROM t ORDER BY ID");
  t->SortByIDOrder({9, 5});
  EXPECT_EQ(Column(*t, "ID"), "7;9;5;");  // 7 is not listed: first
  t->SortByValueOrder("b;a", 0);
  EXPECT_EQ(Column(*t, "n"), "c;b;a;");
  t->SortByValueOrder(R"(["a","c"])", 0);
  EXPECT_EQ(Column(*t, "n"), "b;a;c;");
  t->SortByValueOrder("c", 0);  // one value: unchanged
  // The second argument is the column to sort by; -1 names none, so the order "b;a;c;" left by the
  // JSON list remains.
  t->SortByValueOrder("c;a;b", -1);
  EXPECT_EQ(Column(*t, "n"), "b;a;c;");
}

// The position starts before the first row, so the first Step() lands on row 1. After the last row
// it keeps returning false until ResetStep() goes back to the start.
TEST_F(ResultTableTest, StepsRowByRow) {
  auto t = Query("SELECT ID, Name FROM t");
  int rows = 0;
  while (t->Step()) ++rows;
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(t->Step());
  t->ResetStep();
  EXPECT_TRUE(t->Step());
  EXPECT_EQ(t->StepRow(), 1);
}

TEST_F(ResultTableTest, ColumnTypesOfTables) {
  store_.ExecuteBatch("CREATE TABLE m(ID INTEGER PRIMARY KEY, Data TEXT);"
                      "INSERT INTO m VALUES(1,'{\"revize\":\"2\",\"filetyp\":\"3\",\"x\":\"4\"}');");
  auto t = Query("SELECT ID, JsonGet(Data,'revize') AS revize, JsonGet(Data,'filetyp') AS filetyp, "
                 "JsonGet(Data,'x') AS x FROM m");
  // For this data set the types come from field names: revize is Float and filetyp Integer, while
  // x is not known and stays Unknown. The cells still hold texts; the type decides how GetVariant
  // reads "3".
  t->SetFieldTypesForDataSet(ldMSDSI);
  EXPECT_EQ(t->FieldType(0), TSQLFieldType::Float);
  EXPECT_EQ(t->FieldType(1), TSQLFieldType::Integer);
  EXPECT_EQ(t->FieldType(2), TSQLFieldType::Unknown);
  EXPECT_EQ(t->GetVariant(1, 1).asInteger(), 3);
  // The pairs give a field name and a type number, here 5 for DateTime and 2 for Text. They also
  // replace a type set earlier, as revize goes from Float to Text.
  t->SetFieldTypesForDataSet(ldtable4, {{"x", 5}, {"revize", 2}});
  EXPECT_EQ(t->FieldType(2), TSQLFieldType::DateTime);
  EXPECT_EQ(t->FieldType(0), TSQLFieldType::Text);
}

// A text that is no real date, such as "2024-02-30", sorts before any date, even 1900-01-01, and
// two such texts are equal. Dates are compared by value: "2020-3-5" equals "2020-03-05", which a
// comparison of the texts would miss.
TEST(CompareDataDates, ReadsDataDates) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"2024-01-31", "2024-02-01", -1}, {"2024-02-01", "2024-01-31", 1}, {"2024-02-01", "2024-02-01", 0},
               {"", "2024-02-01", -1},           {"garbage", "", 0},           {"2024-02-30", "1900-01-01", -1},
               // Day and month of one digit, as dates are read everywhere else.
               {"2020-3-5", "2020-03-04", 1},    {"2020-3-5", "2020-03-05", 0}};
  for (const auto& c : cases) EXPECT_EQ(CompareDataDates(c.a, c.b), c.expected) << c.a << " " << c.b;
}
