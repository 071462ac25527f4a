// A store filled from the stand-in service's seed files: the rows of one data
// language (and the rows without a language) of the named tables, as the
// update pull would bring them.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"

class SeedStore : public ::testing::Test {
 protected:
  explicit SeedStore(std::string language = "EN") : reg(state) {
    state.CustomerCode = "demo";
    state.SetLanguage(language);
    reg.StoreOpened = true;
  }

  // Loads every file of the table ("name.json" and "name.*.json") of a seed schema.
  void Seed(LoadData ld, const std::string& name, const std::string& schema = "tolva") {
    if (!reg.GetObject(ld)) {
      ASSERT_EQ(reg.AddTable(ld), ld);
    }
    const auto dir = std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice" / "seed" / schema;
    boost::json::array rows;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string stem = entry.path().stem().string();
      if (stem.substr(0, stem.find('.')) != name) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const boost::json::value file = boost::json::parse(text.str());
      for (const auto& row : file.as_array()) {
        const auto& lang = row.as_object().at("lang").as_string();
        if (lang == "A" || lang == state.GetLanguage()) rows.push_back(row);
      }
    }
    Put(ld, boost::json::serialize(rows));
  }

  void Put(LoadData ld, const std::string& rows) {
    if (!reg.GetObject(ld)) {
      ASSERT_EQ(reg.AddTable(ld), ld);
    }
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    reg.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
  }

  // The reference tables the hazard texts read.
  void SeedHazardTables() {
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs"}, {ldClass, "class"}, {ldGHSHP, "ghshp"}, {ldTranslator, "translator"},
             {ldInfo, "info"}, {ldAnnex, "annexvi"}, {ldAnnexOrgan, "annexorgan"}, {ldEccs, "eccs"}, {ldLang, "languages"}})
      Seed(ld, name);
  }

  // The accident tables and the demo company and files the accident report reads.
  void SeedAccidentTables() {
    Seed(ldAccident, "accident");
    Seed(ldAccidentCode, "accidentcode");
    Seed(ldClass, "class");
    Seed(ldState, "state");
    Seed(ldTranslator, "translator");
    Seed(ldFiles, "files", "demo");
    Seed(ldCompany, "company", "demo");
  }

  // The hazard tables and the code lists that cell texts name.
  void SeedCellTextTables() {
    SeedHazardTables();
    Seed(ldAdr, "adr");
    Seed(ldProducer, "producer");
    Seed(ldState, "state");
  }

  tState state;
  TAllData reg;
};
