// The record editor's rules that need no window: labels, edit widths and
// reading typed whole numbers (the queries behind its checks are in
// records/editor_queries.h). Main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/editor_queries.h"

class TBasicData;

// Label of an edit: the caption; for a multi-language edit the caption and
// the language code, or for fields named "t..." the code alone with "(n)"
// when the name carries a number n > 0.
QString LabelMultiLang(const QString& caption, const QString& languageCode, bool multiLanguage,
                       const std::string& fieldName);

// Width of an edit of maximum length maxLength (> 0) with "XX" unitWidth pixels wide.
int EditWidthFor(int maxLength, int unitWidth, int usableWidth, int labelWidth, bool multiLanguage);

// Typed decimal numbers are read by ReadTypedNumber (foundation/typed_number.h).
// A typed whole number; nullopt when it does not read as one.
std::optional<std::int64_t> ReadTypedInteger(const QString& text);
