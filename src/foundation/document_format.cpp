// Number and date forms of printed documents by language.
#include "foundation/document_format.h"

namespace {

// Chooses number and date settings by document language, and the other functions here derive from
// that choice. DocumentFormatSettings is the single place where languages are told apart, so a new
// language is added there.
TFormatSettings CzechDocumentSettings() {
  TFormatSettings czech;
  czech.shortDateFormat = "d.M.yyyy";
  czech.dateSeparator = '.';
  czech.decimalSeparator = ',';
  czech.thousandSeparator = ' ';
  return czech;
}

}  // namespace

TFormatSettings DocumentFormatSettings(std::string_view language) {
  if (language == "EN") return DataFormatSettings();
  if (language == "CZ" || language == "SK") return CzechDocumentSettings();
  return ProcessFormatSettings();
}

TDocumentConvention DocumentConvention(std::string_view language) {
  // The convention follows from the decimal separator alone, so a session language with a decimal
  // comma counts as Czech.
  return DocumentFormatSettings(language).decimalSeparator == ',' ? TDocumentConvention::Czech
                                                                  : TDocumentConvention::English;
}

char DocumentDecimalSeparator(std::string_view language) {
  return DocumentFormatSettings(language).decimalSeparator;
}

std::string DocumentNumberText(std::string text, std::string_view language) {
  const std::size_t comma = text.find(','), point = text.find('.');
  const std::size_t at = comma != std::string::npos ? comma : point;
  // Both kinds of separator, or a second one of the same kind as in "1.2.3", make the decimal
  // place uncertain.
  if (at == std::string::npos || (comma != std::string::npos && point != std::string::npos) ||
      text.find_first_of(",.", at + 1) != std::string::npos)
    return text;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The bounds are tested first, so the neighbours exist when read. ",5" and "5." stay as typed,
  // while "0.5" becomes "0,5" for "CZ".
  if (at == 0 || at + 1 >= text.size() || !digit(text[at - 1]) || !digit(text[at + 1])) return text;
  text[at] = DocumentDecimalSeparator(language);
  return text;
}
