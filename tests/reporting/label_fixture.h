// Label fixtures: a store with the seed's hazard, label and distributor tables
// and a data-file table holding four products with their real CLP data:
// ethanol, acetone, sodium hydroxide and a cleaning mixture of the three.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

#include "records/seed_store.h"
#include "reporting/label_data.h"
#include "store/basic_data.h"

namespace label_test {

inline constexpr std::int64_t kEthanol = 2000101;
inline constexpr std::int64_t kAcetone = 2000102;
inline constexpr std::int64_t kSodiumHydroxide = 2000103;
inline constexpr std::int64_t kMixture = 2000104;
inline constexpr std::int64_t kPropane = 2000105;

// class IDs: 21 Flam. Liq. 2, 67 Eye Irrit. 2, 83 STOT SE 3 (narcotic), 46 Met. Corr. 1,
// 62 Skin Corr. 1A, 65 Skin Irrit. 2, 10 Flam. Gas 1, 17 Press. Gas (Liq.).
inline const char* kProducts = R"([
 {"id": 2000101, "lang": "A", "data": {"prod_id": "E1", "nazev_prod": "Ethanol 99%", "substance": 1, "urceni": 1,
  "class": [21, 67], "h": ["H225", "H319"], "p": ["P210", "P233", "P240", "P241", "P305+P351+P338", "P403+P235"],
  "items": [[1, "99-100"]], "jn": "l", "baleni": 1, "skupenstvi": 2, "adr": 1, "sarze": "E-2024-007", "reg_no": "01-2119457610-43"}},
 {"id": 2000102, "lang": "A", "data": {"prod_id": "A1", "nazev_prod": "Aceton", "substance": 1, "urceni": 1,
  "class": [21, 67, 83], "h": ["H225", "EUH066", "H319", "H336"], "p": ["P210", "P240", "P305+P351+P338", "P403+P233"],
  "items": [[2, "100"]], "jn": "l", "baleni": 25, "skupenstvi": 2, "adr": 2, "sarze": "A-999"}},
 {"id": 2000103, "lang": "A", "data": {"prod_id": "N1", "nazev_prod": "Hydroxid sodný", "substance": 1, "urceni": 1,
  "class": [46, 62], "h": ["H290", "H314"], "p": ["P280", "P301+P330+P331", "P305+P351+P338", "P308+P310"],
  "items": [[15, "99-100"]], "jn": "kg", "baleni": 1, "skupenstvi": 0, "adr": 0, "sarze": "24"}},
 {"id": 2000104, "lang": "A", "data": {"prod_id": "M1", "nazev_prod": "Čisticí směs L-50", "substance": 0, "urceni": 1,
  "class": [21, 65, 67, 83], "h": ["H225", "H315", "H319", "H336"], "p": ["P210", "P233", "P261", "P280", "P305+P351+P338", "P403+P235"],
  "items": [[1, "50"], [2, "30"], [15, "1"]], "jn": "ml", "baleni": 500, "skupenstvi": 2, "adr": 0,
  "reg_no": "N1U0-Q0RT-W00F-5XJH", "poznamka": "Skladujte v chladu."}},
 {"id": 2000105, "lang": "A", "data": {"prod_id": "G1", "nazev_prod": "Propan", "substance": 1, "urceni": 1,
  "class": [10, 17], "h": ["H220", "H280"], "p": ["P210", "P377", "P381", "P403"],
  "items": [], "jn": "kg", "baleni": 10, "skupenstvi": "[3]", "adr": 0}}
])";

class LabelStore : public SeedStore {
 protected:
  explicit LabelStore(std::string language = "CZ") : SeedStore(std::move(language)) {}

  void SetUp() override {
    SeedHazardTables();
    Seed(ldLabel, "label");
    Seed(ldAdr, "adr");
    Seed(ldDistributor, "distributor", "demo");
    // The products live in an open data file, as the composer finds them.
    Put(ldFiles, R"([{"id": 1, "data": {"filename": "Sklad Praha", "name": "t2000001", "no": "1"}}])");
    products_ = reg.AddTable(ldtable0, 1);
    ASSERT_NE(products_, ldNone);
    Put(products_, kProducts);
  }

  TBasicData* Products() { return reg.GetObject(products_); }
  LoadData products_ = ldNone;

  // A variant of a product with the default label settings (and those given).
  reporting::TLabelData Variant(std::int64_t id, const std::string& language = {},
                                const TLabelSetup& setup = TLabelSetup{}) {
    return reporting::TLabelData(reg, setup, language, id, Products());
  }
};

}  // namespace label_test
