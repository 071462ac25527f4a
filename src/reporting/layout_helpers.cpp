// Page header, footer and setup of report sheets, sheet names, column joins
// and the byte helpers of embedded resources and files.
#include "reporting/layout_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"
#include "workbook/picture.h"
#include "workbook/workbook.h"

namespace reporting {
namespace {

// Prepares report sheets: header text and logo, footer, page setup, sheet names and copied
// columns, and loads the bytes of resources and files. SetSheetHeader writes the text first and
// then has SetSheetHeaderImage fill the left picture slot with the logo that LoadHeaderLogo fits
// to the box below. Header and footer texts are built from the spreadsheet's "&" codes, where &G
// marks the place of the picture. Header, footer and page setup apply to the workbook's active
// sheet, so the caller has to activate the right one before. The byte loaders answer a failure
// with an empty vector, whereas LoadHeaderLogo throws.
constexpr int kLogoBoxWidth = 270;
constexpr int kLogoBoxHeight = 90;
constexpr int kSubtitleShortLimit = 50;
constexpr int kSubtitleLineLimit = 160;
constexpr int kSheetNameLimit = 31;

std::vector<std::uint8_t> ToBytes(const QByteArray& data) {
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

// An empty vector means the picture could not be encoded; SetSheetHeaderImage then leaves the
// header without one.
std::vector<std::uint8_t> ImageToPng(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return ToBytes(data);
}

// Long subtitles break at blanks, commas and points into lines of at most 160 characters.
QStringList WrapSubtitle(QString text) {
  // A break the caller put between two parts must not glue their words together.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  // The pairs are already gone, so each gave one blank and not two. A lone line feed gives a blank
  // too, a lone carriage return gives nothing.
  text.replace(QChar('\n'), QChar(' '));
  text.remove(QChar('\r'));
  QStringList lines;
  while (text.size() > kSubtitleLineLimit) {
    int cut = -1;
    // Looks backwards for the last separator that fits and cuts behind it, so a comma or point
    // stays at the end of its line. A blank at index 150 gives a cut at 151, and the trim then
    // drops the blank.
    for (int i = kSubtitleLineLimit - 1; i > 0; --i) {
      const QChar c = text[i];
      if (c == ' ' || c == ',' || c == '.') {
        cut = i + 1;
        break;
      }
    }
    // A stretch of 160 characters without a separator is cut hard, so each round shortens the text
    // and the loop ends.
    if (cut <= 0) cut = kSubtitleLineLimit;
    lines << text.left(cut).trimmed();
    text = text.mid(cut);
  }
  // An empty text still gives one empty line, so the result has at least one; a rest of mere
  // blanks adds no line.
  if (!text.trimmed().isEmpty() || lines.isEmpty()) lines << text.trimmed();
  return lines;
}

// Draws the source into the rectangle of the (transparent) target; the painter
// composes the alpha once, so a half-transparent logo stays half-transparent.
void DrawPngAlpha(const QImage& source, QImage& target, const QRect& rect) {
  QPainter painter(&target);
  painter.drawImage(rect, source);
}

// Scales a picture's sides so that the first fits its edge of the box, then,
// when the other is still too long, so that it fits its own; each step rounds.
void ShrinkToLogoBox(int first0, int other0, int firstBox, int otherBox, double& first, double& other) {
  // For a logo of 600 by 180 the height comes first: 180 / 90 = 2 gives 90 and 300. As 300 is over
  // 270, both are divided by 300 / 270, which gives 81 and 270.
  const double f = static_cast<double>(first0) / firstBox;
  first = std::round(first0 / f);
  other = std::round(other0 / f);
  if (other > otherBox) {
    const double g = other / otherBox;
    first = std::round(first / g);
    other = std::round(other / g);
  }
}

}  // namespace

// Six entries, because SetSheetPageSetup reads that many by index.
TMarginList DefaultMargins() { return {0.17, 0.9055118110237, 0, 0.669291338582677, 0, 0}; }

THeaderLogo LoadHeaderLogo(const std::string& fileName, const THeaderLogoLayout& layout) {
  QImage logo;
  if (fileName.empty() || !logo.load(UTF8ToStr(fileName), "PNG"))
    throw ETolvaException(TError::Err_Unable_Read_File, {fileName});
  const int w0 = logo.width();
  const int h0 = logo.height();
  double width = kLogoBoxWidth;
  double height = kLogoBoxHeight;
  // The height is asked first, since ShrinkToLogoBox brings in a width that is still too long
  // afterwards. The second branch is left for logos that are too wide but not too tall: 540 by 80
  // becomes 270 by 40.
  if (h0 > kLogoBoxHeight)
    ShrinkToLogoBox(h0, w0, kLogoBoxHeight, kLogoBoxWidth, height, width);
  else if (w0 > kLogoBoxWidth)
    ShrinkToLogoBox(w0, h0, kLogoBoxWidth, kLogoBoxHeight, width, height);
  const int w = static_cast<int>(std::round(width * layout.scale));
  const int h = static_cast<int>(std::round(height * layout.scale));
  // The logo sits at the lower edge of the box: a height of 40 with no vertical offset starts at
  // 90 - 40 + 15 = 65.
  const int top = kLogoBoxHeight - h + 15 + layout.offsetY;
  int left = 0;
  // Offsets up to 4 place the logo from the left edge; larger ones place it against the right edge
  // of the box, but never left of 25. With offset 10, scale 1 and a width of 200 this gives 10 +
  // 270 - 200 = 80.
  if (layout.offsetX <= 4)
    left = static_cast<int>(std::round(4 * layout.scale)) + layout.offsetX;
  else
    left = std::max(25, static_cast<int>(std::round(layout.offsetX * layout.scale)) + kLogoBoxWidth - w);
  THeaderLogo result;
  // This is the size to show the picture at. The picture itself keeps the pixels of the source
  // file, with the offsets added as transparent margin, so shrinking costs no sharpness.
  result.width = w + layout.offsetX;
  result.height = h + 15;
  // At least one pixel each way, because a QImage without width or height is null and cannot be
  // painted on. A negative left cuts off part of the logo.
  QImage canvas(std::max(1, left + w0), std::max(1, h0 + std::max(0, top)), QImage::Format_RGBA64);
  canvas.fill(Qt::transparent);
  DrawPngAlpha(logo, canvas, QRect(left, std::max(0, top), w0, h0));
  result.png = ImageToPng(canvas);
  return result;
}

std::string SheetHeaderText(const std::string& title, const std::string& subtitle) {
  // No title means no header text, and with it no &G, the code that gives the logo its place.
  if (title.empty()) return {};
  const std::string lead = "&L&G&C&B";
  if (subtitle.empty()) return lead + "&22&\"Calibri\"\n" + title;
  const QString sub = UTF8ToStr(subtitle);
  // A short subtitle with a line break takes the long way, where WrapSubtitle turns the break into
  // a blank.
  if (sub.size() <= kSubtitleShortLimit && !sub.contains(QChar('\n')) && !sub.contains(QChar('\r')))
    return lead + "&8&\"Calibri\"\n&22 " + title + "\n" + subtitle;
  const QStringList lines = WrapSubtitle(sub);
  // The blank ends the size code. A title such as "5 items" directly behind &22 would be read as
  // size 225.
  std::string size = "&22 ";
  // &B is a switch: the lead turned bold on for the title, and this one turns it off again for the
  // subtitle.
  std::string prefix = "&B&8 ";
  // The more lines the subtitle takes, the smaller the title: 200 characters make two lines and
  // size 19. From four lines on the subtitle shrinks as well, from 8 to 7.
  switch (lines.size()) {
    case 1: break;
    case 2: size = "&19 "; break;
    case 3: size = "&17 "; break;
    default:
      size = "&16 ";
      prefix = "&B&7 ";
  }
  return lead + "&8&\"Calibri\"\n" + size + title + "\n" + prefix + StrToUTF8(lines.join('\n'));
}

void SetSheetHeaderImage(workbook::Workbook& book, const std::string& logoFile, const THeaderLogoLayout& layout) {
  auto& image = book.activeSheet().headerFooter().image(workbook::HeaderSection::LeftHeader);
  // The slot is emptied first, so neither an empty file name nor a logo that fails to load leaves
  // the previous picture in place.
  image = {};
  if (logoFile.empty()) return;
  try {
    THeaderLogo logo = LoadHeaderLogo(logoFile, layout);
    if (logo.png.empty()) return;
    image.bytes = workbook::makeImageBytes(std::move(logo.png));
    image.kind = workbook::ImageKind::Png;
    image.title = logoFile;
    image.width = logo.width;
    image.height = logo.height;
  } catch (ETolvaException& e) {
    // A missing or broken logo: the header goes without a picture, and the log says why.
    e.LogError();
  }
}

void SetSheetHeader(workbook::Workbook& book, const std::string& title, const std::string& subtitle,
                    bool keepTemplateHeader, const std::string& logoFile, const THeaderLogoLayout& layout) {
  auto& hf = book.activeSheet().headerFooter();
  hf.evenHeader.clear();
  hf.firstHeader.clear();
  // The template's own text is kept and the logo code goes in front. A header that already begins
  // with the code is left alone, so a second call does not add it twice.
  if (keepTemplateHeader) {
    // An empty header gets the logo alone: a lone "&" would be printed as text.
    if (hf.oddHeader.empty())
      hf.oddHeader = "&L&G";
    else if (hf.oddHeader.rfind("&L&G", 0) != 0)
      hf.oddHeader = (hf.oddHeader[0] == '&' ? "&L&G" : "&L&G&") + hf.oddHeader;
  } else {
    hf.oddHeader = SheetHeaderText(title, subtitle);
  }
  SetSheetHeaderImage(book, logoFile, layout);
}

void SetSheetPageSetup(workbook::Workbook& book, int pagesWide, const std::string& pageWord,
                       const std::string& ofWord, const TMarginList& margins, int pagesTall,
                       bool centreVertically, int printOption, bool keepPrintFit, bool setMargins) {
  // A list with fewer than six margins is replaced as a whole, not filled up.
  const TMarginList m = margins.size() >= 6 ? margins : DefaultMargins();
  workbook::Sheet& sheet = book.activeSheet();
  auto& hf = sheet.headerFooter();
  // With the words "Page" and "of" the right side prints "Page 3 of 7", as &P is the page number
  // and &N the page count. The page word directly follows the size code &6, so it must not begin
  // with a digit. An empty page word clears the footer.
  hf.oddFooter = pageWord.empty() ? std::string()
                                  : "&L&7&\"Calibri\"        &R&6" + pageWord + " &P " + ofWord + " &N      ";
  hf.evenFooter.clear();
  hf.firstFooter.clear();
  auto& setup = sheet.pageSetup();
  setup.horizontalDpi = 600;
  setup.verticalDpi = 600;
  setup.paperSize = 9;
  if (setMargins) setup.margins = {m[0], m[1], m[2], m[3], m[4], m[5]};
  // Footer, resolution, paper and margins are set by now; what stays as the template has it is
  // centring, fit to pages, page order and orientation.
  if (keepPrintFit) return;
  setup.centerHorizontally = true;
  setup.centerVertically = centreVertically;
  // A pagesTall of -1 leaves the sheet's fit as it is, and pagesWide then has no effect.
  if (pagesTall != -1) {
    setup.fitToPages = true;
    setup.fitWidth = pagesWide;
    setup.fitHeight = pagesTall;
  }
  if (printOption == 0) setup.pageOrder = workbook::PageOrder::OverThenDown;
  if (printOption == 1) setup.orientation = workbook::Orientation::Portrait;
}

TPageFooterWords BuiltInPageFooterWords(const std::string& language) {
  if (language == "CZ" || language == "SK") return {"Strana", "z"};
  return {"Page", "of"};
}

std::string MakeSheetName(std::string_view name, const workbook::Workbook* book, int number) {
  for (;;) {
    // Each round starts from the given name again, so a second number replaces the first and is
    // not added behind it.
    QString base = UTF8ToStr(name).left(kSheetNameLimit).trimmed();
    for (QChar& c : base)
      if (QStringLiteral("\\/*[]:?").contains(c)) c = '_';
    // A sheet name may neither begin nor end with an apostrophe.
    while (base.startsWith('\'')) base.remove(0, 1);
    while (base.endsWith('\'')) base.chop(1);
    // Removing apostrophes can bare blanks at the ends, hence the second trim; a name with nothing
    // left becomes "_".
    base = base.trimmed();
    if (base.isEmpty()) base = QStringLiteral("_");
    if (number > 0) {
      // The suffix never pushes the name past the 31 characters a sheet may have.
      const QString suffix = ' ' + QString::number(number);
      // Number 9 leaves 29 characters and a suffix of 2, number 12 leaves 28 and 3. From 100 on
      // the second bound takes over: 31 - 4 = 27.
      base = base.left(std::min<int>(number <= 9 ? 29 : 28, kSheetNameLimit - suffix.size())) + suffix;
    }
    const std::string result = StrToUTF8(base);
    // Without a workbook the name is only cleaned and numbered, not checked for being unique.
    if (!book) return result;
    const std::string key = UpperUTF8(result);
    bool taken = false;
    // Names that differ only in case count as the same. The sheet about to be renamed is compared
    // too, so its own present name is taken as well.
    for (int i = 1; i <= book->sheetCount() && !taken; ++i) taken = UpperUTF8(book->sheet(i).name()) == key;
    if (!taken) return result;
    ++number;
  }
}

void SetSheetNameSafe(const std::string& name, workbook::Workbook& book) {
  const int index = book.activeSheetIndex();
  std::string candidate = name;
  for (int attempt = 0;; ++attempt) {
    try {
      book.renameSheet(index, candidate);
      return;
    } catch (const ETolvaException&) {
      if (attempt > 1000) throw;
    }
    // Built from the given name, not from the refused candidate, so the random parts do not pile
    // up. 25 characters, a blank and 4 more make 30, which fits the limit of 31.
    const std::string shortened = StrToUTF8(UTF8ToStr(name).left(25)) + " " + NewGUIDText().substr(0, 4);
    candidate = MakeSheetName(shortened, &book);
  }
}

void CopyColumnCells(const workbook::Workbook& source, workbook::Workbook& destination, int sourceSheet,
                     int destinationColumn, int sourceColumn, int destinationSheet) {
  const workbook::Sheet& from = source.sheet(sourceSheet);
  workbook::Sheet& to = destination.sheet(destinationSheet);
  const int rows = from.lastRow();
  // Cells the source does not have are skipped, so what the destination holds there stays.
  for (int r = 1; r <= rows; ++r)
    if (from.hasCell(r, sourceColumn)) to.copyCell(from, r, sourceColumn, r, destinationColumn);
}

int CopySheetColumns(const workbook::Workbook& source, workbook::Workbook& destination, int sourceSheet,
                     int firstColumn, int count, int destinationSheet) {
  const workbook::Sheet& from = source.sheet(sourceSheet);
  workbook::Sheet& to = destination.sheet(destinationSheet);
  const int rows = from.lastRow();
  std::vector<double> heights(static_cast<std::size_t>(rows) + 1, 0);
  // The taller of both heights is kept, so columns added beside others do not squeeze the rows
  // already there. Rows count from 1, hence the extra element.
  for (int r = 1; r <= rows; ++r) heights[r] = std::max(from.rowHeight(r), to.rowHeight(r));
  for (int j = 0; j < count; ++j) {
    to.setColumnWidth(firstColumn + j, from.columnWidth(1 + j));
    CopyColumnCells(source, destination, sourceSheet, firstColumn + j, 1 + j, destinationSheet);
  }
  for (int r = 1; r <= rows; ++r)
    if (heights[r] != to.rowHeight(r)) to.setRowHeight(r, heights[r]);
  // The next free column, ready to be the firstColumn of another call: 4 columns from column 1 on
  // give 5.
  return firstColumn + count;
}

std::vector<std::uint8_t> LoadResourceBytes(std::string_view resourceName) {
  const QString name = UTF8ToStr(resourceName);
  // A slash would lead out of the two resource folders, so such a name finds nothing.
  if (name.isEmpty() || name.contains('/')) return {};
  // The order decides between equal names: a template under its full name first, then a PNG, then
  // a drawing.
  QFile file(":/templates/" + name);
  if (file.open(QIODevice::ReadOnly)) return ToBytes(file.readAll());
  QFile png(":/report/" + name + ".png");
  if (png.open(QIODevice::ReadOnly)) return ToBytes(png.readAll());
  // Pictograms are kept as drawings: rendered once to a picture of good print size.
  // Asked only when there is one: the renderer logs every name it cannot open.
  if (!QFile::exists(":/report/" + name + ".svg")) return {};
  QSvgRenderer svg(":/report/" + name + ".svg");
  if (!svg.isValid()) return {};
  QImage image(256, 256, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it has to be cleared before the drawing goes on top.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  // The painter must let go of the image before it is encoded.
  painter.end();
  return ImageToPng(image);
}

std::vector<std::uint8_t> LoadFileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  // The extra brackets round the first iterator keep the line from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read that breaks off gives nothing rather than half a file. An empty file gives the same
  // result, so the caller cannot tell the two apart.
  if (in.bad()) return {};
  return bytes;
}

}  // namespace reporting
