// The record editor's rules that need no window: labels, edit widths,
// reading typed whole numbers, the mark of a substance of very high concern
// and the calculated amounts of consignment notes and workplace rows (the queries
// behind its checks are in records/editor_queries.h). Main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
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

// A one-character mark not in taken: "A" to "Z" when upper, else "a" to "z"
// or "0" to "9" with equal chance; nullopt when every mark is taken.
std::optional<char> GenerateSVHCMark(bool upper, const std::set<char>& taken, std::mt19937& rng);

// Consignment-note amounts: the other of "mnozstvi" (total) and "ammount"
// (pieces) from the packaging and unit; packaging 0 counts as 1 when the
// total changed.
struct TCMRAmounts {
  double packaging = 0;
  double total = 0;   // "mnozstvi"
  double pieces = 0;  // "ammount"
};
TCMRAmounts CMRAmounts(bool totalChanged, double packaging, const QString& unit, double total, double pieces);

// Workplace row amounts after "skl_ks" changed: stored amount, and the
// working amount as 60 % of the stored pieces.
struct TAouAmounts {
  double skl = 0, prmnKs = 0, prmn = 0;
};
TAouAmounts AouFromStoredPieces(double storedPieces, double packageSize);
