// Sample documents of the page renderer's tests and benchmarks: a product list, a
// card-like form with merged cells and pictures, and a wide landscape report.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <string>

#include "workbook/number_format.h"
#include "workbook/workbook.h"

namespace samples {

using namespace workbook;

// A PNG of a red-edged diamond with a black mark, like a hazard pictogram.
inline ImageBytes pictogramPng(int size = 96) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage's pixels are uninitialised, so they are cleared first; the corners outside the
  // diamond stay transparent.
  image.fill(Qt::transparent);
  {
    // The painter has its own block so that it is destroyed, and has let go of the image, before
    // the image is saved below.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath d;
    // The inset m leaves room for the red edge, which the pen centres on the path: at size 96 it
    // is 5.76 pixels, while half the 6.72 pixel pen is 3.36, so no corner is clipped.
    const double h = size / 2.0, m = size * 0.06;
    d.moveTo(h, m);
    d.lineTo(size - m, h);
    d.lineTo(h, size - m);
    d.lineTo(m, h);
    d.closeSubpath();
    // The white goes in before the edge is stroked, otherwise it would cover the inner half of the
    // red line.
    p.fillPath(d, Qt::white);
    p.setPen(QPen(QColor(0xE0, 0x10, 0x10), size * 0.07));
    p.drawPath(d);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The bar runs from 0.28 to 0.58 of the size and the dot below it from 0.62 to 0.74, so a
    // small gap remains between them at any size.
    p.drawRect(QRectF(h - size * 0.05, size * 0.28, size * 0.1, size * 0.3));
    p.drawEllipse(QPointF(h, size * 0.68), size * 0.06, size * 0.06);
  }
  // The buffer writes into this array without owning it, so the array is declared first and
  // outlives the buffer.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A logo: a blue band with white letters.
inline ImageBytes logoPng() {
  QImage image(270, 90, QImage::Format_ARGB32);
  image.fill(QColor(0x45, 0x71, 0x8a));
  {
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f;
    // A size in pixels keeps the letters the same height in the 90 pixel band whatever the
    // resolution of the device; points would scale with it.
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("TOLVA"));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return makeImageBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Twelve names, matched by position with the twelve numbers of kCas. The loops below index both
// with a literal % 12, so an entry added to one list needs its partner in the other and a new
// modulus there.
inline const char* const kProducts[] = {
    "Aceton technický", "Kyselina sírová 96 %", "Hydroxid sodný – roztok 50 %", "Ethanol denaturovaný",
    "Peroxid vodíku 30 %", "Chlornan sodný", "Toluen", "Isopropylalkohol", "Kyselina chlorovodíková 35 %",
    "Amoniak vodný 25 %", "Xylen – směs izomerů", "Methanol"};
inline const char* const kCas[] = {"67-64-1",   "7664-93-9", "1310-73-2", "64-17-5",   "7722-84-1", "7681-52-9",
                                   "108-88-3",  "67-63-0",   "7647-01-0", "1336-21-6", "1330-20-7", "67-56-1"};

// Callers run this first and then add their own settings to the same page setup. The title goes
// into the header string as it is, so it must not contain an ampersand, which starts a header
// code.
inline void companyLayout(Sheet& s, const std::string& title) {
  auto& ps = s.pageSetup();
  ps.paperSize = 9;
  ps.margins = {0.17, 0.9055118110237, 0, 0.669291338582677, 0, 0};
  ps.centerHorizontally = true;
  auto& hf = s.headerFooter();
  // &G in the left section marks where the picture set below is drawn. The line break in the
  // centre section puts the title on the second line, in bold 22 points.
  hf.oddHeader = "&L&G&C&B&22&\"Calibri\"\n" + title;
  hf.oddFooter = "&L&7&\"Calibri\"        &R&6Strana &P z &N      ";
  // 180 by 60 keeps the 3:1 proportions of the 270 by 90 logo, so it is scaled without distortion.
  hf.image(HeaderSection::LeftHeader) = HeaderImage{logoPng(), ImageKind::Png, "logo.png", 180, 60};
}

// A list of products over `rows` data rows: header row repeated on every page.
inline Workbook productList(int rows) {
  Workbook book;
  Sheet& s = book.addSheet("Seznam výrobků");
  companyLayout(s, "Seznam chemických výrobků");
  s.pageSetup().fitToPages = true;
  s.pageSetup().fitWidth = 1;
  // Zero leaves the number of pages down open: the columns are scaled to one page across and more
  // rows simply give more pages.
  s.pageSetup().fitHeight = 0;
  s.pageSetup().titleRows = std::pair{1, 1};
  const double widths[] = {6, 40, 12, 14, 12, 18};
  for (int c = 1; c <= 6; ++c) s.setColumnWidth(c, widths[c - 1]);
  Style head;
  head.font.bold = true;
  head.fill = Fill::solid(Color::rgb(0xD9E1F2));
  head.alignment.horizontal = HorizontalAlignment::Center;
  head.alignment.vertical = VerticalAlignment::Center;
  head.alignment.wrapText = true;
  BorderLine thin{BorderStyle::Thin, {}};
  head.borders = {thin, thin, thin, {BorderStyle::Medium, {}}, {}};
  const StyleId headId = s.addStyle(head);
  const char* headers[] = {"Č.", "Název výrobku", "CAS", "Množství [kg]", "Datum", "Klasifikace"};
  for (int c = 1; c <= 6; ++c) {
    s.setText(1, c, headers[c - 1]);
    s.setCellStyle(1, c, headId);
  }
  s.setRowHeight(1, 30);
  Style cell;
  cell.borders = {thin, thin, thin, thin, {}};
  Style number = cell;
  number.numberFormat = "#,##0.00";
  Style date = cell;
  date.numberFormat = "d.m.yyyy";
  Style index = cell;
  index.alignment.horizontal = HorizontalAlignment::Center;
  const StyleId cellId = s.addStyle(cell), numberId = s.addStyle(number), dateId = s.addStyle(date),
                indexId = s.addStyle(index);
  for (int r = 0; r < rows; ++r) {
    // Row 1 holds the headers, so the zero-based r lands two rows further down: r = 0 fills row 2
    // and is numbered 1.
    const int row = r + 2;
    s.setNumber(row, 1, r + 1);
    s.setCellStyle(row, 1, indexId);
    s.setText(row, 2, kProducts[r % 12]);
    s.setCellStyle(row, 2, cellId);
    s.setText(row, 3, kCas[r % 12]);
    s.setCellStyle(row, 3, cellId);
    s.setNumber(row, 4, 1234.5 + r * 17.25);
    s.setCellStyle(row, 4, numberId);
    s.setCellStyle(row, 5, dateId);
    // The day stays within 1 to 28, so the date is valid in every month: r = 30 gives month 7, day
    // 3.
    s.setDate(row, 5, dateToSerial({2026, 1 + r % 12, 1 + r % 28}));
    // Since 12 is a multiple of 3, a product gets the same classification each time the list of
    // names comes round: r = 0 and r = 12 both give H225.
    s.setText(row, 6, r % 3 == 0 ? "Flam. Liq. 2; H225" : (r % 3 == 1 ? "Skin Corr. 1A; H314" : "Acute Tox. 3; H301"));
    s.setCellStyle(row, 6, cellId);
  }
  return book;
}

// A one-page card: merged title and labels, wrapped text, pictograms.
inline Workbook productCard() {
  Workbook book;
  Sheet& s = book.addSheet("Bezpečnostní karta");
  companyLayout(s, "Bezpečnostní karta");
  s.pageSetup().fitToPages = true;
  s.pageSetup().fitWidth = 1;
  s.pageSetup().fitHeight = 1;
  for (int c = 1; c <= 6; ++c) s.setColumnWidth(c, 15);
  Style title;
  title.font.size = 16;
  title.font.bold = true;
  title.font.color = Color::rgb(0x1F3864);
  title.alignment.horizontal = HorizontalAlignment::Center;
  title.alignment.vertical = VerticalAlignment::Center;
  title.fill = Fill::solid(Color::rgb(0xDDEBF7));
  BorderLine medium{BorderStyle::Medium, Color::rgb(0x1F3864)};
  title.borders = {medium, medium, medium, medium, {}};
  s.setText(1, 1, "Kyselina sírová 96 %");
  s.setStyle(1, 1, title);
  // The cells the merge will cover are styled as well, so that the cells on the far side of the
  // merged box carry its border too.
  for (int c = 2; c <= 6; ++c) s.setStyle(1, c, title);
  s.mergeCells({1, 1, 1, 6});
  s.setRowHeight(1, 32);
  Style label;
  label.font.bold = true;
  label.fill = Fill::solid(Color::rgb(0xF2F2F2));
  BorderLine thin{BorderStyle::Thin, {}};
  label.borders = {thin, thin, thin, thin, {}};
  label.alignment.vertical = VerticalAlignment::Top;
  // Starts from the label's style and so keeps its borders and top alignment; only the bold face,
  // the fill and the wrapping differ.
  Style text = label;
  text.font.bold = false;
  text.fill = {};
  text.alignment.wrapText = true;
  const StyleId labelId = s.addStyle(label), textId = s.addStyle(text);
  struct Field {
    const char* label;
    const char* value;
    // Row heights are set by hand here, not fitted to the text, so a longer value needs a larger
    // number beside it.
    double height;
  } fields[] = {
      {"Výrobce", "Chemické závody Příbram, a. s.\nPrůmyslová 12, 261 01 Příbram", 32},
      {"CAS / ES", "7664-93-9 / 231-639-5", 16},
      {"Signální slovo", "NEBEZPEČÍ", 16},
      {"Standardní věty o nebezpečnosti",
       "H290 Může být korozivní pro kovy. H314 Způsobuje těžké poleptání kůže a poškození očí.", 32},
      {"Pokyny pro bezpečné zacházení",
       "P280 Používejte ochranné rukavice, ochranný oděv, ochranné brýle a obličejový štít. "
       "P301+P330+P331 PŘI POŽITÍ: Vypláchněte ústa. NEVYVOLÁVEJTE zvracení. "
       "P305+P351+P338 PŘI ZASAŽENÍ OČÍ: Několik minut opatrně vyplachujte vodou.",
       64},
      {"Skladování", "Skladujte v uzavřených obalech na suchém a dobře větraném místě, odděleně od zásad.", 32},
  };
  // Row 2 stays empty below the title. The six fields take rows 3 to 8 and leave row at 9, so the
  // later offsets put the symbols' label in row 10, the pictures in row 11 and the note in row 17.
  int row = 3;
  for (const auto& f : fields) {
    s.setText(row, 1, f.label);
    for (int c = 1; c <= 2; ++c) s.setCellStyle(row, c, labelId);
    s.mergeCells({row, 1, row, 2});
    s.setText(row, 3, f.value);
    for (int c = 3; c <= 6; ++c) s.setCellStyle(row, c, textId);
    s.mergeCells({row, 3, row, 6});
    s.setRowHeight(row, f.height);
    ++row;
  }
  s.setText(row + 1, 1, "Výstražné symboly");
  s.setCellStyle(row + 1, 1, labelId);
  s.setCellStyle(row + 1, 2, labelId);
  s.mergeCells({row + 1, 1, row + 1, 2});
  for (int k = 0; k < 2; ++k) {
    Picture p;
    p.bytes = pictogramPng();
    p.row = row + 2;
    p.column = 1 + k;
    p.offsetX = 10;
    p.offsetY = 4;
    p.width = 90;
    p.height = 90;
    p.name = "GHS0" + std::to_string(5 + k);
    s.addPicture(p);
  }
  // Five rows of 15 points make 75 points, or 100 pixels at 96 dpi, which is room for the 90 pixel
  // pictures anchored in the first of them.
  for (int r = row + 2; r <= row + 6; ++r) s.setRowHeight(r, 15);
  Style note;
  note.font.italic = true;
  note.font.size = 9;
  s.setText(row + 8, 1, "Údaje odpovídají bezpečnostnímu listu ze dne 14.12.2026.");
  s.setStyle(row + 8, 1, note);
  return book;
}

// A landscape report wider than a page, fitted to one page across.
inline Workbook wideReport(int rows) {
  Workbook book;
  Sheet& s = book.addSheet("Přehled skladu");
  companyLayout(s, "Přehled množství na pracovištích");
  auto& ps = s.pageSetup();
  ps.orientation = Orientation::Landscape;
  ps.fitToPages = true;
  ps.fitWidth = 1;
  ps.fitHeight = 0;
  ps.titleRows = std::pair{1, 1};
  s.setColumnWidth(1, 34);
  Style head;
  head.font.bold = true;
  head.alignment.rotation = 90;
  head.alignment.horizontal = HorizontalAlignment::Center;
  head.fill = Fill::solid(Color::rgb(0xFFF2CC));
  BorderLine thin{BorderStyle::Thin, {}};
  head.borders = {thin, thin, thin, thin, {}};
  // Copied from the upright header style, so fill, borders and bold match; only this wide column's
  // text is laid flat, at the bottom of the tall row.
  Style first = head;
  first.alignment.rotation = 0;
  first.alignment.vertical = VerticalAlignment::Bottom;
  s.setText(1, 1, "Výrobek");
  s.setStyle(1, 1, first);
  const StyleId headId = s.addStyle(head);
  for (int c = 2; c <= 20; ++c) {
    // With the first column's 34 this makes 34 + 19 × 10 = 224 characters across, which is what
    // the fit to one page has to shrink.
    s.setColumnWidth(c, 10);
    s.setText(1, c, "Pracoviště " + std::to_string(c - 1));
    s.setCellStyle(1, c, headId);
  }
  s.setRowHeight(1, 80);
  Style number;
  number.numberFormat = "#,##0.0";
  number.borders = {thin, thin, thin, thin, {}};
  Style name = number;
  name.numberFormat = "General";
  Style negative = number;
  // A second format section shows the number without its sign, so the minus is written out in it.
  negative.numberFormat = "#,##0.0;[Red]-#,##0.0";
  const StyleId numberId = s.addStyle(number), nameId = s.addStyle(name), negativeId = s.addStyle(negative);
  for (int r = 2; r <= rows + 1; ++r) {
    s.setText(r, 1, kProducts[(r - 2) % 12]);
    s.setCellStyle(r, 1, nameId);
    for (int c = 2; c <= 20; ++c) {
      // Values are computed, not random, so every run gives the same report. They lie between 0
      // and 2487.5; column 7 is shifted by 900 to get negative numbers as well: r = 4 gives 225 %
      // 200 = 25, then 312.5 - 900 = -587.5.
      const double v = ((r * 37 + c * 11) % 200) * 12.5 - (c == 7 ? 900 : 0);
      s.setNumber(r, c, v);
      s.setCellStyle(r, c, c == 7 ? negativeId : numberId);
    }
  }
  // Puts a hidden row in the middle of the data. It is a data row only from rows = 4 on; with
  // fewer it lies below the last one.
  s.setRowHidden(5, true);
  return book;
}

}  // namespace samples
