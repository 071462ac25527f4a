// The record editor's window-free rules.
#include "ui/editor/record_editor_values.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/typed_number.h"
#include "foundation/tolva_exception.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/sqlite_store.h"

// Works out an edit's label and width and reads typed whole numbers, using only the arguments and
// no shared state. A multi-language field named with a leading t is labelled from its name: with
// the code "CS", "text2" gives "CS (2)" and "text" gives "CS". Other multi-language fields keep
// their caption before the code.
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
  // Two characters take one unitWidth: length 20 at 16 pixels needs 160, cut to 100 when 180 are
  // usable and the label takes 80.
  int width = std::min(usableWidth - labelWidth, (maxLength / 2) * unitWidth);
  // Applied after the cut, so an edit keeps 50 pixels even where less room is left.
  width = std::max(width, 50);
  return multiLanguage ? width : width + 4;
}

std::optional<std::int64_t> ReadTypedInteger(const QString& text) {
  std::int64_t value = 0;
  // nullopt keeps unreadable text apart from a typed 0.
  if (!TryTextToInt64(text.trimmed().toStdString(), value)) return std::nullopt;
  return value;
}
