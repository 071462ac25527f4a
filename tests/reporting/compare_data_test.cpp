// The comparison report's rows over an open file and two files read from
// the data service: products in one file only, summed workplace amounts,
// only the differing rows, and file ids that are no table names.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../records/seed_store.h"
#include "reporting/compare_data.h"

using namespace reporting;
namespace json = boost::json;

namespace {

const char* kOpenFileProducts = R"([
  {"id":1,"lang":"A","data":{"prod_id":"1","nazev_prod":"Aceton","jn":"l","aou":[["2000001","20","40","0"],["2000002","5","10,5","0"]]}},
  {"id":2,"lang":"A","data":{"prod_id":"2","nazev_prod":"Líh","jn":"l","aou":[["2000001","30","50","0"]]}}
])";
// What the service answers for the files that are not open.
const char* kServiceFileB = R"([
  {"id":1,"data":{"prod_id":"1","nazev_prod":"Aceton B","jn":"l","aou":[["2000001","1","50.5","0"]]}},
  {"id":2,"data":{"prod_id":"2","nazev_prod":"Líh","jn":"l","aou":[["2000001","30","50","0"]]}},
  {"id":3,"data":{"prod_id":"3","nazev_prod":"Toluen","jn":"kg","aou":[]}}
])";
const char* kServiceFileC = R"([
  {"id":1,"data":{"prod_id":"1","nazev_prod":"Aceton","jn":"kg","aou":[["2000001","1","50,5","0"]]}},
  {"id":2,"data":{"prod_id":"2","nazev_prod":"Líh","jn":"l","aou":[["2000001","30","51","0"]]}}
])";

class CompareData : public SeedStore {
 protected:
  CompareData() : SeedStore("CZ") {
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Put(ldtable0, kOpenFileProducts);
    reg.SetServiceFetcher([this](const std::string& fn, const std::string& payload,
                                 const std::string&) -> std::optional<std::string> {
      asked.push_back(fn + " " + payload);
      const std::string table(json::parse(payload).as_object().at("t").as_string());
      if (table == "t2000002") return std::string(kServiceFileB);
      if (table == "t2000003") return std::string(kServiceFileC);
      return std::nullopt;
    });
  }
  std::vector<std::string> Rows(const std::vector<std::string>& files, const std::string& key, bool onlyDiffering) {
    std::vector<std::string> out;
    for (const auto& row : BuildCompareData(reg, files, key, "demo", "CZ", onlyDiffering)) {
      std::string line;
      for (const auto& [name, value] : row.as_object())
        if (name != "ID") line += std::string(value.as_string()) + "|";
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(CompareData, RowsOverOpenAndUnopenedFiles) {
  const std::string open = reg.GetObject(ldtable0)->ServiceName();
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* key;
    bool onlyDiffering;
    std::vector<std::string> rows;
  } cases[] = {
      {"stored amounts summed with 4 decimals; a product in one file only is empty elsewhere",
       {open, "t2000002"}, "skl", false,
       {"1|Aceton|50,5000|50,5000|", "2|Líh|50,0000|50,0000|", "3|Toluen|||"}},
      // Its workplace list is empty, so both values show empty: still a difference.
      {"only differing: a product missing from a file differs", {open, "t2000002"}, "skl", true, {"3|Toluen|||"}},
      {"three files, the first two agree and the third differs", {open, "t2000002", "t2000003"}, "skl", true,
       {"2|Líh|50,0000|50,0000|51,0000|", "3|Toluen||||"}},
      {"a text column", {open, "t2000003"}, "jn", true, {"1|Aceton|l|kg|"}},
      {"a file id that is no table name reads nothing", {open, "t1; drop"}, "jn", false,
       {"1|Aceton|l||", "2|Líh|l||"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.files, c.key, c.onlyDiffering), c.rows) << c.what;
  // The open file is read from its table; only the others were asked for, each as a whole table.
  for (const std::string& call : asked) {
    EXPECT_EQ(call.find(open + "\""), std::string::npos) << call;
    EXPECT_NE(call.find("\"lmd\":0"), std::string::npos) << call;
  }
  EXPECT_FALSE(asked.empty());
}
