// The page header as printed: a centred title keeps clear of the picture of
// the left section, read back from the PDF by the positions of its words.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/gui_application.h"
#include "workbook/pdf_export.h"
#include "workbook/pdf_tools.h"
#include "workbook/picture.h"
#include "workbook/workbook.h"

namespace {

struct WordBox {
  double xMin = 0, xMax = 0;
};

// The boxes of the words of the PDF's first page that are in words.
std::vector<WordBox> Boxes(const std::string& pdf, const QStringList& words) {
  const QString html = QString::fromStdString(
      pdf_tools::run("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(pdf), "-"}));
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
  std::vector<WordBox> boxes;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (words.contains(m.captured(3))) boxes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return boxes;
}

TEST(HeaderLayout, CentredTitleKeepsClearOfTheLogo) {
  testing_support::GuiApplication();
  QTemporaryDir dir;
  // A logo of 240 x 80 pixels: 180 x 60 points from the left margin (0.17 in).
  QImage logo(240, 80, QImage::Format_ARGB32);
  logo.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  const double logoRight = 0.17 * 72 + 240 * 0.75;
  const double pageWidth = 595.3, rightEdge = pageWidth - 0.17 * 72;

  struct Case {
    const char* what;
    QString title;
    bool centred;  // on the page's middle; else only right of the logo
  } cases[] = {
      {"a short title stays in the middle", QStringLiteral("Seznam"), true},
      {"a long title moves right of the logo", QStringLiteral("Seznam nebezpečných chemických látek a směsí"), false},
      {"a very long title gets smaller", QStringLiteral("Seznam nebezpečných chemických látek a směsí na pracovišti "
                                                        "Sklad A – hořlaviny a žíraviny, stav ke dni"),
       false},
  };
  for (const Case& c : cases) {
    workbook::Workbook book;
    workbook::Sheet& sheet = book.addSheet("List");
    sheet.setText(1, 1, "1");
    auto& setup = sheet.pageSetup();
    setup.paperSize = 9;
    setup.margins = {0.17, 1.0, 0.17, 0.3, 0, 0};
    auto& hf = sheet.headerFooter();
    hf.oddHeader = "&L&G&C&B&22&\"Calibri\"" + c.title.toStdString();
    auto& image = hf.image(workbook::HeaderSection::LeftHeader);
    image.bytes = workbook::makeImageBytes(std::vector<std::uint8_t>(png.begin(), png.end()));
    image.kind = workbook::ImageKind::Png;
    image.width = 240;
    image.height = 80;
    const std::string pdf = dir.filePath(QStringLiteral("header.pdf")).toStdString();
    workbook::exportPdfFile(book, pdf);
    const std::vector<WordBox> boxes = Boxes(pdf, c.title.split(QLatin1Char(' ')));
    ASSERT_FALSE(boxes.empty()) << c.what;
    double left = pageWidth, right = 0;
    for (const WordBox& b : boxes) {
      left = std::min(left, b.xMin);
      right = std::max(right, b.xMax);
    }
    EXPECT_GE(left, logoRight) << c.what;
    EXPECT_LE(right, rightEdge + 0.5) << c.what;
    if (c.centred) { EXPECT_NEAR((left + right) / 2, pageWidth / 2, 2) << c.what; }
  }
}

}  // namespace
