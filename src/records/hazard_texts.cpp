/*
 * Works out hazard and transport facts about items and the texts that show them. Most functions
 * read a field or a row from the store and then decide on plain text or numbers; a missing table
 * or row ends in an empty, false or fallback result. Codes are compared exactly, so lists are
 * split and trimmed first. The concentration and flammability functions read no table rows: they
 * depend on their arguments and, for the concentration, on the display format.
 */
#include "records/hazard_texts.h"

#include <algorithm>
#include <cmath>

#include "foundation/log.h"
#include "foundation/sql_lists.h"
#include "foundation/text_arrays.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {
// The lists kept in the info table are found by the row's name in "n"; a missing table or row
// reads as empty text.
std::string InfoField(TAllData& registry, const char* name, const char* field) {
  TBasicData* info = registry.GetObject(ldInfo);
  if (!info) return {};
  auto rows = info->Select({"n"}, {name}, {field}, 0, "");
  return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string();
}

std::string ItemField(TAllData& registry, LoadData items, std::int64_t id, const char* field) {
  TBasicData* t = registry.GetObject(items);
  if (!t) return {};
  auto rows = t->SelectByID({field}, 0, id);
  return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string();
}

bool Contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The two digits that decide whether a limit is inclusive: the first non-zero
// digit after the decimal separator and the one after it (4 then 9 reads as 5).
int DecidingDigit(double value) {
  const std::string text = FixedToUTF8(std::fabs(value), 10);
  const auto point = text.find('.');
  std::size_t i = point + 1;
  while (i < text.size() && text[i] == '0') ++i;
  // No digit is left to judge when all decimals are zeros or the only other one is the last, so -1
  // keeps the limit exclusive.
  if (i + 1 >= text.size()) return -1;
  const int first = text[i] - '0', second = text[i + 1] - '0';
  return first == 4 && second == 9 ? 5 : second;
}

// Halves go away from zero: 0.125 with two decimals becomes 0.13.
double RoundTo(double value, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(value * f) / f;
}

// Rounds an inclusive limit: 2 decimals, more while that gives 0.
double RoundLimit(double value, bool untilFive) {
  // A small limit must not vanish: 0.00099 gives 0 with two decimals and 0.001 with three. With
  // untilFive, 0.025 first becomes 0.03 and then, with three decimals, 0.025, where it stops.
  int decimals = 2;
  double r = RoundTo(value, decimals);
  while (r == 0 && decimals < 6) r = RoundTo(value, ++decimals);
  if (untilFive)
    while (!FloatToUTF8(r).ends_with("5") && decimals < 10) r = RoundTo(value, ++decimals);
  return r;
}

// A limit as it will be printed, and whether the value itself belongs to the range.
struct TLimit {
  double value;
  bool inclusive = false;
};

// A whole number is exclusive and stays as it is. Otherwise a deciding digit of 0 or 9 means the
// value stands for a round limit: 9.9999999 becomes an inclusive 10. The digit 5 counts for lower
// limits only, so 0.25 is inclusive as a lower limit and exclusive as an upper one.
TLimit Inspect(double value, bool lower) {
  TLimit limit{value};
  if (value == std::floor(value)) return limit;
  const int digit = DecidingDigit(value);
  if (digit == 0 || digit == 9 || (lower && digit == 5)) {
    limit.inclusive = true;
    limit.value = RoundLimit(value, lower && digit == 5);
  }
  return limit;
}
}  // namespace

bool HasCHESStatement(TAllData& registry, LoadData items, std::int64_t id) {
  const std::string h = ItemField(registry, items, id, "h");
  const std::string valid = InfoField(registry, "ches", "valid");
  // Without statements or without a list there is nothing to match.
  if (h.empty() || valid.empty()) return false;
  const auto list = SplitToTexts(valid, ";");
  const auto codes = IsJSONArrayText(h) ? JSONArrayToTexts(h) : SplitToTexts(h, ";");
  return std::any_of(codes.begin(), codes.end(), [&](const std::string& c) { return Contains(list, TrimUTF8(c)); });
}

bool HasADRTransport(TAllData& registry, LoadData items, std::int64_t id) {
  try {
    std::int64_t adr = 0;
    // Only a positive identifier names a transport row; empty or other text means the item has
    // none.
    if (!TryTextToInt64(ItemField(registry, items, id, "adr"), adr) || adr <= 0) return false;
    TBasicData* t = registry.GetObject(ldAdr);
    if (!t) return false;
    auto rows = t->SelectByID({"o"}, 0, adr);
    // An "o" that is empty or no number reads as 0, so the row counts as transport; only 1 exempts
    // it.
    return rows && rows->HasData() && UTF8ToInt64Def(rows->GetU(1, 0), 0) != 1;
  } catch (...) {
    LogCaughtException(TLogLevel::Error, "HasADRTransport");
    return false;  // a lookup failure means no transport data to show
  }
}

bool ADRFishMark(TAllData& registry, std::string_view unit, std::string_view adrClass, std::string_view hCodes,
                 std::string_view un, double amount) {
  // The amount is converted before the comparison, and exactly 5 base units is not enough.
  if (ToBaseUnit(unit, amount) <= 5) return false;
  const auto fishH = JSONArrayToTexts(InfoField(registry, "adrfish", "h"));
  for (const auto& code : JSONArrayToTexts(hCodes))
    if (Contains(fishH, code)) return true;
  // A listed H code is enough for any class, while the UN number counts only when the class is
  // exactly 9.
  return TrimUTF8(adrClass) == "9" && Contains(JSONArrayToTexts(InfoField(registry, "adrfish", "un")), TrimUTF8(un));
}

std::vector<std::string> ADRLabelNames(std::string_view classes) {
  std::vector<std::string> names;
  const std::string text = TrimUTF8(classes);
  if (text.empty()) return names;
  // Each part yields one name, repeats included: "4.1;8;1.4" gives ADR_41, ADR_8 and ADR_1.
  for (const auto& part : SplitToTexts(text, ";")) {
    double value = 1;
    const std::string item = TrimUTF8(part);
    if (!IsSQLNumberText(item) || !TryUTF8ToFloatAny(item, value)) value = 1;
    if (value < 2) value = 1;
    names.push_back("ADR_" + ReplaceAllUTF8(FloatToUTF8(value), ".", ""));
  }
  return names;
}

std::vector<std::string> ClassAndEUHTexts(TAllData& registry, THGHSInfo& list,
                                          const std::vector<std::string>& statements) {
  std::vector<std::string> lines;
  // A class keeps its line even when none of its statements qualifies; the line is then the class
  // text alone.
  for (std::int32_t classID : HGHSClassIDs(registry, list, hfPresent)) {
    std::string line = HGHSClassText(registry, list, classID, TClassName::Short);
    std::vector<std::string> codes;
    for (const auto& rec : list) {
      if (rec.ClassID != classID || (rec.Flags & hfExtra)) continue;
      // Combined records are listed even when their code is not among the statements; the last
      // test keeps each code once per line.
      if ((Contains(statements, rec.h) || (rec.Flags & hfCombined)) && !Contains(codes, rec.h))
        codes.push_back(rec.h);
    }
    if (!codes.empty()) line += ", " + JoinTexts(codes, ", ");
    lines.push_back(std::move(line));
  }
  for (const auto& s : statements)
    if (s.find("EUH") != std::string::npos) lines.push_back(s);
  return lines;
}

std::string CombinedHStatement(TAllData& registry, const std::vector<std::string>& codes) {
  if (codes.size() < 2) return {};
  static const std::vector<std::string> kAcute = {"300", "310", "330", "311", "331", "301", "302", "312", "332"};
  std::vector<std::string> found;
  // The digits after the "H" must match an entry completely, and repeated codes count once.
  for (const auto& c : codes)
    if (c.starts_with("H3") && Contains(kAcute, c.substr(1)) && !Contains(found, c.substr(1)))
      found.push_back(c.substr(1));
  if (found.size() < 2) return codes.front();
  // Sorting makes the lookup text independent of the order given: H330, H300 and H310 become
  // "H300/310/330".
  std::sort(found.begin(), found.end());
  const std::string combined = "H" + JoinTexts(found, "/");
  TBasicData* hp = registry.GetObject(ldGHSHP);
  if (!hp) return {};
  auto rows = hp->Select({"veta"}, {combined}, {"veta"}, 0, "");
  return rows && rows->HasData() ? combined : std::string();
}

std::string ConcentrationText(const TAllData& registry, double upper, double lower) {
  // Numbers are first written with a point, which is then replaced by the display separator.
  const char separator = registry.State().DisplayFormat.decimalSeparator;
  auto number = [separator](double v) {
    std::string s = FloatToUTF8(v);
    std::replace(s.begin(), s.end(), '.', separator);
    return s;
  };
  // With lower 0.1 and upper 10, the lower limit has the deciding digit 0 and is inclusive, while
  // the whole number 10 is exclusive. With a decimal comma this reads "0,1% ≤ C < 10%".
  const TLimit u = Inspect(upper, false), l = Inspect(lower, true);
  std::string text;
  // An upper limit of 100 restricts nothing, so only the lower one is shown, after the C: "C ≥
  // 0,1%".
  if (upper == 100) {
    text = "C " + std::string(l.inclusive ? "≥" : ">") + " " + number(l.value) + "%";
  } else {
    // A lower limit of 0 is left out; the blank that then stands before the C is trimmed at the
    // end.
    if (lower > 0) text = number(l.value) + "% " + (l.inclusive ? "≤" : "<");
    if (upper < 100) text += " C " + std::string(u.inclusive ? "≤" : "<") + " " + number(u.value) + "%";
  }
  return TrimUTF8(text);
}

namespace {

// Sheets write temperatures as "−5 °C": the typographic minus reads as "-"
// and the unit after the number and the blanks are left out, so the range
// reads as numbers.
QString TemperatureRangeText(const QString& text) {
  // Reading stops at the first character that can't belong to a range, so "21 - 23 °C" gives
  // "21-23".
  QString kept;
  for (QChar c : text) {
    if (c == QChar(0x2212)) c = u'-';
    if (c == u' ') continue;
    if ((c < u'0' || c > u'9') && c != u'-' && c != u'.' && c != u',') break;
    kept += c;
  }
  return kept;
}

}  // namespace

int FlammabilityClass(int stateIndex, std::string_view flashPoint, std::string_view boilingPoint) {
  if (stateIndex != 2) return -1;
  const QString flash = UTF8ToStr(TrimUTF8(flashPoint)), boil = UTF8ToStr(TrimUTF8(boilingPoint));
  if (flash.isEmpty()) return 0;
  // The upper end of a range decides: a flash point of 21 to 23 counts as 23 and falls into class
  // 2.
  const double f = RangeEndValue(TemperatureRangeText(flash), TRangeEnd::Upper, 0);
  // This comes before the boiling point is read, so a missing one gives class 1 and is not
  // compared with 35.
  if (f < 0 && boil.isEmpty()) return 1;
  if (f < 0 && RangeEndValue(TemperatureRangeText(boil), TRangeEnd::Upper, 0) < 35) return 5;
  // A flash point below 0 whose boiling point is 35 or more also lands here. The upper bounds are
  // inclusive: 21 is class 1, 55 class 2 and 100 class 3.
  if (f >= -1000 && f <= 21) return 1;
  if (f >= 21.000001 && f <= 55) return 2;
  if (f >= 55.000001 && f <= 100) return 3;
  if (f >= 100.000001 && f <= 100000) return 4;
  return 0;
}

bool IsCurrentLanguage(const TAllData& registry, std::string_view code) {
  // An empty code counts as the current language.
  return code.empty() || code == registry.State().GetLanguage();
}

THPSentences LoadLanguagesWithFeature(TAllData& registry, const std::string& feature) {
  THPSentences out;
  TBasicData* langs = registry.GetObject(ldLang);
  if (!langs) return out;
  // The feature is itself the name of the column that has to hold 1.
  auto rows = langs->Select({feature}, {"1"}, {"id", "n", "t"}, SelectOption::OrderBy, "order by id");
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.push_back({UTF8ToInt64Def(rows->GetU(r, 0), 0), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                   true, false});
  return out;
}

std::string TranslateByKeys(TAllData& registry, std::string_view keys, const std::string& language) {
  const std::string key = TrimUTF8(keys);
  TBasicData* organs = registry.GetObject(ldAnnexOrgan);
  if (!organs || key.empty()) return key;
  // The key is looked up in upper case, but the fallback returns it as it was written, only
  // trimmed.
  auto rows = organs->SelectLang({"key"}, {UpperUTF8(key)}, {"t"}, SelectOption::NoCase, "", language);
  return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : key;
}
