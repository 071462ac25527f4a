// Number and date forms of printed documents by language.
#include "foundation/document_format.h"

namespace {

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
  return DocumentFormatSettings(language).decimalSeparator == ',' ? TDocumentConvention::Czech
                                                                  : TDocumentConvention::English;
}

char DocumentDecimalSeparator(std::string_view language) {
  return DocumentFormatSettings(language).decimalSeparator;
}
