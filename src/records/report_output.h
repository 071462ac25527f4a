// Small shared pieces: the output wanted for a document, the names of the
// theme-dependent images and the numeric range texts of the grid filters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TAllData;

// The outputs of a preview (the order is the stored number).
enum class TPreviewOutput : std::int32_t { pfExcel = 0, pfPdf, pfHTML, pfXML, pfJson, pfTxt, pfPrinter };

struct TReportOutPut {
  std::int32_t Typ = 1;
  std::string Lang;
  TPreviewOutput Output = TPreviewOutput::pfPdf;
  bool Fast = false;
};

// Reads {"Typ","Lang","Output","Fast"}; without a language (or on any fault) the defaults:
// Typ 1, the current data language, PDF, not fast.
TReportOutPut ParseReportOutput(const TAllData& registry, std::string_view json);
// Base in upper case, "_S" and the digits of the theme's name: ("arrow", "Dark2") gives ARROW_S2.
std::string ThemeImageName(std::string_view themeName, std::string_view base);

struct TRange {
  double lower = 0, upper = 0;
};
// "a-b" or "a" (either decimal separator; a leading "-" is a sign).
TRange ParseRange(std::string_view text);
// A range text meets the range when either end lies in it; a single number when it lies in it.
bool RangeMatches(const TRange& range, std::string_view text);
