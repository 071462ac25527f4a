// Interoperability with LibreOffice: workbooks we write are read by it value for value,
// workbooks it writes are read by us, and formats, merges and pictures survive its round trip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <charconv>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "workbook/number_format.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace workbook;

namespace {

// A 2x2 PNG (red, green / blue, white).
ImageBytes smallPng() {
  return makeImageBytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                         0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD,
                         0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                         0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE, 0x05, 0xFB, 0x0B,
                         0xD9, 0x68, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
}

// GoogleTest builds a new fixture object for each test, so work_ is a fresh directory every time
// and is deleted with the object. The program path and the LibreOffice profile are static and
// shared by the tests of the suite.
class LibreOffice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    soffice_ = QStandardPaths::findExecutable("soffice");
    // A profile of its own keeps the runs apart from the settings of the user and from a
    // LibreOffice that is already open. Sharing it saves setting up a new profile for every
    // conversion.
    profile_ = std::make_unique<QTemporaryDir>();
  }
  // Destroying the QTemporaryDir here deletes the profile at the end of the suite, not during
  // static destruction.
  static void TearDownTestSuite() { profile_.reset(); }

  void SetUp() override {
    // findExecutable returns an empty string when nothing is found. A skip in SetUp also keeps the
    // test body from running, so machines without LibreOffice report skipped tests, not failed
    // ones.
    if (soffice_.isEmpty()) GTEST_SKIP() << "soffice is not installed";
    ASSERT_TRUE(work_.isValid());
  }

  // Converts a file with LibreOffice; returns false with the output when it fails.
  static bool convert(const QString& file, const QString& filter, const QString& outDir,
                      const QStringList& extra = {}) {
    QProcess p;
    QStringList args = {"-env:UserInstallation=file://" + profile_->path(), "--headless", "--norestore"};
    // The output keeps the base name of the input and takes the extension in front of the first
    // colon of the filter: theirs.csv with "xlsx:..." becomes theirs.xlsx in outDir.
    args << extra << "--convert-to" << filter << "--outdir" << outDir << file;
    // Its text exports follow its locale; the values are compared in the plain form.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C.UTF-8");
    // LC_ALL overrides LANG and the single LC_ variables, so a locale with decimal commas can't
    // leak in from the caller's environment.
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(soffice_, args);
    // The limit is five minutes. waitForFinished also returns false when the program could not be
    // started, so that case ends here too.
    if (!p.waitForFinished(300000)) {
      p.kill();
      ADD_FAILURE() << "soffice did not finish";
      return false;
    }
    if (p.exitCode() != 0) {
      ADD_FAILURE() << "soffice failed: " << p.readAllStandardError().toStdString();
      return false;
    }
    return true;
  }

  QString path(const QString& name) const { return work_.filePath(name); }

  static QString soffice_;
  static std::unique_ptr<QTemporaryDir> profile_;
  QTemporaryDir work_;
};

QString LibreOffice::soffice_;
std::unique_ptr<QTemporaryDir> LibreOffice::profile_;

// Fields of a CSV text (RFC 4180: quotes doubled, line breaks inside quotes).
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // One row is open from the start, so rows.back() is valid at every step of the loop.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one and doesn't end the field: "a""b" gives a"b.
      // This has to be tested before the closing quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Commas and line breaks inside quotes land here and stay part of the field, so the text
        // "two\nlines" doesn't split its row.
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // CR LF counts as one line break; without the skip, each such line would be followed by an
      // extra row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else {
      field += c;
    }
  }
  // Stores the last field of a text without a final line break; "a," gives "a" and an empty field.
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  // After a final line break the row just opened is still empty and goes away, so "a,b\n" is one
  // row. An empty text gives no rows at all.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string readFile(const QString& path) {
  QFile f(path);
  // A file that can't be opened reads as empty text, which parseCsv turns into zero rows, so the
  // row count checks of the tests fail.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The values of the test grid: texts of every kind, numbers of every size, booleans.
CellValue gridValue(int row, int column) {
  static const std::vector<CellValue> values = {
      CellValue::fromText("Aceton"),
      CellValue::fromText("Příliš žluťoučký kůň"),
      CellValue::fromText("comma, \"quotes\" and; semicolon"),
      CellValue::fromText("two\nlines"),
      CellValue::fromText("  blanks  "),
      CellValue::fromNumber(0.1),
      CellValue::fromNumber(-3.5),
      CellValue::fromNumber(123456789012.0),
      CellValue::fromNumber(1.0 / 3.0),
      CellValue::fromNumber(1e-7),
      CellValue::fromNumber(42),
      CellValue::fromBoolean(true),
      CellValue::fromBoolean(false),
      CellValue::fromText("H225 & <P210>"),
  };
  // Each row starts three values further on. With 14 values, any 14 successive rows bring every
  // value into every column. Cell (1, 1) gets index 4, "  blanks  ", and must stay a text, because
  // the formula test appends to it.
  return values[static_cast<std::size_t>(row * 3 + column) % values.size()];
}

void expectSameValue(const std::string& csv, const CellValue& expected, const std::string& where) {
  switch (expected.kind()) {
    case CellKind::Number: {
      double got = 0;
      // from_chars ignores the locale. If the field doesn't start with a number, got stays 0,
      // which fails since no number in the grid is zero.
      std::from_chars(csv.data(), csv.data() + csv.size(), got);
      // The tolerance is relative, because the values run from 1e-7 to 123456789012; a fixed one
      // would be too loose for the first or too strict for the last.
      EXPECT_NEAR(got, expected.number(), std::abs(expected.number()) * 1e-12) << where << " '" << csv << "'";
      break;
    }
    case CellKind::Boolean:
      EXPECT_EQ(csv, expected.boolean() ? "TRUE" : "FALSE") << where;
      break;
    default:
      EXPECT_EQ(csv, expected.toText()) << where;
  }
}

constexpr int kGridRows = 30;
constexpr int kGridColumns = 6;

}  // namespace

TEST_F(LibreOffice, ReadsEveryValueOfAWorkbookWeWrite) {
  Workbook book;
  Sheet& s = book.addSheet("Values");
  for (int r = 1; r <= kGridRows; ++r)
    for (int c = 1; c <= kGridColumns; ++c) s.setValue(r, c, gridValue(r, c));
  // The formula is A1&"!" in the row below the grid. Its result is passed along with it and is
  // built from the same grid value that A1 holds.
  s.setFormula(kGridRows + 1, 1, "A1&\"!\"", CellValue::fromText(gridValue(1, 1).text() + "!"));
  Sheet& second = book.addSheet("Second sheet");
  second.setText(1, 1, "on the second sheet");
  writeXlsxFile(book, path("ours.xlsx").toStdString());

  // The last option, -1, exports every sheet to a file of its own, named after the workbook and
  // the sheet, such as ours-Values.csv.
  ASSERT_TRUE(convert(path("ours.xlsx"), "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                      work_.path()));
  auto rows = parseCsv(readFile(path("ours-Values.csv")));
  // The grid and the formula row make 31 rows. These size checks are assertions because the code
  // after them indexes into the rows.
  ASSERT_EQ(rows.size(), std::size_t(kGridRows + 1));
  for (int r = 1; r <= kGridRows; ++r) {
    ASSERT_EQ(rows[r - 1].size(), std::size_t(kGridColumns)) << r;
    for (int c = 1; c <= kGridColumns; ++c)
      expectSameValue(rows[r - 1][c - 1], gridValue(r, c), cellName(r, c));
  }
  EXPECT_EQ(rows[kGridRows][0], gridValue(1, 1).text() + "!");
  auto secondRows = parseCsv(readFile(path("ours-Second sheet.csv")));
  ASSERT_EQ(secondRows.size(), 1u);
  EXPECT_EQ(secondRows[0][0], "on the second sheet");
}

TEST_F(LibreOffice, WeReadEveryValueOfAWorkbookItWrites) {
  std::string csv;
  for (int r = 1; r <= kGridRows; ++r) {
    for (int c = 1; c <= kGridColumns; ++c) {
      CellValue v = gridValue(r, c);
      // Numbers and booleans go into the CSV bare and texts in quotes, which is what lets the
      // import tell a text from a number.
      std::string text = v.kind() == CellKind::Number ? formatNumber(v.number()) : v.toText();
      std::string quoted = "\"";
      for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      csv += (c > 1 ? "," : "") + (v.kind() == CellKind::Text ? quoted + "\"" : text);
    }
    csv += "\n";
  }
  QFile f(path("theirs.csv"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(csv.data(), static_cast<qint64>(csv.size()));
  // Closing flushes the buffered data, so that the other process sees the whole file.
  f.close();
  // Comma separated, quotes, UTF-8, from line 1; quoted fields stay texts.
  ASSERT_TRUE(convert(path("theirs.csv"), "xlsx:Calc MS Excel 2007 XML", work_.path(),
                      {"--infilter=CSV:44,34,76,1,,0,true,true"}));
  const Workbook book = readXlsxFile(path("theirs.xlsx").toStdString());
  const Sheet& s = book.sheet(1);
  for (int r = 1; r <= kGridRows; ++r)
    for (int c = 1; c <= kGridColumns; ++c) {
      const CellValue expected = gridValue(r, c);
      const CellValue got = s.value(r, c);
      if (expected.kind() == CellKind::Number) {
        // Expectations, unlike assertions, let the loop go on, so one run names every cell that
        // differs.
        EXPECT_EQ(got.kind(), CellKind::Number) << cellName(r, c);
        EXPECT_NEAR(got.number(), expected.number(), std::abs(expected.number()) * 1e-12) << cellName(r, c);
      } else if (expected.kind() == CellKind::Boolean) {
        EXPECT_EQ(got.number(), expected.number()) << cellName(r, c);  // a boolean or 1/0 with a boolean format
      } else {
        EXPECT_EQ(got.text(), expected.text()) << cellName(r, c);
      }
    }
}

TEST_F(LibreOffice, FormatsMergesAndPicturesSurviveItsRoundTrip) {
  Workbook book;
  Sheet& s = book.addSheet("Card");
  Style title;
  title.font = Font{.name = "Arial", .size = 16, .bold = true, .italic = true, .color = Color::rgb(0xC00000)};
  title.fill = Fill::solid(Color::rgb(0xFFFF00));
  title.alignment.horizontal = HorizontalAlignment::Center;
  title.alignment.vertical = VerticalAlignment::Center;
  title.alignment.wrapText = true;
  s.setStyle(1, 1, title);
  s.setText(1, 1, "Bezpečnostní karta");
  // The ranges are first row, first column, last row, last column: A1:D2 here and B5:C5 next.
  s.mergeCells({1, 1, 2, 4});
  s.mergeCells({5, 2, 5, 3});
  Style amount;
  amount.numberFormat = "0.000";
  amount.borders.bottom = {BorderStyle::Thick, Color::rgb(0x0000FF)};
  amount.borders.left = {BorderStyle::Dashed, Color::rgb(0x000000)};
  s.setStyle(4, 1, amount);
  s.setNumber(4, 1, 1.5);
  s.setDate(4, 2, dateToSerial({2026, 12, 14}));
  s.setColumnWidth(1, 30);
  s.setRowHeight(3, 40);
  // A height of zero is expected to come back as a hidden row.
  s.setRowHeight(6, 0);
  // The image is square but is placed at 96 by 48, so the size read back can't simply come from
  // its pixels.
  s.addPicture({.bytes = smallPng(), .row = 8, .column = 2, .width = 96, .height = 48, .name = "GHS02"});
  s.pageSetup().orientation = Orientation::Landscape;
  s.pageSetup().paperSize = 9;
  s.pageSetup().margins.top = 1.1;
  s.headerFooter().oddFooter = "&RStrana &P z &N";
  writeXlsxFile(book, path("styled.xlsx").toStdString());

  // The output is called styled.xlsx again, so it needs another directory; in the same one it
  // would replace the input.
  QDir().mkpath(path("lo"));
  ASSERT_TRUE(convert(path("styled.xlsx"), "xlsx:Calc MS Excel 2007 XML", path("lo")));
  const Workbook back = readXlsxFile(path("lo/styled.xlsx").toStdString());
  const Sheet& b = back.sheet(1);
  EXPECT_EQ(b.text(1, 1), "Bezpečnostní karta");
  const Style& t = b.style(1, 1);
  EXPECT_EQ(t.font.name, "Arial");
  EXPECT_EQ(t.font.size, 16);
  EXPECT_TRUE(t.font.bold);
  EXPECT_TRUE(t.font.italic);
  EXPECT_EQ(t.font.color, Color::rgb(0xC00000));
  EXPECT_EQ(t.fill.pattern, FillPattern::Solid);
  EXPECT_EQ(t.fill.foreground.rrggbb(), 0xFFFF00u);
  EXPECT_EQ(t.alignment.horizontal, HorizontalAlignment::Center);
  EXPECT_EQ(t.alignment.vertical, VerticalAlignment::Center);
  EXPECT_TRUE(t.alignment.wrapText);
  const Style& a = b.style(4, 1);
  EXPECT_EQ(a.numberFormat, "0.000");
  EXPECT_EQ(a.borders.bottom.style, BorderStyle::Thick);
  EXPECT_EQ(a.borders.bottom.color, Color::rgb(0x0000FF));
  EXPECT_EQ(a.borders.left.style, BorderStyle::Dashed);
  // XLSX stores a date as a plain number with a date format, so the kind shows that the format
  // survived and the next check that the number did.
  EXPECT_EQ(b.kind(4, 2), CellKind::Date);
  EXPECT_DOUBLE_EQ(b.value(4, 2).number(), dateToSerial({2026, 12, 14}));

  auto merges = b.mergedRanges();
  // The order of merges in the file carries no meaning. The two ranges start in different rows, so
  // the first row alone settles the order for the comparison.
  std::sort(merges.begin(), merges.end(), [](auto& x, auto& y) { return x.firstRow < y.firstRow; });
  EXPECT_EQ(merges, (std::vector<CellRange>{{1, 1, 2, 4}, {5, 2, 5, 3}}));
  // Column widths and row heights are converted to LibreOffice's own units and back, so they may
  // return slightly rounded.
  EXPECT_NEAR(b.columnWidth(1), 30, 0.6);
  EXPECT_NEAR(b.rowHeight(3), 40, 0.5);
  EXPECT_TRUE(b.isRowHidden(6));

  ASSERT_EQ(b.pictures().size(), 1u);
  const Picture& p = b.pictures()[0];
  EXPECT_EQ(p.row, 8);
  EXPECT_EQ(p.column, 2);
  EXPECT_NEAR(p.width, 96, 2);
  EXPECT_NEAR(p.height, 48, 2);
  ASSERT_TRUE(p.bytes);
  EXPECT_EQ(p.kind, ImageKind::Png);

  EXPECT_EQ(b.pageSetup().orientation, Orientation::Landscape);
  EXPECT_EQ(b.pageSetup().paperSize, 9);
  EXPECT_NEAR(b.pageSetup().margins.top, 1.1, 0.01);
  // Only the page number code is looked for, as the rest of the footer may come back written
  // differently.
  EXPECT_NE(b.headerFooter().oddFooter.find("&P"), std::string::npos);
}
