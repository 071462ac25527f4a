// JsonGet over a table of record texts.
#include <gtest/gtest.h>

#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"

namespace {

// One table of Data texts with their row numbers, as the store keeps them.
class JsonGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ExecuteBatch("CREATE TABLE r(ID INTEGER PRIMARY KEY, Data TEXT);");
    const char* rows[] = {
        R"({"n":"abc","v":12,"f":1.5,"o":{"a":[1,"}"]},"l":[1,2],"t":true,"x":false,"z":null})",
        R"({ "n" : "Ř\u00e1dek \"q\"" , "v" : -7 , "big" : 12345678901234567890 })",
        R"({"N":"upper","s":"a\\"})",
        R"({"k\u0065y":"escaped name","n":""})",
        R"({})",
        R"({"n":"broken)",
        R"(not json)",
        R"({n:"bare names","v":3})",
        R"({"n":"first","n":"second","N":"third"})",
        R"({"n":"kept" "v":1})",
        R"({"v":1e2,"f":-0.0,"t":"tab\there","x":0.1,"o":[],"big":-9223372036854775808})",
        R"({"v":tru,"f":,"n":"after"})",
    };
    // Identifiers follow the order of the array from 1, and the tests name rows by them. A text
    // inserted in the middle would shift every later number, so new ones belong at the end.
    int id = 1;
    for (const char* data : rows) {
      store_.Execute("INSERT INTO r VALUES(?1,?2)", {std::int64_t{id++}, std::string_view(data)});
    }
    store_.Execute("INSERT INTO r VALUES(100,NULL)");
    store_.Execute("INSERT INTO r VALUES(101,5)");
  }

  // Gives the value as text, or nothing when it is NULL. A number and a string with the same
  // digits look alike here, so TypeOf is checked as well.
  std::optional<std::string> Get(int id, const char* field) {
    return store_.QueryText("SELECT JsonGet(Data,?2) FROM r WHERE ID=?1",
                            {std::int64_t{id}, std::string_view(field)});
  }
  std::optional<std::string> TypeOf(int id, const char* field) {
    return store_.QueryText("SELECT typeof(JsonGet(Data,?2)) FROM r WHERE ID=?1",
                            {std::int64_t{id}, std::string_view(field)});
  }

  SqliteStore store_;
};

}  // namespace

TEST_F(JsonGetTest, ValuesOfTopLevelFields) {
  struct Case {
    int id;
    const char* field;
    std::optional<std::string> value;
    const char* type;
  } cases[] = {
      {1, "n", "abc", "text"},
      {1, "v", "12", "integer"},
      {1, "f", "1.5", "real"},
      {1, "o", R"({"a":[1,"}"]})", "text"},
      {1, "l", "[1,2]", "text"},
      {1, "t", "1", "integer"},
      {1, "x", "0", "integer"},
      {1, "z", std::nullopt, "null"},
      {1, "a", std::nullopt, "null"},  // nested members are not top-level fields
      {1, "missing", std::nullopt, "null"},
      {2, "n", "Řádek \"q\"", "text"},
      {2, "v", "-7", "integer"},
      {2, "big", "1.23456789012346e+19", "real"},
      {3, "n", "upper", "text"},  // names compare without regard to ASCII case
      {3, "s", "a\\", "text"},
      {4, "key", "escaped name", "text"},
      {4, "n", "", "text"},
      {5, "n", std::nullopt, "null"},
      {6, "n", std::nullopt, "null"},  // unterminated text
      {7, "n", std::nullopt, "null"},
      {8, "n", "bare names", "text"},
      {8, "v", "3", "integer"},
      {100, "n", std::nullopt, "null"},  // NULL data
      {101, "n", std::nullopt, "null"},  // data that is not text
  };
  // Both checks are needed: the empty "n" of row 4 is text, whereas a missing field is NULL, and
  // true is an integer 1.
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.id, c.field), c.value) << c.id << " " << c.field;
    EXPECT_EQ(TypeOf(c.id, c.field), c.type) << c.id << " " << c.field;
  }
}

TEST_F(JsonGetTest, SelectsRowsLikeTheQueryBuilderWritesThem) {
  EXPECT_EQ(store_.QueryInt64("SELECT count(*) FROM r WHERE JsonGet(data,'n') = 'abc'"), 1);
  // LIKE ignores the case of ASCII letters, so '%BC%' finds "abc".
  EXPECT_EQ(store_.QueryInt64("SELECT count(*) FROM r WHERE JsonGet(data,'n') like '%BC%'"), 1);
  // Rows 1, 8 and 11 count, with 12, 3 and 1e2. Row 10 lacks the comma before "v", so that field
  // is not read.
  EXPECT_EQ(store_.QueryInt64("SELECT count(*) FROM r WHERE JsonGet(data,'v') > 0"), 3);
  // Reading goes only as far as the text holds up. Row 10 has its "n" before the damage and is
  // found, row 12 has it after the broken value "tru" and is not. The empty text of row 4 is not
  // NULL.
  EXPECT_EQ(store_.QueryText("SELECT group_concat(ID) FROM r WHERE JsonGet(data,'n') IS NOT NULL "
                             "ORDER BY ID"),
            "1,2,3,4,8,9,10");
}

// A member select reads each field as the statement with one JsonGet a field
// reads it: the same cells, nulls, names and types, for every record text.
TEST_F(JsonGetTest, MemberSelectReadsFieldsAsJsonGetDoes) {
  // A real column between the fields; "n" twice, "N" as another case of it.
  const char* fields[] = {"n", "v", "f", "o", "l", "t", "x", "z", "a", "missing", "big", "s", "key", "N", "n"};
  std::string sql = "select ID";
  TMemberSelect select;
  select.sql = "select ID ,Data as d ,data from r order by ID";
  // Counted from 0 in the statement above: ID is 0, d is 1, and the record text to read the
  // members from is 2.
  select.dataColumn = 2;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i == 1) {
      sql += " ,Data as d";
      // A real column names its place in the statement, here 1. The member columns below give -1
      // and a field name instead.
      select.columns.push_back({"d", 1, ""});
    }
    sql += std::string(" ,JsonGet(data,'") + fields[i] + "') as " + fields[i];
    select.columns.push_back({fields[i], -1, fields[i]});
  }
  sql += " from r order by ID";

  const auto expected = TSQLTolvaTableDB::CreateForStatement(store_, sql);
  const auto members = TSQLTolvaTableDB::CreateForMembers(store_, select);
  // The loops index both tables by the expected sizes, so a difference has to stop the test here.
  ASSERT_EQ(members->RowCount(), expected->RowCount());
  ASSERT_EQ(members->FieldCount(), expected->FieldCount());
  EXPECT_TRUE(members->HasIDColumn());
  for (int c = 0; c < expected->FieldCount(); ++c) {
    // Row 0 holds the column names and the data starts at row 1. The identifier is hidden, so
    // column 0 is the first "n", 1 is d and 2 is "v".
    EXPECT_EQ(members->GetU(0, c), expected->GetU(0, c)) << c;
    EXPECT_EQ(members->FieldType(c), expected->FieldType(c)) << c;
  }
  for (int r = 1; r <= expected->RowCount(); ++r) {
    EXPECT_EQ(members->IDColumnHiddenValue(r), expected->IDColumnHiddenValue(r)) << r;
    for (int c = 0; c < expected->FieldCount(); ++c) {
      EXPECT_EQ(members->IsNull(r, c), expected->IsNull(r, c)) << "row " << r << " " << expected->GetU(0, c);
      EXPECT_EQ(members->GetU(r, c), expected->GetU(r, c)) << "row " << r << " " << expected->GetU(0, c);
    }
  }
  // Spot checks of what both read.
  EXPECT_EQ(members->GetU(9, 0), "first");
  EXPECT_EQ(members->GetU(10, 0), "kept");
  EXPECT_TRUE(members->IsNull(10, 2));
  // 1e2 is a real, so its text keeps a decimal place.
  EXPECT_EQ(members->GetU(11, 2), "100.0");
}
