// The service's row forms read into one table of raw cells.
#include <gtest/gtest.h>

#include "foundation/service_rows.h"
#include "foundation/tolva_exception.h"

namespace {

// The table as "name=raw" cells, rows separated by "|", missing cells left out.
std::string Dump(const TServiceRowTable& t) {
  // Cells come out in the table's column order, not in the order of the source row. A JSON null is
  // a present cell and prints as "null"; only kind None is left out.
  std::string out;
  for (std::size_t r = 0; r < t.RowCount(); ++r) {
    if (r) out += "|";
    // This is tracked per row because column 0 may be missing. Testing c instead would put a ";"
    // before the first printed cell.
    bool first = true;
    for (std::size_t c = 0; c < t.ColumnCount(); ++c) {
      const auto& cell = t.At(r, c);
      if (cell.kind == tolerant_json::ValueKind::None) continue;
      if (!first) out += ";";
      first = false;
      // The raw text keeps its JSON quotes, so a text cell prints as lang="cs".
      out += t.Columns()[c] + "=" + std::string(cell.raw);
    }
  }
  return out;
}

}  // namespace

// In the object form the first fieldCount values name the columns and the rest fill rows of that
// width: with 2, "id" and "data" are names, and 1 with {"a":[1]} makes the first row. In the
// expanded form a later row may add columns, as "lang" does. Names match without case and the
// first spelling stays, hence "ID=2".
TEST(ServiceRows, ReadsEveryForm) {
  struct Case {
    const char* name;
    const char* text;
    const char* rows;
  } cases[] = {
      {"expanded", R"([{"id":1,"data":{"a":1}},{"id":2,"lang":"cs"}])", R"(id=1;data={"a":1}|id=2;lang="cs")"},
      {"object form", R"({"fieldCount":2,"values":["id","data",1,{"a":[1]},2,null],"rowCount":2})",
       R"(id=1;data={"a":[1]}|id=2;data=null)"},
      {"object form in array", R"( [ {"fieldCount":1,"values":["id",7],"rowCount":1} ] )", "id=7"},
      // Only a text that begins with "fieldCount" is the object form.
      {"values before fieldCount", R"({"values":[7],"fieldCount":1})", "values=[7];fieldCount=1"},
      {"single row", R"({"id":3,"state":0})", "id=3;state=0"},
      {"bare names", "[{id:1,data:{a:\"x\"}}]", "id=1;data={a:\"x\"}"},
      {"names in any case", R"([{"ID":1},{"id":2}])", "ID=1|ID=2"},
      {"empty array", "[]", ""},
      {"blank text", "  ", ""},
      {"names only", R"({"fieldCount":2,"values":["id","data"],"rowCount":0})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dump(TServiceRowTable::Read(c.text)), c.rows) << c.name;
  }
}

TEST(ServiceRows, LooseCellsAreMarked) {
  // Both rows hold the same data, and only the unquoted name a in the first makes its cell loose.
  const auto t = TServiceRowTable::Read(R"([{"id":1,"data":{a:1}},{"id":2,"data":{"a":1}}])");
  const int data = t.ColumnIndex("data");
  // A negative index must not reach At(), so the test stops here if the column was not found.
  ASSERT_GE(data, 0);
  EXPECT_FALSE(t.At(0, data).strict);
  EXPECT_TRUE(t.At(1, data).strict);
}

TEST(ServiceRows, MalformedTextsRaise) {
  // Each text breaks one rule. With fieldCount 2, three values leave one cell for a row of two; a
  // count of 0 and a column name that is a number are refused; a broken nested "data" raises
  // although cells are kept raw; and an object form inside an array cannot be followed by another
  // row.
  const char* texts[] = {
      "abc",
      "[1,2]",
      R"([{"id":1},)",
      R"([{"id":1}] trailing)",
      R"({"fieldCount":2,"values":["id","data",1]})",
      R"({"fieldCount":0,"values":["id"]})",
      R"({"fieldCount":1,"values":[5,6]})",
      R"({"fieldCount":"x","values":["id",1]})",
      R"([{"id":1,"data":{"a":}}])",
      R"([{"fieldCount":1,"values":["id",1]},{"id":2}])",
  };
  for (const char* text : texts) EXPECT_THROW(TServiceRowTable::Read(text), ETolvaException) << text;
}
