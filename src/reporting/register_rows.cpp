// Class limit rows and regulated components.
#include "reporting/register_rows.h"

#include <algorithm>
#include <boost/json.hpp>

#include "records/dossier_info.h"
#include "records/hghs_info.h"
#include "records/item_info.h"
#include "records/substance_classification.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {

namespace json = boost::json;

// Each row is one JSON object serialised to text, and the result has one row per entry of
// dossier.Classes. The statement codes are paired for the whole dossier before the loop, since
// which class gets a code depends on the classes before it.
std::vector<std::string> BuildClassLimitRows(TAllData& registry, const TDossierInfo& dossier,
                                             const std::string& language) {
  const std::vector<std::string> paired = PairClassStatements(registry, dossier.Classes, dossier.H, language);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < dossier.Classes.size(); ++i) {
    // The member is a text that holds a JSON array, not an array itself: the code H315 is stored
    // as the text ["H315"]. A class without a statement gets an empty text, not "[]".
    const std::string h = paired[i].empty() ? std::string() : json::serialize(json::array{json::string(paired[i])});
    // The M-factors and limits belong to the class at the same position. Their lists may be
    // shorter than the class list, so a missing entry becomes 0.
    json::object row{{"cl", dossier.Classes[i]},
                     {"m", i < dossier.MFactors.size() ? dossier.MFactors[i] : 0},
                     {"sllow", i < dossier.SclLow.size() ? dossier.SclLow[i] : 0.0},
                     {"slhigh", i < dossier.SclHigh.size() ? dossier.SclHigh[i] : 0.0},
                     {"h", h}};
    rows.push_back(json::serialize(row));
  }
  return rows;
}

std::vector<std::string> BuildRegulatedComponentRows(TAllData& registry, const std::string& fileTable,
                                                     const std::vector<std::string>& marks,
                                                     const std::string& language) {
  std::vector<std::string> rows;
  TBasicData* file = fileTable.empty() ? nullptr : registry.GetObject(fileTable);
  // Without marks no component could match, so the store is not read at all.
  if (!file || marks.empty()) return rows;
  // The stored documents are read as they are: the members keep their texts.
  const auto documents =
      TSQLTolvaTableDB::CreateForStatement(file->Store(), "select data from " + file->SqlName() + " order by id");
  // True when at least one held entry equals a mark in full: the mark "A1" does not match the
  // entry "A10".
  const auto onList = [&](const std::vector<std::string>& held) {
    return std::any_of(held.begin(), held.end(),
                       [&](const std::string& m) { return std::find(marks.begin(), marks.end(), m) != marks.end(); });
  };
  // Missing and null both give an empty text. A text is taken without quotes and anything else as
  // its JSON.
  const auto member = [](const json::object& doc, const char* key) {
    const json::value* v = doc.if_contains(key);
    if (!v || v->is_null()) return std::string();
    return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
  };
  for (int r = 1; documents && r <= documents->RowCount(); ++r) {
    json::error_code ec;
    const json::value parsed = json::parse(documents->GetU(r, 0), ec);
    // A document that is broken or not an object is passed over, and the products after it are
    // still read.
    if (ec || !parsed.is_object()) continue;
    const json::object& doc = parsed.as_object();
    // The list may be stored as an array or as a text holding one; both come out as the same JSON
    // text for the loader.
    const std::string items = member(doc, "items");
    if (items.empty() || items == "[]") continue;
    TItemInfoRecords components;
    LoadItemInfoRecords(registry, components, items, 2, TDuplicates::Keep, language);
    for (const TItemInfoRecord& item : components) {
      // Either list is enough. A component that carries several of the marks still gives a single
      // row.
      if (!onList(item.Marks) && !onList(item.InfoMarks)) continue;
      const json::object row{{"prod_id", member(doc, "prod_id")},
                             {"nazev_prod", member(doc, "nazev_prod")},
                             {"i", item.IndexNo},
                             {"c", item.CAS},
                             {"e", item.EC},
                             {"text", ItemName(item).toStdString()},
                             {"hm", ItemConcentrationText(registry, item, TConcentrationForm::Range, -1).toStdString()}};
      rows.push_back(json::serialize(row));
    }
  }
  return rows;
}

}  // namespace reporting
