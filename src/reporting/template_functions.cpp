// Template functions and formats, the report-row table and text escaping.
#include "reporting/template_functions.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/sql_text.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "store/load_data_names.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;
using workbook::FormulaValue;

namespace {

// Whole numbers from arguments round to the nearest, halves to even.
long long RoundEven(double v) { return static_cast<long long>(std::nearbyint(v)); }

// An empty value becomes an empty text, so callers cannot tell a blank argument from an empty
// string.
std::string ArgText(const FormulaValue& v) {
  if (v.isEmpty()) return {};
  return workbook::formulaValueToText(v, '.');
}

// Reads a decimal comma as a point, whatever the locale: "1,5" gives 1.5. The whole text has to be
// the number, so "5 mg" and "1,234.5" give nothing, and infinity and NaN are refused too.
std::optional<double> ReadNumber(std::string_view text) {
  std::string s = TrimUTF8(text);
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return std::nullopt;
  double d = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<long long> ReadWhole(std::string_view text) {
  // A bare number, as field names ("c12") hold it, needs no trimmed copy.
  long long whole = 0;
  if (const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
      !text.empty() && ec == std::errc() && end == text.data() + text.size())
    return whole;
  // Reached by padded text such as " 12 " and by text that is no whole number. "12.0" fails here
  // as well, because reading stops at the point.
  const std::string s = TrimUTF8(text);
  long long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Looks only at the first character and the length; reading the list itself is left to
// JSONArrayToTexts.
bool IsArrayText(std::string_view s) { return s.size() >= 2 && s.front() == '['; }

// A list argument: the JSON array text itself or its Base64 form.
std::optional<TTextArray> ReadList(const FormulaValue& v) {
  const std::string text = TrimUTF8(ArgText(v));
  if (IsArrayText(text)) return JSONArrayToTexts(text);
  // Tried only when the text does not begin like an array. "WyJhIl0=" decodes to ["a"] and is then
  // read as a list; text that is neither form gives no list.
  const QByteArray decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                            QByteArray::AbortOnBase64DecodingErrors)
                                 .decoded;
  const std::string plain = TrimUTF8(decoded.toStdString());
  if (!text.empty() && IsArrayText(plain)) return JSONArrayToTexts(plain);
  return std::nullopt;
}

long long ReadIndex(const FormulaValue& v) {
  if (v.isNumber()) return RoundEven(v.numberValue());
  if (v.isText()) return ReadWhole(v.textValue()).value_or(-1);
  return -1;
}

// What a column record's field name asks for: Valid, Filter or the text of column c.
struct TColumnField {
  enum class Kind { Valid, Filter, Text } kind;
  // Has a meaning for Text only.
  std::size_t column = 0;
};
// Taken from the record itself, so the limit follows the array when its size changes.
constexpr std::size_t kRecordColumns = std::tuple_size_v<decltype(TColumnRecord::c)>;

// No value means that the name is no field of a record at all. The short form for one digit makes
// no comparison with kRecordColumns and so relies on a record having at least ten columns. The
// long form also takes leading zeros: "c07" is column 7.
std::optional<TColumnField> ReadColumnField(std::string_view name) {
  // "c0" ... "c9" as the templates write them, first and without a number reader; any other form the long way.
  if (name.size() == 2 && (name[0] == 'c' || name[0] == 'C') && name[1] >= '0' && name[1] <= '9')
    return TColumnField{TColumnField::Kind::Text, static_cast<std::size_t>(name[1] - '0')};
  if (SameTextASCII(name, "Valid")) return TColumnField{TColumnField::Kind::Valid};
  if (SameTextASCII(name, "Filter")) return TColumnField{TColumnField::Kind::Filter};
  if (name.size() < 2 || (name[0] != 'c' && name[0] != 'C')) return std::nullopt;
  const auto column = ReadWhole(name.substr(1));
  if (!column || *column < 0 || *column >= static_cast<long long>(kRecordColumns)) return std::nullopt;
  return TColumnField{TColumnField::Kind::Text, static_cast<std::size_t>(*column)};
}

// Column records read by field name.
class TColumnRecordSource : public workbook::TemplateRecordSource {
 public:
  explicit TColumnRecordSource(TColumnRecords rows) : rows_(std::move(rows)) {}
  std::size_t size() const override { return rows_.size(); }
  std::optional<workbook::TemplateValue> field(std::size_t index, std::string_view name) const override {
    // Throws std::out_of_range for an index past the last row.
    const TColumnRecord& row = rows_.at(index);
    const auto f = ReadColumnField(name);
    if (!f) return std::nullopt;
    switch (f->kind) {
      case TColumnField::Kind::Valid: return workbook::TemplateValue::number(row.Valid);
      case TColumnField::Kind::Filter: return workbook::TemplateValue::number(row.Filter);
      case TColumnField::Kind::Text: break;
    }
    return workbook::TemplateValue::text(row.c[f->column]);
  }

 private:
  TColumnRecords rows_;
};

// A result's rows as column records, read where they are: a long list is not copied
// into records first. Fields past the given columns are empty, as in a record.
class TResultColumnSource : public workbook::TemplateRecordSource {
 public:
  // Keeps a reference to the result, which must therefore outlive every use of the template table.
  // The count is limited to what a record could hold; zero or less makes the table empty, whatever
  // rows the result has.
  TResultColumnSource(const TSQLTolvaTableDB& rows, int first, int count)
      : rows_(rows), first_(first), count_(std::clamp(count, 0, static_cast<int>(kRecordColumns))) {}
  std::size_t size() const override { return count_ > 0 ? static_cast<std::size_t>(rows_.RowCount()) : 0; }
  std::optional<workbook::TemplateValue> field(std::size_t index, std::string_view name) const override {
    if (index >= size()) throw std::out_of_range("result row");
    const auto f = ReadColumnField(name);
    if (!f) return std::nullopt;
    switch (f->kind) {
      // A result has neither field, so each row reports the same fixed values.
      case TColumnField::Kind::Valid: return workbook::TemplateValue::number(1);
      case TColumnField::Kind::Filter: return workbook::TemplateValue::number(0);
      case TColumnField::Kind::Text: break;
    }
    // An empty text rather than no value: "c7" over a five-column result is still a known field,
    // just without content.
    if (f->column >= static_cast<std::size_t>(count_)) return workbook::TemplateValue::text({});
    // Template rows count from 0 and result rows from 1: index 0 with first_ 2 and "c3" reads row
    // 1, column 5.
    return workbook::TemplateValue::text(
        std::string(rows_.GetU(static_cast<int>(index) + 1, first_ + static_cast<int>(f->column))));
  }

 private:
  const TSQLTolvaTableDB& rows_;
  int first_, count_;
};

// Decides by the two characters after "<", in either case, whether it opens one of the simple tags
// kept in report texts. With fewer than two characters left it is no tag.
bool TagAfter(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size()) return false;
  // The cast is needed because std::toupper must not get a negative char, which the bytes of UTF-8
  // letters can be.
  std::string two{static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1]))),
                  static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])))};
  return two == "BR" || two == "B>" || two == "I>" || two == "/I" || two == "/B";
}

// The counterpart for ">", by the two characters before it. In "<b>" these are "<b" and in "</b>"
// they are "/b", so both brackets of such a tag stay as they are.
bool TagBefore(std::string_view text, std::size_t i) {
  if (i < 2) return false;
  std::string two{static_cast<char>(std::toupper(static_cast<unsigned char>(text[i - 2]))),
                  static_cast<char>(std::toupper(static_cast<unsigned char>(text[i - 1])))};
  return two == "BR" || two == "/B" || two == "/I" || two == "<I" || two == "<B";
}

}  // namespace

// The rows are moved into a source that the template data shares, so the caller need not keep
// them.
void AddColumnRecordTable(workbook::TemplateData& data, std::string_view name, TColumnRecords rows) {
  data.setTable(name, std::make_shared<TColumnRecordSource>(std::move(rows)));
}

// Unlike AddColumnRecordTable this copies no rows, so the caller has to keep the result alive
// until the template has been filled.
void AddResultColumnsTable(workbook::TemplateData& data, std::string_view name, const TSQLTolvaTableDB& rows,
                           int first, int count) {
  data.setTable(name, std::make_shared<TResultColumnSource>(rows, first, count));
}

// Escapes markup characters but leaves the simple tags in place: "x < 5 & y" becomes "x &lt; 5
// &amp; y", while "<b>x</b>" is unchanged. Apply it once only, because a second run would turn
// "&amp;" into "&amp;amp;".
std::string EscapeReportText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += (i + 2 < text.size() && TagAfter(text, i)) ? "<" : "&lt;"; break;
      case '>': out += TagBefore(text, i) ? ">" : "&gt;"; break;
      // Backslashes are left out of the result.
      case '\\': break;
      default: out += c;
    }
  }
  return out;
}

int LoadDataOfName(std::string_view name) {
  // A number is taken as the table's own index when it lies within the known range; outside it the
  // answer is 0, which OfLDListFunction treats as no table.
  if (const auto n = ReadWhole(name)) return *n >= 0 && *n < kLoadDataCount ? static_cast<int>(*n) : 0;
  // The leading "::" calls the global function of the same name; without it this function would
  // call itself.
  return ::LoadDataOfName(name);
}

// Reads comparisons joined by AND and writes them anew from their parts, so nothing outside this
// grammar reaches the result: "a>=5 and b<7" becomes "a >= 5 AND b < 7". OR, brackets and function
// calls give no value.
std::optional<std::string> WhitelistCondition(std::string_view condition) {
  std::string out;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < condition.size() && (condition[i] == ' ' || condition[i] == '\t')) ++i;
  };
  for (bool first = true;; first = false) {
    skipBlanks();
    // The text may end only here, after a complete comparison; a blank condition has none and is
    // refused.
    if (i >= condition.size()) return first ? std::nullopt : std::optional<std::string>(out);
    if (!first) {
      // The length test comes first, so that the character after the word can be read. That
      // character has to be a space, so a longer word beginning with "and" is not taken for the
      // operator.
      if (condition.size() - i < 4 || UpperUTF8(condition.substr(i, 3)) != "AND" || condition[i + 3] != ' ')
        return std::nullopt;
      i += 3;
      skipBlanks();
      out += " AND ";
    }
    const std::size_t start = i;
    while (i < condition.size() && (std::isalnum(static_cast<unsigned char>(condition[i])) || condition[i] == '_')) ++i;
    const std::string_view field = condition.substr(start, i - start);
    if (!IsSQLFieldName(field)) return std::nullopt;
    skipBlanks();
    std::string op;
    while (i < condition.size() && op.size() < 2 && (condition[i] == '=' || condition[i] == '<' || condition[i] == '>'))
      op += condition[i++];
    // The loop above collects up to two operator characters in any order, so pairs such as "=>" or
    // "==" are sorted out here.
    if (op != "=" && op != "<>" && op != "<" && op != ">" && op != "<=" && op != ">=") return std::nullopt;
    skipBlanks();
    if (i >= condition.size()) return std::nullopt;
    std::string value;
    if (condition[i] == '\'' || condition[i] == '"') {
      const char quote = condition[i++];
      std::string text;
      for (;;) {
        // The text ended before the closing quote.
        if (i >= condition.size()) return std::nullopt;
        if (condition[i] == quote) {
          // A doubled quote stands for one quote character: 'a''b' is read as a'b. QuoteSQLText
          // then quotes the value again, whichever of the two quote characters enclosed it.
          if (i + 1 < condition.size() && condition[i + 1] == quote) {
            text += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += condition[i++];
      }
      value = QuoteSQLText(text);
    } else {
      // The number runs up to the next blank, so "5)" is refused as a whole rather than cut after
      // the 5.
      const std::size_t numberStart = i;
      while (i < condition.size() && condition[i] != ' ' && condition[i] != '\t') ++i;
      const std::string_view number = condition.substr(numberStart, i - numberStart);
      double d = 0;
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
      if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(d))
        return std::nullopt;
      // The number is copied as written, not printed from the double, so a long one keeps all its
      // digits.
      value = std::string(number);
    }
    out += std::string(field) + " " + op + " " + value;
  }
}

// Takes the list as JSON array text only, not in the Base64 form that ReadList accepts. The value
// must equal an element exactly, in case and blanks too; a missing argument or no list gives
// false.
FormulaValue InListFunction(const TArgs& args) {
  if (args.size() < 2) return FormulaValue::boolean(false);
  const std::string list = ArgText(args[1]);
  if (!IsArrayText(list)) return FormulaValue::boolean(false);
  const TTextArray items = JSONArrayToTexts(list);
  const std::string value = ArgText(args[0]);
  return FormulaValue::boolean(std::find(items.begin(), items.end(), value) != items.end());
}

// Splits the text at the separator and returns the part at an index counted from 0. Empty parts
// count: "a;;c" gives an empty text for index 1, "c" for index 2 and an empty value for index 3.
FormulaValue OfSimpleListFunction(const TArgs& args) {
  if (args.size() != 3 || !args[0].isNumber()) return {};
  const long long index = RoundEven(args[0].numberValue());
  const std::string text = ArgText(args[1]);
  const std::string separator = ArgText(args[2]);
  if (text.empty() || index < 0) return {};
  std::vector<std::string> parts;
  // Handled apart because searching for an empty text finds it at once without moving on, and the
  // loop below would not end.
  if (separator.empty()) {
    parts.push_back(text);
  } else {
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = text.find(separator, from);
      parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + separator.size();
    }
  }
  if (index >= static_cast<long long>(parts.size())) return {};
  return FormulaValue::text(parts[static_cast<std::size_t>(index)]);
}

// Has two forms, told apart by the number of arguments. Four translate keys through two parallel
// lists and join the values found; two or three pick one element by index, the third being the
// fallback.
FormulaValue OfListFunction(const TArgs& args) {
  std::string result;
  try {
    if (args.size() == 4) {
      const auto keys = ReadList(args[0]);
      const auto keyList = ReadList(args[1]);
      const auto valueList = ReadList(args[2]);
      if (!keys || !keyList || !valueList) return {};
      const std::string separator = ArgText(args[3]);
      for (const std::string& key : *keys) {
        // The position in the key list selects the value: key "b" with keys ["a","b"] and values
        // ["1","2"] gives "2". Unknown keys, and positions past the end of a shorter value list,
        // add nothing.
        const auto at = std::find(keyList->begin(), keyList->end(), key);
        if (at == keyList->end()) continue;
        const auto position = static_cast<std::size_t>(at - keyList->begin());
        if (position < valueList->size()) AddSeparated(result, (*valueList)[position], separator);
      }
      return FormulaValue::text(result);
    }
    if (args.size() < 2) return {};
    if (args.size() == 3) {
      const FormulaValue& fallback = args[2];
      if (fallback.isNumber())
        result = std::to_string(RoundEven(fallback.numberValue()));
      else if (!fallback.isEmpty())
        result = ArgText(fallback);
    }
    const long long index = ReadIndex(args[0]);
    const auto list = ReadList(args[1]);
    const bool valid = list && index >= 0 && index < static_cast<long long>(list->size());
    // The fallback "index" changes the question: the answer is then the index itself when the list
    // has such an element, otherwise -1.
    if (args.size() == 3 && result == "index")
      return FormulaValue::number(valid ? static_cast<double>(index) : -1.0);
    if (valid) return FormulaValue::text((*list)[static_cast<std::size_t>(index)]);
  } catch (const std::exception&) {
    // The result reached so far.
  }
  // An unusable index without a fallback ends here as an empty value, whereas an element that is
  // itself empty was returned above as an empty text.
  return result.empty() ? FormulaValue() : FormulaValue::text(result);
}

FormulaValue OfLDListFunction(const TArgs& args, const TLDListLookup& lookup, const std::string& customerCode) {
  if (args.size() < 4 || !lookup) return {};
  // Returned when a table, field name or condition is not accepted. An argument left empty gives
  // an empty value instead, so the two cases look different in the report.
  const FormulaValue refused = FormulaValue::error(workbook::FormulaError::Value);
  TLDListQuery query;
  const FormulaValue& table = args[2];
  query.table = table.isNumber() ? LoadDataOfName(std::to_string(RoundEven(table.numberValue())))
                                 : LoadDataOfName(TrimUTF8(ArgText(table)));
  if (query.table == 0) return refused;
  if (!args[3].isText() || args[3].textValue().empty()) return {};
  for (std::string& field : JSONArrayToTexts(args[3].textValue())) {
    // One unacceptable name refuses the whole call; the other fields are not looked up without it.
    if (!IsSQLFieldName(field)) return refused;
    query.fields.push_back(std::move(field));
  }
  if (query.fields.empty()) return {};
  if (!args[1].isText() || args[1].textValue().empty()) return {};
  if (!IsSQLFieldName(args[1].textValue())) return refused;
  query.keyField = args[1].textValue();
  if (args[0].isNumber()) {
    query.keyValue = std::to_string(RoundEven(args[0].numberValue()));
    // Tells the lookup that the key came as a number, which the text in keyValue alone no longer
    // shows.
    query.keyIsNumber = true;
  } else if (args[0].isText() && !args[0].textValue().empty()) {
    query.keyValue = args[0].textValue();
  } else {
    return {};
  }
  if (args.size() == 5) query.language = ArgText(args[4]);
  if (args.size() == 6 && !TrimUTF8(ArgText(args[5])).empty()) {
    const auto condition = WhitelistCondition(ArgText(args[5]));
    if (!condition) return refused;
    query.condition = *condition;
  }
  if (args.size() == 7) query.schema = ArgText(args[6]) == "0" ? std::string("tolva") : customerCode;
  std::string result;
  try {
    // The values of all rows and fields run into a single list, row by row: rows (a, b) and (c, d)
    // give "a, b, c, d".
    for (const auto& row : lookup(query))
      for (const std::string& value : row) AddSeparated(result, value, ", ");
  } catch (const std::exception&) {
    // The result reached so far.
  }
  return result.empty() ? FormulaValue() : FormulaValue::text(result);
}

// Builds a column width tag from a percentage, on a base of 138 when the second argument is not 0
// and of 100 otherwise. 50 percent gives 69 or 50; 25 percent of 138 is 34.5 and rounds to the
// even 34. A percentage of -1 gives no tag.
FormulaValue PercentToWidthFunction(const TArgs& args) {
  auto tag = [](long long width) { return FormulaValue::text("<#column width(" + std::to_string(width) + ")>"); };
  if (args.size() < 2) return tag(100);
  if (!args[0].isNumber() || !args[1].isNumber()) return {};
  const double percent = args[0].numberValue();
  if (percent == -1) return {};
  const bool wide = RoundEven(args[1].numberValue()) != 0;
  return tag(RoundEven(percent / 100 * (wide ? 138 : 100)));
}

FormulaValue JSONValueFunction(const TArgs& args) {
  if (args.size() < 2) return {};
  FormulaValue result;
  // Set before anything is read, so that each early return below gives the caller's fallback: for
  // unreadable JSON, a missing member, null and an empty string alike.
  if (args.size() >= 3 && (args[2].isNumber() || args[2].isText())) result = args[2];
  const std::string text = ArgText(args[0]);
  const std::string member = ArgText(args[1]);
  if (IsEmptyJSON(text) || member.empty()) return result;
  boost::system::error_code ec;
  const json::value doc = json::parse(text, ec);
  if (ec || !doc.is_object()) return result;
  const json::value* found = doc.as_object().if_contains(member);
  if (!found || found->is_null()) return result;
  if (found->is_string()) {
    if (found->as_string().empty()) return result;
    return FormulaValue::text(std::string(found->as_string()));
  }
  // An array stays JSON text, which InList and OfList can take as their list argument.
  if (found->is_array()) return FormulaValue::text(json::serialize(*found));
  if (found->is_number()) return FormulaValue::number(found->to_number<double>());
  return FormulaValue::number(0);
}

FormulaValue UpperCaseFunction(const TArgs& args) {
  if (args.empty() || !args[0].isText()) return {};
  return FormulaValue::text(UpperUTF8(args[0].textValue()));
}

// Turns text or a number into a number and hides zero: the result is then empty unless the second
// argument is 1. Text that is no number counts as 0 and is treated in the same way.
FormulaValue NumericFunction(const TArgs& args) {
  if (args.empty()) return {};
  bool zeroAsNumber = false;
  if (args.size() >= 2) {
    if (!args[1].isNumber()) throw ETolvaException(TError::Err_Template, {"Numeric: the second argument is no number"});
    zeroAsNumber = RoundEven(args[1].numberValue()) == 1;
  }
  double value = 0;
  if (args[0].isNumber())
    value = args[0].numberValue();
  else
    value = ReadNumber(ArgText(args[0])).value_or(0);
  if (value != 0) return FormulaValue::number(value);
  return zeroAsNumber ? FormulaValue::number(0) : FormulaValue();
}

FormulaValue TrimFunction(const TArgs& args) {
  if (args.size() < 2) return {};
  try {
    std::string text = ArgText(args[0]);
    const std::string cut = ArgText(args[1]);
    // An empty cut would match at every step without shortening the text, so the loops would not
    // end. The cut is removed as a whole piece, not as a set of characters: "ab" taken off
    // "ababcab" leaves "c".
    if (!cut.empty()) {
      while (text.size() >= cut.size() && text.compare(0, cut.size(), cut) == 0) text.erase(0, cut.size());
      while (text.size() >= cut.size() && text.compare(text.size() - cut.size(), cut.size(), cut) == 0)
        text.erase(text.size() - cut.size());
    }
    if (args.size() >= 4) {
      const std::string search = ArgText(args[2]);
      const std::string replace = ArgText(args[3]);
      // Eleven passes, so that what a replacement forms is replaced too.
      if (!search.empty() && !text.empty() && search != replace) {
        // The fixed count also ends a replacement that contains the search text: "a" replaced by
        // "aa" doubles each time and stops at 2048 letters. In the usual case of two blanks
        // replaced by one, eight blanks become four, two and one in the first three passes.
        for (int pass = 0; pass < 11; ++pass) {
          std::string next;
          std::size_t from = 0;
          // The search goes on behind each match in the old text, so what was just inserted is
          // looked at in the next pass only.
          for (std::size_t at; (at = text.find(search, from)) != std::string::npos; from = at + search.size())
            next += text.substr(from, at - from) + replace;
          next += text.substr(from);
          text = std::move(next);
        }
      }
    }
    return FormulaValue::text(text);
  } catch (const std::exception&) {
    return FormulaValue::boolean(true);
  }
}

// Takes a JSON object such as {"Size":10,"name":"Arial"}, with the member names in exactly this
// case. Text that is no such object leaves the style as it was.
void FontFormat(const TArgs& args, workbook::Style& style) {
  if (args.size() != 1)
    throw ETolvaException(TError::Err_Template, {"Bad parameter count in call to TFontFormat() user-defined format"});
  if (!args[0].isText() || args[0].textValue().empty()) return;
  boost::system::error_code ec;
  const json::value doc = json::parse(args[0].textValue(), ec);
  if (ec || !doc.is_object()) return;
  const json::object& font = doc.as_object();
  double size = 0;
  if (const json::value* s = font.if_contains("Size"); s && s->is_number()) size = s->to_number<double>();
  // Without a size the name is not applied either. A negative size still sets the name but keeps
  // the style's own size.
  if (size == 0) return;
  if (const json::value* n = font.if_contains("name"); n && n->is_string()) style.font.name = std::string(n->as_string());
  if (size >= 0) style.font.size = static_cast<double>(RoundEven(size));
}

// Changes the size relative to the style's current one, so applying it twice changes it twice. An
// argument that is no number leaves the style alone, including the wrapping that the second
// argument would set.
void FontResizeFormat(const TArgs& args, workbook::Style& style) {
  if (args.empty())
    throw ETolvaException(TError::Err_Template, {"Bad parameter count in call to TFontResizeFormat() user-defined format"});
  std::optional<double> change;
  if (args[0].isNumber())
    change = args[0].numberValue();
  else if (args[0].isText())
    change = ReadNumber(args[0].textValue());
  if (!change) return;
  // The change is rounded before it is added, and the size stops at 1: 10 changed by "1,5" becomes
  // 12, and 10 changed by -12 becomes 1.
  style.font.size = std::max(1.0, style.font.size + static_cast<double>(RoundEven(*change)));
  if (args.size() >= 2) {
    if (!args[1].isNumber())
      throw ETolvaException(TError::Err_Template, {"fontresize: the second argument is no number"});
    style.alignment.wrapText = RoundEven(args[1].numberValue()) != 0;
  }
}

void NumericFormat(const TArgs& args, workbook::Style& style) {
  if (args.empty()) return;
  long long decimals = 0;
  if (args[0].isNumber())
    decimals = RoundEven(args[0].numberValue());
  else
    decimals = ReadWhole(ArgText(args[0])).value_or(0);
  if (decimals < 1) return;
  // Two decimals give "0.00". The upper limit keeps a wrong argument from building an enormous
  // format; a count below 1 returned above and left the style's format as it was.
  style.numberFormat = "0." + std::string(static_cast<std::size_t>(std::min(decimals, 30LL)), '0');
}

// Registers only the names asked for, compared exactly, case included. An unknown name throws
// here, so a wrong name shows when the template is set up rather than while it is being filled.
void RegisterTemplateFunctions(workbook::TemplateData& data, const std::vector<std::string>& names,
                               const TTemplateFunctionContext& context) {
  for (const std::string& name : names) {
    if (name == "InList") data.registerFunction(name, InListFunction);
    else if (name == "OfSimpleList") data.registerFunction(name, OfSimpleListFunction);
    else if (name == "OfList") data.registerFunction(name, OfListFunction);
    else if (name == "OfLDList")
      data.registerFunction(name, [lookup = context.ldList, code = context.customerCode](const TArgs& a) {
        // The lookup and the customer code are copied into the function, so the context may be
        // gone by the time the template calls it.
        return OfLDListFunction(a, lookup, code);
      });
    else if (name == "PctW") data.registerFunction(name, PercentToWidthFunction);
    else if (name == "JV") data.registerFunction(name, JSONValueFunction);
    else if (name == "UpperCase") data.registerFunction(name, UpperCaseFunction);
    else if (name == "Numeric") data.registerFunction(name, NumericFunction);
    else if (name == "TrimH") data.registerFunction(name, TrimFunction);
    else if (name == "fontformat") data.registerFormat(name, FontFormat);
    else if (name == "fontresize") data.registerFormat(name, FontResizeFormat);
    else if (name == "numericformat") data.registerFormat(name, NumericFormat);
    else throw ETolvaException(TError::Err_Template, {"unknown template function " + name});
  }
}

}  // namespace reporting
