// TTolvaDataRow and the service row and file helpers.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "foundation/service_file_helpers.h"
#include "foundation/tolva_data_row.h"
#include "foundation/tolva_exception.h"

// Both row shapes must fill the same fields: an envelope that names table and schema and holds its
// rows under "Rows", and a bare array of rows. The numbers for id, state and lastmodifieddate come
// back as texts, so 2000001 is compared as "2000001".
TEST(TolvaDataRow, EnvelopeRowsAndDefaults) {
  TTolvaDataRow row(
      R"([{"table":"users","schema":"demo","Rows":[{"id":2000001,"data":{"username":"jana","files":["a.pdf"]},)"
      R"("lang":"CZ","state":1,"lastmodifieddate":77}]}])");
  EXPECT_TRUE(row.Valid);
  EXPECT_EQ(row.Table, "users");
  EXPECT_EQ(row.Schema, "demo");
  EXPECT_EQ(row.ID, "2000001");
  EXPECT_EQ(row.Lang, "CZ");
  EXPECT_EQ(row.State, "1");
  EXPECT_EQ(row.LastModifiedDate, "77");
  EXPECT_EQ(row.Data.as_object().at("username"), "jana");
  EXPECT_EQ(row.Files, R"(["a.pdf"])");

  // Here "data" is a string that itself holds JSON. It must be parsed into an object, or the
  // at("n") lookup below would throw. A row without "lang" gets "A".
  TTolvaDataRow plain(R"([{"id":5,"data":"{\"n\":\"x\"}"}])");
  EXPECT_TRUE(plain.Valid);
  EXPECT_EQ(plain.Data.as_object().at("n"), "x");
  EXPECT_EQ(plain.Lang, "A");

  // None of these yields a row, and the last one is cut off inside "Rows". Such a row stays
  // invalid with the ID "-1".
  for (const char* text : {"", "[]", "not json", R"({"table":"x","Rows":[)"}) {
    TTolvaDataRow bad(text);
    EXPECT_FALSE(bad.Valid) << text;
    EXPECT_EQ(bad.ID, "-1") << text;
  }
}

TEST(ServiceFileHelpers, AddressesTypesAndExpressions) {
  EXPECT_FALSE(IsOwnID(1999999));
  // 2000000 is the first own ID. Own documents have the schema in their address, while lower IDs
  // have "g" there whatever schema is passed.
  EXPECT_TRUE(IsOwnID(2000000));
  EXPECT_EQ(DocumentURL("https://s/", "demo", 1999999), "https://s/api/msds/g/1999999");
  EXPECT_EQ(DocumentURL("https://s/", "demo", 2000000), "https://s/api/msds/demo/2000000");
  EXPECT_EQ(DocumentURL("https://s/", "demo", 0), "");
  std::string name = "x", type = "y";
  MimeTypeOfFile("/tmp/report.xlsx", name, type);
  EXPECT_EQ(name, "report.xlsx");
  EXPECT_EQ(type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The strings still hold the results of the call above, so the empty values show that an
  // unmatched extension clears both outputs. The extension is compared with its case.
  MimeTypeOfFile("/tmp/REPORT.XLSX", name, type);
  EXPECT_EQ(name, "");
  EXPECT_EQ(type, "");
}

TEST(ServiceFileHelpers, JSONFieldExprByDatabaseKind) {
  using K = TDatabaseKind;
  EXPECT_EQ(JSONFieldExpr("name", K::dSQLite, TFieldAlias::None), "JsonGet(data,'name')");
  EXPECT_EQ(JSONFieldExpr("name", K::dSQLite, TFieldAlias::AsName), "JsonGet(data,'name') as name");
  EXPECT_EQ(JSONFieldExpr("name", K::dMSSQL, TFieldAlias::None), "JSON_Value(data,'$.name')");
  EXPECT_EQ(JSONFieldExpr("name", K::dPostgreSQL, TFieldAlias::AsName), "data->>'name' as name");
  // For dOther the name goes out bare, with no JSON access around it.
  EXPECT_EQ(JSONFieldExprUTF8("n_2", K::dOther, TFieldAlias::None), "n_2");
  // The name is pasted into SQL: anything beyond a plain name is refused.
  for (const char* bad : {"n') or 1=1 --", "", "a b", "n'"})
    EXPECT_THROW(JSONFieldExpr(bad, K::dSQLite, TFieldAlias::AsName), ETolvaException) << bad;
}

TEST(ServiceFileHelpers, DeleteFilesByNameKeepsOthers) {
  namespace fs = std::filesystem;
  // The process ID in the name keeps test processes running at the same time out of each other's
  // directory.
  const fs::path dir = fs::temp_directory_path() / ("tolva-del-" + std::to_string(::getpid()));
  // A directory whose stem also is "logo" shows that only files are deleted.
  fs::create_directories(dir / "logo.d");
  for (const char* f : {"logo.png", "logo.jpg", "logo2.png", "other.png"}) std::ofstream(dir / f) << "x";
  // Only the stem counts: "logo.bmp" does not exist, yet logo.png and logo.jpg go, which makes 2.
  // The stem must match whole, so logo2.png stays.
  EXPECT_EQ(DeleteFilesByName(dir.string(), "logo.bmp"), 2);
  EXPECT_TRUE(fs::exists(dir / "logo2.png"));
  EXPECT_TRUE(fs::exists(dir / "logo.d"));
  fs::remove_all(dir);
}
