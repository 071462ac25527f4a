/*
 * Builds a picture of a mixture and tests the wizard's rows against it. BuildWizardFilter collects
 * the state, the physical data and the H codes, both for the whole mixture and per component.
 * EvaluateWizardCondition checks one row's condition against that filter, using HasAnyHCode for
 * the presence of codes and MixtureConcentration for limits. AutoAnswer runs the page's rows
 * through it in order and stores an answer for those that hold. The filter must be complete before
 * conditions are tested, and its Items and ItemHCodes must stay parallel.
 */
#include "records/wizard_conditions.h"

#include <QString>
#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/classification_request.h"
#include "records/dossier_info.h"
#include "records/hghs_info.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"

namespace json = boost::json;

namespace {

// Keeps the order of first appearance and drops empty and repeated codes; the positions
// HasAnyHCode returns rely on each code standing once.
void AddWizardCode(std::vector<std::string>& list, const std::string& code) {
  if (!code.empty() && std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
}

std::vector<std::string> VisibleCodesOfClasses(TAllData& registry, const std::vector<std::string>& classes) {
  if (classes.empty()) return {};
  THGHSInfo list;
  LoadHGHSInfoFromArray(registry, list, classes, registry.State().GetLanguage());
  return HGHSVisibleHCodes(list);
}

// A value read as a list of texts: an array as it is, any other value as a list of one.
std::vector<std::string> WizardTexts(const json::value* v) {
  // Missing and null give an empty list. Elements that are not texts are serialized, so the number
  // 2 becomes "2" and can be compared with StateText.
  std::vector<std::string> out;
  if (!v || v->is_null()) return out;
  auto text = [](const json::value& x) { return x.is_string() ? std::string(x.as_string()) : json::serialize(x); };
  if (const json::array* a = v->if_array()) {
    for (const auto& x : *a) out.push_back(text(x));
    return out;
  }
  out.push_back(text(*v));
  return out;
}

// Decides whether a condition key takes part at all. Null, "", [] and {} count as empty, but 0 and
// false are values, so "state": 0 is tested.
bool WizardValueEmpty(const json::value* v) {
  if (!v || v->is_null()) return true;
  if (const json::string* s = v->if_string()) return s->empty();
  if (const json::array* a = v->if_array()) return a->empty();
  if (const json::object* o = v->if_object()) return o->empty();
  return false;
}

// A number with comma or point; 0 when it does not read as one.
double WizardNumber(const std::vector<std::string>& texts) {
  double n = 0;
  if (texts.empty() || !TryUTF8ToFloatAny(TrimUTF8(texts.front()), n) || !std::isfinite(n)) return 0;
  return n;
}

std::string WizardDocValueText(const json::object& doc, const char* key) {
  const json::value* v = doc.if_contains(key);
  if (!v || v->is_null()) return {};
  return TrimUTF8(v->is_string() ? std::string(v->as_string()) : json::serialize(*v));
}

}  // namespace

std::optional<double> WizardRangeEnd(std::string_view text) {
  const std::string trimmed = TrimUTF8(std::string(text));
  // A text without a digit ("warm") is no value, not 0 °C.
  if (std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // NAN goes in as the fallback, so that an unreadable text can be told from a real 0.
  const double value = RangeEndValue(QString::fromStdString(trimmed), TRangeEnd::Upper, NAN);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// StateCode and StateText come from the mapped code, while Aerosol looks at the code as given, so
// it does not depend on what MapStateType makes of 3.
void SetWizardState(TWizardFilter& filter, std::int32_t code) {
  filter.StateCode = MapStateType(code);
  filter.StateText = std::to_string(filter.StateCode);
  filter.Aerosol = code == 3;
  filter.StateGiven = true;
}

TWizardFilter BuildWizardFilter(TAllData& registry, std::string_view productDocument, const TItemInfoRecords& items) {
  TWizardFilter f;
  f.Items = items;
  const json::value parsed = ParseLooseOrNull(productDocument);
  const json::object doc = parsed.is_object() ? parsed.as_object() : json::object();
  // A state the product names (a combo stores its index, also as "[2]"); none leaves the question to the user.
  SetWizardState(f, 0);
  // SetWizardState has just set this flag; it is taken back because the default 0 is nobody's
  // choice.
  f.StateGiven = false;
  std::int64_t state = 0;
  if (const std::string text = StripBrackets(WizardDocValueText(doc, "skupenstvi"));
      !text.empty() && TryTextToInt64(text, state) && state >= 0)
    SetWizardState(f, static_cast<std::int32_t>(state));
  f.FlashPoint = WizardRangeEnd(WizardDocValueText(doc, "bvzplanuti"));
  f.BoilingPoint = WizardRangeEnd(WizardDocValueText(doc, "bvaru"));
  f.PH = WizardRangeEnd(WizardDocValueText(doc, "ph"));

  for (const auto& item : items) {
    std::vector<std::string> carried;
    if (item.ClassKind == 1) {
      for (const auto& h : item.Annex.h) {
        AddWizardCode(f.HCodes, h);
        AddWizardCode(carried, h);
      }
    } else if (item.ClassKind == 0 || item.ClassKind == 2) {
      // A copy, so that loading the dossier below leaves the caller's component unchanged.
      TDossierInfo d = item.ClassKind == 2 ? item.ServiceDossier : item.LocalDossier;
      // The editor loads the dossier with the component; a component without one asks the table.
      if (item.ClassKind == 0 && d.Classes.empty() && d.H.empty() && item.ID > 0)
        LoadDossierInfo(registry, d, item.ID, 0);
      const auto classCodes = VisibleCodesOfClasses(registry, d.Classes);
      for (const auto& h : classCodes) {
        AddWizardCode(f.HCodes, h);
        AddWizardCode(carried, h);
      }
      // Runs before d.H is added: a code listed in d.H gets into the mixture's list even when a
      // class in RClass has just removed it. The component's own carried list keeps the removed
      // codes.
      for (const auto& h : VisibleCodesOfClasses(registry, d.RClass))
        f.HCodes.erase(std::remove(f.HCodes.begin(), f.HCodes.end(), h), f.HCodes.end());
      for (const auto& h : d.H) {
        AddWizardCode(f.HCodes, h);
        AddWizardCode(carried, h);
      }
    }
    // Added for every component, even with no codes, because MixtureConcentration pairs Items[i]
    // with ItemHCodes[i].
    f.ItemHCodes.push_back(std::move(carried));
  }
  return f;
}

// A component counts once, however many of the codes it carries. With upper values 10 and 5 on two
// carrying components, the sum is 15 and the largest is 10.
double MixtureConcentration(const TWizardFilter& filter, const std::vector<std::string>& codes, bool sum) {
  double result = 0;
  for (std::size_t i = 0; i < filter.Items.size() && i < filter.ItemHCodes.size(); ++i) {
    const auto& carried = filter.ItemHCodes[i];
    const bool carries = std::any_of(codes.begin(), codes.end(), [&](const std::string& c) {
      return std::find(carried.begin(), carried.end(), c) != carried.end();
    });
    if (!carries) continue;
    const double c = filter.Items[i].Upper;
    result = sum ? result + c : std::max(result, c);
  }
  return result;
}

// The order of codes decides, not that of HCodes: with HCodes H225, H319 and codes H319, H225 the
// result is 2.
int HasAnyHCode(const TWizardFilter& filter, const std::vector<std::string>& codes) {
  for (const auto& code : codes)
    if (const auto it = std::find(filter.HCodes.begin(), filter.HCodes.end(), code); it != filter.HCodes.end())
      return static_cast<int>(it - filter.HCodes.begin()) + 1;
  return 0;
}

bool EvaluateWizardCondition(const TWizardFilter& filter, bool guide, std::string_view condition,
                             std::string& outputCode) {
  const json::value parsed = ParseLooseOrNull(condition);
  const json::object* c = parsed.if_object();
  if (!c) return TrimUTF8(condition).empty();  // an empty condition holds; one that does not read does not
  const json::value* itemh = c->if_contains("itemh");
  // A single code takes part like a list of one.
  const std::vector<std::string> itemCodes = WizardTexts(itemh);
  // All keys present must hold, and the first that fails ends the test. "nwk" comes last, so
  // outputCode is written only after the other keys have held.
  for (const char* key : {"state", "itemh", "hm", "atox", "ph", "bvzpl", "nwk"}) {
    const json::value* v = c->if_contains(key);
    if (WizardValueEmpty(v)) continue;
    const std::vector<std::string> list = WizardTexts(v);
    const std::string_view k(key);
    bool holds = true;
    if (k == "state") {
      holds = std::find(list.begin(), list.end(), filter.StateText) != list.end();
    } else if (k == "itemh") {
      holds = HasAnyHCode(filter, list) != 0;
    } else if (k == "hm") {
      // The limit must be exceeded, not just reached: a limit of 10 holds at 12 but not at 10.
      // Without "itemh" there are no codes, the concentration is 0 and a limit of 0 fails.
      holds = WizardNumber(list) < MixtureConcentration(filter, itemCodes, false);
    } else if (k == "ph") {
      // A pH that is not given fails; otherwise both bounds belong to the range that holds.
      holds = filter.PH && (*filter.PH <= 2 || *filter.PH >= 11.5);
    } else if (k == "bvzpl") {
      // Holds while at least one of the two temperatures is not given; once both are known the row
      // drops out.
      holds = !filter.FlashPoint || !filter.BoilingPoint;
    } else if (k == "nwk" && guide) {
      // This limit is stored as a fraction, unlike "hm": 0.1 becomes 10 before it is compared with
      // the concentrations.
      const double limit = WizardNumber(list) * 100;
      holds = false;
      for (const auto& code : itemCodes) {
        // Written before the comparison, so after a failure it holds the last code tried, and
        // after a success the one that exceeded the limit.
        outputCode = code;
        if (limit < MixtureConcentration(filter, {code}, true)) {
          holds = true;
          break;
        }
      }
    }
    if (!holds) return false;
  }
  return true;
}

void AutoAnswer(const TWizardFilter& filter, bool guide, const std::vector<std::string>& pageRows,
                TWizardResults& answers) {
  // Lives across the whole page: a row without "nwk" can be answered with the code that an earlier
  // row left here.
  std::string outputCode;
  for (const auto& text : pageRows) {
    const json::value parsed = ParseLooseOrNull(text);
    const json::object* row = parsed.if_object();
    if (!row) continue;
    if (const json::value* typ = row->if_contains("typ"); typ && typ->is_string() && typ->as_string() == "caption")
      continue;
    const json::value* name = row->if_contains("n");
    if (!name || !name->is_string() || name->as_string().empty()) continue;
    // The condition: an object, or its JSON text.
    const json::value* condition = row->if_contains("condition");
    json::value conditionValue;
    if (condition && condition->is_string()) conditionValue = ParseLooseOrNull(condition->as_string());
    else if (condition) conditionValue = *condition;
    const json::object* cond = conditionValue.if_object();
    if (condition && !WizardValueEmpty(condition) && !cond) continue;  // a condition that does not read fails
    if (cond && !EvaluateWizardCondition(filter, guide, json::serialize(*cond), outputCode)) continue;
    // Position 0 is the answer for a row without a condition, and for one whose "itemh" does not
    // contain outputCode.
    std::string answer = "[0]";
    if (cond && cond->contains("nwn")) {
      answer = "[1]";
    } else if (cond) {
      const auto codes = WizardTexts(cond->if_contains("itemh"));
      // The answer is the code's position in the row's own "itemh" list, from 0: with codes H300,
      // H310 and outputCode H310 it is "[1]".
      if (const auto it = std::find(codes.begin(), codes.end(), outputCode); !outputCode.empty() && it != codes.end())
        answer = "[" + std::to_string(it - codes.begin()) + "]";
    }
    TWizardResult result;
    InitWizardResult(result, std::string(name->as_string()), answer, 2);
    SetWizardResult(answers, result);
  }
}
