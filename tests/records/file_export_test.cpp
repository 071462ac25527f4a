// The exchange form of a data file: built from the store in its field order,
// read back equal, refused when it is not one, and changed by imported amounts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/file_export.h"
#include "seed_store.h"

namespace json = boost::json;

namespace {

// Checks a data file's exchange form from the store to JSON and back. The fixture adds the file's
// table and its workplace list to the registry and then seeds both, and BuildFileExport gathers
// them into a TFileExport. FileExportToJson and FileExportFromJson carry that to text and back,
// while FileExportCountsMatch compares the stated counts with the lists. The tests on bare texts
// and on amounts need no store and work on literals or on a one-row export from OneProduct.
class FileExport : public SeedStore {
 protected:
  FileExport() : SeedStore("CZ") {
    Seed(ldFiles, "files", "demo");
    // AddTable returns the slot it used. The tests address the tables by these constants, so
    // another slot would make the seeding below fill the wrong table.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    EXPECT_EQ(reg.AddTable(ldaou0, 2000001), ldaou0);
    Seed(ldtable0, "t2000001", "demo");
    Seed(ldaou0, "t2000001_aoulist", "demo");
  }
};

TFileExport OneProduct(const std::string& data) {
  TFileExport f;
  // The "P1" in the last field is what the amount update finds the product by: the grams case has
  // no prod_id in its data and is still matched.
  f.Rows.push_back({7, data, "A", 0, "P1"});
  f.RowCount = 1;
  return f;
}

}  // namespace

TEST_F(FileExport, BuiltFromTheStoreInFieldOrderAndReadBackEqual) {
  const TFileExport file = BuildFileExport(reg, ldtable0, TExportLanguages::Current);
  EXPECT_EQ(file.FileName, "Sklad chemikálií");
  EXPECT_EQ(file.RemoteFileName, "t2000001");
  ASSERT_GE(file.Rows.size(), 3u);
  EXPECT_EQ(file.RowCount, static_cast<int>(file.Rows.size()));
  EXPECT_EQ(file.Rows[0].ID, 2000001);
  EXPECT_EQ(file.Rows[0].Lang, "A");
  EXPECT_EQ(file.Rows[0].IndexChar, "1");
  EXPECT_EQ(file.Rows[0].IndexInt, 2000002);  // its sheet
  EXPECT_EQ(file.Rows[1].IndexInt, 0);        // none
  ASSERT_EQ(file.Aou.size(), 2u);
  EXPECT_EQ(file.Aou[0].Lang, "CZ");
  EXPECT_EQ(file.AouCount, 2);

  const std::string text = FileExportToJson(file);
  const json::object o = json::parse(text).as_object();
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  // The key order is part of the form, so the keys are compared as a list, not as a set.
  EXPECT_EQ(keys, (std::vector<std::string>{"FileName", "RemoteFileName", "RowCount", "AouCount", "TimeStamp",
                                            "Rows", "Aou"}));
  keys.clear();
  for (const auto& kv : o.at("Rows").as_array()[0].as_object()) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ID", "Data", "Lang", "IndexInt", "IndexChar"}));
  EXPECT_TRUE(o.at("Rows").as_array()[0].as_object().at("Data").is_object());  // raw JSON, not a text

  const auto back = FileExportFromJson(text);
  ASSERT_TRUE(back);
  // Writing the parsed file again and comparing the texts covers the whole written form at once,
  // including the order of rows and keys.
  EXPECT_EQ(FileExportToJson(*back), text);
  EXPECT_TRUE(FileExportCountsMatch(*back));
}

TEST_F(FileExport, RecordTextsInRunsAreTheRecordsOfTheExchangeForm) {
  const TFileExport file = BuildFileExport(reg, ldtable0, TExportLanguages::Current);
  // Without rows the export keeps its names and workplaces, so the records can be fetched
  // separately in runs.
  const TFileExport bare = BuildFileExport(reg, ldtable0, TExportLanguages::Current, TExportRows::None);
  EXPECT_TRUE(bare.Rows.empty());
  EXPECT_EQ(bare.Aou.size(), file.Aou.size());
  EXPECT_EQ(bare.RemoteFileName, file.RemoteFileName);
  // A limit of 0 means no limit, so a single call has to return the whole file; 1 and 2 force many
  // runs.
  for (std::size_t limit : {0u, 1u, 2u, 100u}) {
    std::vector<std::string> texts;
    std::int64_t after = 0;
    // The bound ends the loop even if lastId did not advance. With limit 1 it allows for at most
    // 50 records.
    for (int run = 0; run < 50; ++run) {
      const TFileRecordTexts part = ReadFileRecordTexts(reg, ldtable0, after, limit);
      if (part.data.empty()) break;
      texts.insert(texts.end(), part.data.begin(), part.data.end());
      if (limit > 0) {
        EXPECT_LE(part.data.size(), limit);
      }
      // The next run starts behind the last ID returned, so no record is read twice and none is
      // skipped.
      after = part.lastId;
      if (limit == 0) break;
    }
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(texts.size(), file.Rows.size()) << limit;
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], file.Rows[i].Data) << limit;
  }
  // Reading on after the last record gives an empty part, which is the sign the loop above ends
  // on.
  EXPECT_TRUE(ReadFileRecordTexts(reg, ldtable0, file.Rows.back().ID, 0).data.empty());
}

TEST(FileExportText, WhatIsNoExchangeFormIsRefusedOrCaughtByItsCounts) {
  // Refusal covers broken JSON, a wrong top-level type, missing members and wrong member types:
  // RowCount as the text "1" and a row ID as the text "x" are each enough.
  for (const char* text : {"", "[]", "{}", "not json", R"({"FileName":"a","RemoteFileName":"t","RowCount":"1",
      "AouCount":0,"TimeStamp":"","Rows":[],"Aou":[]})",
                           R"({"FileName":"a","RemoteFileName":"t","RowCount":0,"AouCount":0,"TimeStamp":"",
      "Rows":[{"ID":"x","Data":{},"Lang":"A","IndexInt":0,"IndexChar":""}],"Aou":[]})"})
    EXPECT_FALSE(FileExportFromJson(text)) << text;
  // A count of 2 with a single row is well formed, so parsing accepts it; a caller has to ask
  // FileExportCountsMatch to notice the difference.
  const auto counted = FileExportFromJson(R"({"FileName":"a","RemoteFileName":"t","RowCount":2,"AouCount":0,
      "TimeStamp":"","Rows":[{"ID":1,"Data":{},"Lang":"A","IndexInt":0,"IndexChar":""}],"Aou":[]})");
  ASSERT_TRUE(counted);
  EXPECT_FALSE(FileExportCountsMatch(*counted));
}

// A record's data with a number beyond the double's range reads as infinity,
// which JSON cannot write: such a record is written as the text it came as.
TEST(FileExportText, ARecordWithANumberOutOfRangeWritesWhatReadsBack) {
  // A double ends near 1.8e308, so all three overflow: as the whole record, as a member of an
  // object and as a negative array element.
  for (const char* data : {"3e308", R"({"baleni":1e400,"aou":[["Sklad A","1"]]})", R"([-2e999])"}) {
    SCOPED_TRACE(data);
    const std::string text = FileExportToJson(OneProduct(data));
    const auto back = FileExportFromJson(text);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(back->Rows.size(), 1u);
    // Compared as text, since as parsed numbers two different overflowing values would both be
    // infinity and look equal.
    EXPECT_EQ(back->Rows[0].Data, data);
  }
}

TEST(FileExportAmounts, KindsPackagesAndRowsThatChangeNothing) {
  // The first workplace has its ID and amounts as texts, the second as numbers; the update has to
  // find both and keep the type of the cell it changes.
  const std::string product =
      R"({"prod_id":"P1","jn":"kg","baleni":2.5,"aou":[["2000001","1","2","3"],[2000002,4,5,6]]})";
  // The kind picks the cell and how the amount is read. Kind 0 writes the second element, 2 and 3
  // the third, 4 and 5 the fourth; 0, 2 and 4 count packages, 3 and 5 take the amount itself.
  // Three packages of 2.5 kg give 7.5, and four of 500 g give 2000 g, stored as 2.
  struct Case {
    const char* what;
    std::string data;
    const char* prodId;
    const char* workplace;
    const char* amount;
    int kind;
    bool written;
    // Stays null where nothing is written, so it may be parsed only in the written branch.
    const char* aou;
  } cases[] = {
      {"packages of 2.5 kg", product, "P1", "2000001", "3", 2, true, R"([["2000001","1","7.5","3"],[2000002,4,5,6]])"},
      {"an amount", product, "P1", "2000001", "3", 3, true, R"([["2000001","1","3","3"],[2000002,4,5,6]])"},
      {"a decimal comma, a number element stays a number", product, "P1", "2000002", "0,25", 5, true,
       R"([["2000001","1","2","3"],[2000002,4,5,0.25]])"},
      {"grams: four packages of 500 g are 2 kg, amounts are kept in the base unit",
       R"({"jn":"g","baleni":"500","aou":[["2000001","0","0","0"]]})", "P1", "2000001", "4", 0, true,
       R"([["2000001","2","0","0"]])"},
      {"no package size counts one", R"({"jn":"l","baleni":0,"aou":[["2000001","0","0","0"]]})", "P1", "2000001",
       "4", 4, true, R"([["2000001","0","0","4"]])"},
      {"an empty cell", product, "P1", "2000001", "", 3, false, nullptr},
      {"no number", product, "P1", "2000001", "abc", 3, false, nullptr},
      {"an unknown product", product, "P9", "2000001", "3", 3, false, nullptr},
      {"a workplace the product is not at", product, "P1", "2000009", "3", 3, false, nullptr},
      {"an unknown kind", product, "P1", "2000001", "3", 6, false, nullptr},
      {"no aou", R"({"jn":"kg"})", "P1", "2000001", "3", 3, false, nullptr},
  };
  for (const auto& c : cases) {
    TFileExport file = OneProduct(c.data);
    EXPECT_EQ(UpdateProductAouAmount(file, c.prodId, c.workplace, c.amount, c.kind), c.written) << c.what;
    if (c.written) {
      // The parsed comparison still tells a text from a number: "0.25" would not equal 0.25.
      EXPECT_EQ(json::parse(file.Rows[0].Data).at("aou"), json::parse(c.aou)) << c.what;
    } else {
      // A refused update must leave the record's text exactly as it was, not merely equal in
      // meaning.
      EXPECT_EQ(file.Rows[0].Data, c.data) << c.what;
    }
  }
}
