// The report templates the stand-in serves: every template source of
// templates/ as its built .xlsx under the shared account's template files,
// each with a row of the template table that names it, its language and the
// MD5 of the bytes served; nothing else in that folder. After a template
// source changes, scripts/seed-templates brings the seed up to date (the
// built bytes differ from build to build, so their freshness is not compared).
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/file_text.h"
#include "foundation/files_folders.h"

namespace {

namespace json = boost::json;
namespace fs = std::filesystem;

TEST(SeedTemplates, EveryTemplateIsServedWithItsRow) {
  const fs::path served = fs::path(TOLVA_SEED_DIR) / "files" / "tolva" / "template";
  std::map<std::string, json::object> rows;
  const json::value table = json::parse(testing_support::ReadFileText(fs::path(TOLVA_SEED_DIR) / "tolva" / "template.json"));
  for (const json::value& row : table.as_array()) {
    const json::object& data = row.at("data").as_object();
    rows[std::string(data.at("n").as_string())] = data;
  }
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SOURCE_DIR) / "templates"))
    if (entry.path().extension() == ".tmpl" && entry.path().stem() != "example")
      expected.insert(entry.path().stem().string() + ".xlsx");
  ASSERT_FALSE(expected.empty());
  for (const std::string& name : expected) {
    SCOPED_TRACE(name + " (scripts/seed-templates brings the seed up to date)");
    const fs::path file = served / name;
    ASSERT_TRUE(fs::exists(file));
    const auto row = rows.find(name);
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->second.at("hash").as_string(), FileOrTextMD5(file.string()));
    EXPECT_EQ(row->second.at("lic").as_string(), "tolva");
    const std::string stem = fs::path(name).stem().string();
    const bool perLanguage = stem.size() > 3 && stem[stem.size() - 3] == '_';
    EXPECT_EQ(row->second.at("lang").as_string(), perLanguage ? stem.substr(stem.size() - 2) : std::string("A"));
  }
  // Workbooks are built from their sources; documents served beside them as they are (PDF) are not.
  for (const auto& entry : fs::directory_iterator(served))
    if (entry.path().extension() == ".xlsx")
      EXPECT_TRUE(expected.count(entry.path().filename().string())) << entry.path().filename() << " has no source";
  for (const auto& [name, row] : rows) {
    if (fs::path(name).extension() == ".xlsx") {
      EXPECT_TRUE(expected.count(name)) << name << " has a row but no source";
    }
  }
}

}  // namespace
