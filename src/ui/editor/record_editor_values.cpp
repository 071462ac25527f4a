// The record editor's window-free rules.
#include "ui/editor/record_editor_values.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/typed_number.h"
#include "foundation/tolva_exception.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/sqlite_store.h"
#include "ui/grid/list_mark.h"

namespace json = boost::json;

QString LabelMultiLang(const QString& caption, const QString& languageCode, bool multiLanguage,
                       const std::string& fieldName) {
  if (!multiLanguage) return caption;
  if (fieldName.empty() || (fieldName[0] != 't' && fieldName[0] != 'T')) return caption + ' ' + languageCode;
  const auto digit = std::find_if(fieldName.begin(), fieldName.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::int64_t n = 0;
  if (digit != fieldName.end() && TryTextToInt64(std::string_view(&*digit, fieldName.end() - digit), n) && n > 0)
    return languageCode + QStringLiteral(" (") + QString::number(n) + ')';
  return languageCode;
}

int EditWidthFor(int maxLength, int unitWidth, int usableWidth, int labelWidth, bool multiLanguage) {
  int width = std::min(usableWidth - labelWidth, (maxLength / 2) * unitWidth);
  width = std::max(width, 50);
  return multiLanguage ? width : width + 4;
}

std::optional<std::int64_t> ReadTypedInteger(const QString& text) {
  std::int64_t value = 0;
  if (!TryTextToInt64(text.trimmed().toStdString(), value)) return std::nullopt;
  return value;
}

namespace {

// Stored value of a lookup: a number, an array, or the text itself.
json::value StoredValue(const std::string& stored) {
  std::int64_t n = 0;
  if (!stored.empty() && TryTextToInt64(stored, n)) return n;
  if (!stored.empty() && stored.front() == '[') {
    boost::system::error_code ec;
    json::value parsed = json::parse(stored, ec);
    if (!ec && parsed.is_array()) return parsed;
  }
  return json::string(stored);
}

[[noreturn]] void RefuseNumber(const QString& text) {
  throw ETolvaException(TError::Err_invalid_value, {text.toStdString(), "not a number"});
}

}  // namespace

json::value ControlValue(const TControlState& s) {
  switch (s.typeCode) {
    case 3:
    case 10:
      if (s.stored.empty() && !s.readOnly) return json::string(s.text.toStdString());
      return StoredValue(s.stored);
    case 4: {
      if (s.text.trimmed().isEmpty()) return std::int64_t{0};
      const auto n = ReadTypedInteger(s.text);
      if (!n) RefuseNumber(s.text);
      return *n;
    }
    case 5:
      return std::int64_t{s.checked ? 1 : 0};
    case 6: {
      if (s.text.trimmed().isEmpty()) return 0.0;
      const auto v = ReadTypedNumber(s.text.toStdString());
      if (!v) RefuseNumber(s.text);
      return *v;
    }
    case 8:
      return json::string(s.stored);
    case 9:
      return json::string((s.date.isValid() ? s.date : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    case 11:
      return std::int64_t{s.itemIndex};
    default:
      return json::string(s.text.toStdString());
  }
}

std::optional<char> GenerateSVHCMark(bool upper, const std::set<char>& taken, std::mt19937& rng) {
  // The list's own rule (C and D never given out): one generator for the list and the editor.
  std::vector<std::string> marks;
  for (char c : taken) marks.emplace_back(1, c);
  try {
    return GenerateListMark(upper, marks, [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); })
        .front();
  } catch (const ETolvaException&) {
    return std::nullopt;  // every mark is taken
  }
}

TCMRAmounts CMRAmounts(bool totalChanged, double packaging, const QString& unit, double total, double pieces) {
  const QString u = unit.trimmed().toLower();
  const double factor = (u == QLatin1String("kg") || u == QLatin1String("l")) ? 1.0 : 0.001;
  TCMRAmounts r{packaging, total, pieces};
  if (totalChanged) {
    if (r.packaging == 0) r.packaging = 1;
    r.pieces = total / r.packaging / factor;
  } else {
    r.total = pieces * r.packaging * factor;
  }
  return r;
}

TAouAmounts AouFromStoredPieces(double storedPieces, double packageSize) {
  TAouAmounts r;
  r.skl = storedPieces * packageSize;
  r.prmnKs = storedPieces * 0.6;
  r.prmn = r.prmnKs * packageSize;
  return r;
}
