// The page layout every document shares: the page header with the company
// logo and the title, the page-number footer, A4 at 600 dpi with fixed
// margins; valid and unique sheet names; joining sheets column by column;
// the bytes of embedded templates, files and pictures. Nothing here keeps
// state: the logo layout comes with each call, so documents built in
// parallel do not disturb each other. Any thread, one workbook per thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {
class Workbook;
}

namespace reporting {

// Where and how large the header logo is drawn (pixels, factor).
struct THeaderLogoLayout {
  int offsetX = 25;    // L: left offset
  int offsetY = 0;     // T: top offset
  double scale = 1.0;  // F
};

// Page margins in inches: left, top, right, bottom, header, footer.
using TMarginList = std::vector<double>;
// Used when a caller passes an empty list.
TMarginList DefaultMargins();

// The logo as the header shows it: the padded PNG and its display size.
struct THeaderLogo {
  std::vector<std::uint8_t> png;
  int width = 0;
  int height = 0;
};
// Fits the PNG into the 270 x 90 box and pads it by the layout.
// Throws ETolvaException(Err_Unable_Read_File) for a missing file or one that is no PNG.
THeaderLogo LoadHeaderLogo(const std::string& fileName, const THeaderLogoLayout& layout);

// The page header of the active sheet: logo left, title (and subtitle) centred.
// keepTemplateHeader keeps the sheet's own header and only puts the logo in front.
// An unreadable logo leaves the header without a picture.
void SetSheetHeader(workbook::Workbook& book, const std::string& title, const std::string& subtitle,
                    bool keepTemplateHeader, const std::string& logoFile,
                    const THeaderLogoLayout& layout = {});
// The header text alone (without the picture), for checks and the header above.
std::string SheetHeaderText(const std::string& title, const std::string& subtitle);
// Sets (logoFile given) or removes the left header picture of the active sheet.
void SetSheetHeaderImage(workbook::Workbook& book, const std::string& logoFile,
                         const THeaderLogoLayout& layout = {});

// Footer with "page 3 of 7", A4, 600 dpi, margins and fit of the active sheet.
// pagesTall -1 leaves fit-to-pages off; printOption 0 prints across then down,
// 1 portrait.
void SetSheetPageSetup(workbook::Workbook& book, int pagesWide, const std::string& pageWord,
                       const std::string& ofWord, const TMarginList& margins, int pagesTall,
                       bool centreVertically, int printOption, bool keepPrintFit, bool setMargins);

// The words of the page-number footer ("Strana 1 z 2", "Page 1 of 2") built in
// for a language whose translator rows lack them: CZ and SK Czech-Slovak, any
// other language English.
struct TPageFooterWords {
  std::string page, of;
};
TPageFooterWords BuiltInPageFooterWords(const std::string& language);

// A valid sheet name (at most 31 characters, no \ / * [ ] : ?), with " n" for
// number n > 0, unique in book (case ignored) when a book is given.
std::string MakeSheetName(std::string_view name, const workbook::Workbook* book = nullptr, int number = 0);
// Names the active sheet; a name the workbook refuses is shortened and given a
// random suffix until one is taken.
void SetSheetNameSafe(const std::string& name, workbook::Workbook& book);

// Appends count columns (from column 1) of the source sheet to the destination
// sheet from firstColumn on, with widths and cells; rows take the taller height.
// Returns the column after the last one written.
int CopySheetColumns(const workbook::Workbook& source, workbook::Workbook& destination, int sourceSheet,
                     int firstColumn, int count, int destinationSheet);
// Copies the cells (value and format) of one column.
void CopyColumnCells(const workbook::Workbook& source, workbook::Workbook& destination, int sourceSheet,
                     int destinationColumn, int sourceColumn, int destinationSheet);

// Bytes of an embedded resource ("FILE_REPORTERROR", "GHS02"); empty when missing.
std::vector<std::uint8_t> LoadResourceBytes(std::string_view resourceName);
// Bytes of a file; empty when missing or unreadable.
std::vector<std::uint8_t> LoadFileBytes(const std::string& fileName);

}  // namespace reporting
