/*
 * Expands an item's statements and its classes into hazard records and compares the two sets in
 * both directions. Statements that no class explains are handled first, then classes that no
 * statement carries. Each difference passes through one helper, which records its text and decides
 * whether the check goes on. The item variant only fetches the four columns and hands them over.
 */
#include "records/statement_check.h"

#include <algorithm>
#include <vector>

#include "foundation/text_arrays.h"
#include "records/hghs_info.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {
// The message that asks whether a difference may stay.
constexpr int kDifferenceMessage = 25;

template <typename T>
bool Contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// false when the difference ends the check.
bool Accepted(TStatementCheck& result, std::string text, TReport report, const TStatementQuestion& ask) {
  // Stored before the decision, so the message of an accepted difference remains in the result
  // while Agree stays true.
  result.Message = std::move(text);
  // Silent stops at the first difference. In the other modes an empty ask function counts as
  // acceptance.
  if (report == TReport::Silent || (ask && !ask(kDifferenceMessage, result.Message))) {
    result.Agree = false;
    return false;
  }
  return true;
}
}  // namespace

TStatementCheck CheckStatementsAgainstClasses(TAllData& registry, std::string_view statements,
                                              std::string_view classes, TReport report, const TStatementQuestion& ask,
                                              const std::string& productName, const std::string& productID) {
  TStatementCheck result;
  const std::string lang = registry.State().GetLanguage();
  THGHSInfo ofClasses, ofStatements;
  LoadHGHSInfo(registry, ofClasses, classes, lang, THazardTexts::Skip);
  LoadHGHSInfo(registry, ofStatements, statements, lang, THazardTexts::Skip);
  std::vector<std::string> classCodes;
  std::vector<std::int32_t> classIDs;
  for (const auto& r : ofClasses) {
    classCodes.push_back(r.h);
    // Records with ClassID 0 name no class to look for; dropping repeats means a class is asked
    // about once.
    if (r.ClassID != 0 && !Contains(classIDs, r.ClassID)) classIDs.push_back(r.ClassID);
  }
  const std::string productLine = productID.empty() ? std::string() : "\n\n" + productID + ", " + productName + "\n";
  // A code can come up in several records; it is judged once, so the user does not get the same
  // question twice.
  std::vector<std::string> seen;
  for (const auto& r : ofStatements) {
    if (r.h.empty() || Contains(seen, r.h)) continue;
    seen.push_back(r.h);
    // A statement passes when its code equals that of any class record, or contains "EUH"
    // anywhere.
    if (Contains(classCodes, r.h) || r.h.find("EUH") != std::string::npos) continue;
    if (!Accepted(result, productLine + "(" + r.h + ")", report, ask)) return result;
  }
  // The reverse direction compares class identifiers rather than codes: one statement record with
  // the same ClassID is enough.
  for (const std::int32_t id : classIDs) {
    const bool carried = std::any_of(ofStatements.begin(), ofStatements.end(),
                                     [&](const THGHSInfoRecord& r) { return r.ClassID == id; });
    if (carried) continue;
    // Loaded only for a class already found missing, to name it and list the distinct codes that
    // would carry it.
    THGHSInfo ofClass;
    LoadHGHSInfoOfCode(registry, ofClass, id, lang);
    std::vector<std::string> codes;
    for (const auto& r : ofClass)
      if (!Contains(codes, r.h)) codes.push_back(r.h);
    const std::string text =
        productLine + "\n" + HGHSClassText(registry, ofClass, id, TClassName::Long) + " (" + JoinTexts(codes, ", ") + ")";
    if (!Accepted(result, text, report, ask)) return result;
  }
  return result;
}

TStatementCheck CheckItemStatements(TAllData& registry, LoadData items, TReport report, const TStatementQuestion& ask,
                                    std::int64_t id) {
  TBasicData* t = registry.GetObject(items);
  // A missing table or row gives the default result, which counts as agreement with no message.
  if (!t) return {};
  auto rows = t->SelectByID({"h", "class", "prod_id", "nazev_prod"}, 0, id);
  if (!rows || !rows->HasData()) return {};
  // The columns follow the select list: 0 "h", 1 "class", 2 "prod_id", 3 "nazev_prod". The callee
  // takes the name before the ID, hence 3 before 2.
  return CheckStatementsAgainstClasses(registry, rows->GetU(1, 0), rows->GetU(1, 1), report, ask,
                                       std::string(rows->GetU(1, 3)), std::string(rows->GetU(1, 2)));
}
