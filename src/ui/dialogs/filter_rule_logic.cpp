/*
 * Decides how a table column can be sorted and filtered, reads typed filter ranges and turns
 * filter rules and view columns into text. A column definition becomes a kind in FilterKind, the
 * kind selects the operators in OperationsFor, and FilterCaption words a rule by the same kinds.
 * The functions keep no state between calls, so they can be called in any order. A null column
 * definition is accepted throughout and mostly ends in the plain text case.
 */
#include "ui/dialogs/filter_rule_logic.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "foundation/json_arrays.h"
#include "foundation/search_folding.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "ui/grid/grid_compare.h"

namespace {

bool OneOf(std::string_view field, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), field) != names.end();
}

}  // namespace

// Wider than the fkAmount names in FilterKind: "voc", "baleni" and "vocc" count here too, so a new
// amount field may need adding in both places.
bool IsAmountColumn(std::string_view field) {
  return OneOf(field, {"voc", "rsp", "rsp_ks", "skl", "skl_ks", "prmn", "prmn_ks", "baleni", "vocc"});
}

bool IsFileColumn(std::string_view field) {
  return OneOf(field, {"bl", "datum_bl", "url", "blname", "customfile", "addonpublic"});
}

std::uint8_t FilterKind(const TColumnInfo* def, int columnValue, LoadData table) {
  std::uint8_t kind = fkText;
  // Pseudo columns are told by their value alone, before def is looked at. The offset is added to
  // fkMarked, so four kinds must stay consecutive in the enum; larger offsets remain fkText.
  if (columnValue >= kPseudoColumn) {
    if (columnValue <= kPseudoColumn + 3) kind = static_cast<std::uint8_t>(fkMarked + columnValue - kPseudoColumn);
  } else if (def) {
    switch (def->TypeCode) {
      case 3: case 8: kind = fkLookup; break;
      case 5: kind = fkYesNo; break;
      case 9: kind = fkDate; break;
      case 4: case 6: case 7: case 13: kind = fkNumber; break;
      // Computed columns share one type code, so the field name decides; a name not listed here
      // stays fkText.
      case kComputedTypeCode: {
        const std::string& f = def->FieldName;
        if (f == "vocc") kind = fkNumber;
        else if (f == "ghs") kind = fkLookup;
        else if (f == "datum_bl") kind = fkDate;
        else if (OneOf(f, {"rsp", "rsp_ks", "skl", "skl_ks", "prmn", "prmn_ks"})) kind = fkAmount;
        break;
      }
      default: break;
    }
  }
  // Comes after the switch on purpose: it overrides whatever kind the type code gave.
  if (table == ldMSDS && def && def->FieldName == "files") kind = fkDate;
  return kind;
}

std::uint8_t SourceFlag(const TColumnInfo* def, LoadData table) {
  if (!def) return 0;
  const std::string& f = def->FieldName;
  if (table == ldMSDS && f == "substance") return 1;
  if ((table == ldMSDS || table == ldProducer || table == ldAddon || table == ldDistributor) &&
      OneOf(f, {"typ", "datum_expozice", "files", "format", "filetyp"}))
    return 2;
  return 0;
}

// The type code wins over the field name; names are consulted only for codes the switch doesn't
// handle.
std::vector<TOfferedItem> SortTypesFor(const TColumnInfo* def) {
  const int code = def ? def->TypeCode : 0;
  switch (code) {
    case 4: case 6: return {{soMFloat, soMFloat}, {soInt, soInt}};
    case 7: case 13: return {{soInt, soInt}};
    case 9: return {{soDate, soDate}};
    default: break;
  }
  const std::string field = def ? def->FieldName : std::string();
  if (IsAmountColumn(field)) return {{soMFloat, soMFloat}, {soInt, soInt}};
  if (field == "datum_bl" || field == "bl") return {{soDate, soDate}};
  return {{soString, soString}, {soHP, soHP}, {soKod, soKod}};
}

// The second member is the operator. The first doesn't identify it: 9 and 10 serve both mark kinds
// with different operators.
std::vector<TOfferedItem> OperationsFor(std::uint8_t kind) {
  switch (kind) {
    case fkLookup: case fkYesNo: return {{4, foOneOf}, {5, foNoneOf}};
    case fkMarked: return {{9, foMarked}, {10, foNotMarked}};
    case fkSecondMark: return {{9, foSecondSet}, {10, foSecondNotSet}};
    case fkSVHC: case fkSubstance: return {{0, foContainsChosen}};
    case fkAmount: case fkNumber:
      return {{6, foEqual}, {7, foLess}, {8, foGreater}, {11, foInRange}, {2, foEmpty}, {3, foNotEmpty}};
    case fkDate: return {{6, foEqual}, {7, foLess}, {8, foGreater}};
    default:
      return {{0, foContains}, {1, foNotContains}, {4, foOneOf}, {5, foNoneOf}, {2, foEmpty}, {3, foNotEmpty}};
  }
}

// A position in the offered list, not an item's number: in the default list of OperationsFor, 2 is
// foOneOf, whose number is 4. Reordering that list changes the preselection.
int FirstOperationIndex(const TColumnInfo* def) { return def && def->TypeCode == 10 ? 2 : 0; }

std::optional<std::pair<double, double>> ReadTypedRange(std::string_view text) {
  const std::string t = TrimUTF8(text);
  // The separator is a "-" that follows a digit or blank (a leading "-" or
  // one after another separator is a sign).
  std::size_t cut = std::string::npos;
  // Starting at 1 leaves a leading sign alone. For "-5--2" the "-" at index 2 follows the digit 5,
  // so the parts are "-5" and "-2"; the search stops there and the second sign survives.
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i] != '-') continue;
    std::size_t k = i;
    while (k > 0 && t[k - 1] == ' ') --k;
    if (k > 0 && std::isdigit(static_cast<unsigned char>(t[k - 1]))) {
      cut = i;
      break;
    }
  }
  if (cut == std::string::npos) {
    // Without a separator a single number becomes a range with equal ends, so "7" gives 7 and 7.
    const auto one = ReadTypedNumber(t);
    if (!one) return std::nullopt;
    return std::make_pair(*one, *one);
  }
  const auto low = ReadTypedNumber(std::string_view(t).substr(0, cut));
  const auto high = ReadTypedNumber(std::string_view(t).substr(cut + 1));
  if (!low || !high) return std::nullopt;
  return std::make_pair(*low, *high);
}

std::string FoldFilterValue(std::string_view value) { return FoldSearchText(value); }

// Brings its own leading blank, so callers append it directly and a blank value leaves no trace.
std::string QuoteValue(std::string_view value) {
  if (TrimUTF8(value).empty()) return {};
  return " \"" + std::string(value) + "\"";
}

std::string FilterCaption(const TFilterRecord& rule, std::string_view operationCaption) {
  if (!rule.Active) return {};
  std::string caption;
  const std::string op(operationCaption);
  switch (rule.Kind) {
    case fkAmount: case fkNumber: case fkDate: {
      std::string sign = op;
      if (rule.Operator == foEqual) sign = "=";
      else if (rule.Operator == foLess) sign = "<";
      else if (rule.Operator == foGreater) sign = ">";
      else if (rule.Operator == foInRange) sign = "\u220A";
      caption = rule.ColumnCaption + " " + sign + QuoteValue(rule.Classes);
      break;
    }
    case fkYesNo: caption = rule.ColumnCaption + " " + op; break;
    case fkMarked: case fkSecondMark: caption = op + " " + rule.ColumnCaption; break;
    default: {
      std::string shown = rule.Classes;
      if (IsJSONArrayText(shown)) {
        const TTextArray items = JSONToTextArray(shown);
        shown.clear();
        for (const auto& item : items) shown += (shown.empty() ? "" : ", ") + item;
      }
      caption = rule.ColumnCaption + " " + op + QuoteValue(shown);
      break;
    }
  }
  // Erasing a pair can bring two more quotes together, so the search restarts from the beginning
  // until none is left.
  for (std::size_t at; (at = caption.find("\"\"")) != std::string::npos;) caption.erase(at, 2);
  return TrimUTF8(caption);
}

// An array passes through unchanged; otherwise "a, b" is split at comma plus blank, and the items
// are written as numbers only if all are numeric.
std::string PresetToJSON(std::string_view text) {
  if (IsJSONArrayText(text)) return std::string(text);
  const TTextArray parts = SplitUTF8(text, ", ");
  return TextsToJSONArray(parts, AllNumeric(parts) ? TJSONItems::Numbers : TJSONItems::Texts);
}

std::string ViewColumnsJSON(const TColViewItems& columns) {
  std::string text = "[";
  for (const auto& c : columns) {
    // A length above 1 means an item already follows the opening bracket. No columns gives "[]";
    // one gives, say, [["voc",2,1,3,0]], with alignment 2, sum on and sort type 3.
    if (text.size() > 1) text += ",";
    text += "[" + QuoteJSON(c.FieldName) + "," + std::to_string(c.Alignment) + "," + (c.Sum ? "1" : "0") + "," +
            std::to_string(c.SortType) + ",0]";
  }
  return text + "]";
}
