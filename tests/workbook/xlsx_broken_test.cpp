// Broken, truncated and hostile packages end in a clear ETolvaException, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "foundation/tolva_exception.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"
#include "xlsx_test_support.h"

using namespace workbook;

namespace {

// Reads the bytes; returns the error code, or -1 when they read as a workbook.
int readResult(const std::string& bytes, const XlsxReadLimits& limits = {}) {
  try {
    Workbook book = readXlsxBytes(bytes, limits);
    // Whatever was read must be usable and writable.
    for (int i = 1; i <= book.sheetCount(); ++i) book.sheet(i).forEachCell([](int, int, const CellValue&, StyleId) {});
    writeXlsxBytes(book);
    return -1;
  } catch (const ETolvaException& e) {
    EXPECT_FALSE(e.Detail().empty());
    return e.Code();
  }
}

// The words of the refusal of the bytes; empty when they read.
std::string refusal(const std::string& bytes, const XlsxReadLimits& limits) {
  try {
    readXlsxBytes(bytes, limits);
  } catch (const ETolvaException& e) {
    return e.Detail();
  }
  return {};
}

std::string sampleBytes() {
  Workbook book;
  Sheet& s = book.addSheet("Sample");
  for (int r = 1; r <= 40; ++r) {
    s.setText(r, 1, "row " + std::to_string(r));
    s.setNumber(r, 2, r * 1.5);
    s.setFormula(r, 3, "B" + std::to_string(r) + "*2", CellValue::fromNumber(r * 3.0));
  }
  s.setStyle(1, 1, Style{.font = Font{.bold = true}, .fill = Fill::solid(Color::rgb(0xFFFF00))});
  s.mergeCells({41, 1, 42, 3});
  s.addPicture({.bytes = xlsx_test::smallPng(), .row = 2, .column = 5, .width = 20, .height = 20});
  s.headerFooter().oddHeader = "&L&G";
  s.headerFooter().image(HeaderSection::LeftHeader) = {xlsx_test::smallPng(), ImageKind::Png, "logo", 20, 20};
  return writeXlsxBytes(book);
}

const int kUnreadable = int(TError::Err_Unable_Read_File);

}  // namespace

TEST(XlsxBroken, TruncatedPackagesAreRefused) {
  const std::string bytes = sampleBytes();
  for (std::size_t len : {std::size_t(0), std::size_t(4), std::size_t(21), std::size_t(100), bytes.size() / 3,
                          bytes.size() / 2, bytes.size() - 23, bytes.size() - 1})
    EXPECT_EQ(readResult(bytes.substr(0, len)), kUnreadable) << len;
}

TEST(XlsxBroken, FlippedBytesNeverCrash) {
  const std::string bytes = sampleBytes();
  std::mt19937 random(20261214);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = bytes;
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i)
      damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
    const int code = readResult(damaged);
    EXPECT_TRUE(code == -1 || code == kUnreadable) << code;
    refused += code == kUnreadable;
  }
  EXPECT_GT(refused, 150);  // deflate data and CRCs catch most damage
}

TEST(XlsxBroken, NotAPackageAtAll) {
  for (const std::string& bytes : {std::string("PK\x03\x04 but nothing else, really not a zip file at all"),
                                   std::string(1000, '\0'), std::string("<?xml version=\"1.0\"?><workbook/>")})
    EXPECT_EQ(readResult(bytes), kUnreadable);
  EXPECT_EQ(readResult(xlsx_test::package({{"readme.txt", "a zip, but no workbook"}})), kUnreadable);
}

TEST(XlsxBroken, BrokenXmlInEachPartIsRefused) {
  struct Case {
    const char* what;
    std::string sheetData;
    std::string strings;
  } cases[] = {
      {"unclosed cell", R"(<row r="1"><c r="A1"><v>1</v></row>)", ""},
      {"garbage attribute", R"(<row r="1"><c r=A1><v>1</v></c></row>)", ""},
      {"unknown entity", R"(<row r="1"><c r="A1" t="str"><f>1</f><v>&bogus;</v></c></row>)", ""},
      {"number that is none", R"(<row r="1"><c r="A1"><v>12abc</v></c></row>)", ""},
      {"missing shared string", R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)", "<si><t>only</t></si>"},
      {"broken shared strings", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", "<si><t>x</si>"},
      {"row beyond the sheet", R"(<row r="1048577"><c><v>1</v></c></row>)", ""},
      {"column beyond the sheet", R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", ""},
      {"huge row number", R"(<row r="99999999999999999999"><c><v>1</v></c></row>)", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readResult(xlsx_test::package(xlsx_test::minimalParts(c.sheetData, c.strings))), kUnreadable) << c.what;

  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  parts[2].second = "<workbook><sheets><sheet name=\"S\"";  // truncated workbook part
  EXPECT_EQ(readResult(xlsx_test::package(parts)), kUnreadable);
  parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  parts[4].second.resize(parts[4].second.size() - 20);  // sheet cut inside the cells
  EXPECT_EQ(readResult(xlsx_test::package(parts)), kUnreadable);
  parts = xlsx_test::minimalParts("", "", "<fonts><font><b/></fonts>");
  EXPECT_EQ(readResult(xlsx_test::package(parts)), kUnreadable);
}

TEST(XlsxBroken, OddButValidContentReads) {
  // The largest cell, a dimension that claims the whole sheet, a column range over
  // every column and formats that point at nothing are read without harm.
  auto parts = xlsx_test::minimalParts(R"(<row r="1048576"><c r="XFD1048576" s="999"><v>1</v></c></row>)");
  parts[4].second = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:XFD1048576"/><cols><col min="1" max="16384" width="1e308"/><col min="5" max="2"/></cols><sheetData><row r="1048576"><c r="XFD1048576" s="999"><v>1</v></c></row></sheetData><mergeCells><mergeCell ref="nonsense"/></mergeCells><pageSetup scale="-5" fitToWidth="99999999999"/></worksheet>)";
  Workbook book = readXlsxBytes(xlsx_test::package(parts));
  EXPECT_EQ(book.sheet(1).value(kMaxRows, kMaxColumns).number(), 1);
  EXPECT_EQ(book.sheet(1).columnWidthPixels(7), 255 * 7);  // the widest a file holds
  EXPECT_EQ(book.sheet(1).pageSetup().scale, 10);
}

TEST(XlsxBroken, ZipBombsAndOversizedPartsAreStopped) {
  XlsxReadLimits limits;
  limits.maxPartSize = 1 << 20;
  auto parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  parts.push_back({"xl/padding.xml", std::string(4 << 20, ' ')});  // never read: harmless
  EXPECT_EQ(readResult(xlsx_test::package(parts), limits), -1);

  // A sheet that unpacks far beyond its packed size; the refusal says why in words.
  parts = xlsx_test::minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + std::string(3 << 20, ' '));
  EXPECT_EQ(readResult(xlsx_test::package(parts, 9), limits), kUnreadable);
  EXPECT_EQ(refusal(xlsx_test::package(parts, 9), limits),
            "The workbook is too large to be read: xl/worksheets/sheet1.xml unpacks to more than 1 MiB");
  limits.maxPartSize = 64 << 20;
  limits.maxCompressionRatio = 100;
  EXPECT_EQ(readResult(xlsx_test::package(parts, 9), limits), kUnreadable);

  // Sizes in the zip directory that lie are not trusted.
  std::string bytes = xlsx_test::package(parts, 9);
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
    bytes[at + 24] = 10;  // uncompressed size of each entry: 10 bytes
    bytes[at + 25] = bytes[at + 26] = bytes[at + 27] = 0;
  }
  limits.maxCompressionRatio = 1000;
  EXPECT_EQ(readResult(bytes, limits), kUnreadable);

  // Too many cells.
  limits = {};
  limits.maxCells = 10;
  std::string row;
  for (int c = 1; c <= 11; ++c) row += "<c><v>1</v></c>";
  EXPECT_EQ(readResult(xlsx_test::package(xlsx_test::minimalParts("<row r=\"1\">" + row + "</row>")), limits), kUnreadable);
  EXPECT_EQ(refusal(xlsx_test::package(xlsx_test::minimalParts("<row r=\"1\">" + row + "</row>")), limits),
            "The workbook is too large to be read: it has more cells than can be read");
}

TEST(XlsxBroken, MissingFileGivesAClearError) {
  try {
    readXlsxFile("/nonexistent/folder/report.xlsx");
    FAIL();
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), kUnreadable);
    EXPECT_EQ(e.Detail(), "/nonexistent/folder/report.xlsx");
  }
}

TEST(XlsxBroken, DamagedXmlInsideIntactPackagesNeverCrashes) {
  const std::string sheetData =
      R"(<row r="1" ht="20" customHeight="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1"><v>2.5</v></c>)"
      R"(<c r="C1" t="str"><f t="shared" ref="C1:C3" si="0">B1*2</f><v>x</v></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><r><rPr><b/></rPr><t>in</t></r></is></c><c r="C2"><f t="shared" si="0"/></c></row>)"
      R"(<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="e"><v>#N/A</v></c><c r="D3" t="d"><v>2026-01-02</v></c></row>)";
  const std::string strings = R"(<si><t>plain &amp; text</t></si><si><r><rPr><i/><color rgb="FF00FF00"/></rPr><t>rich</t></r></si>)";
  const std::string styles =
      R"(<numFmts><numFmt numFmtId="164" formatCode="d.m.yyyy"/></numFmts><fonts><font><sz val="11"/></font><font><b/></font></fonts>)"
      R"(<fills><fill><patternFill/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders><border><left style="thin"/></border></borders>)"
      R"(<cellXfs><xf/><xf fontId="1" numFmtId="164"><alignment wrapText="1" horizontal="center"/></xf></cellXfs>)";
  const auto parts = xlsx_test::minimalParts(sheetData, strings, styles);
  std::mt19937 random(4242);
  const char inserts[] = {'<', '>', '"', '&', '/', '=', '\0', ' ', 'x', '9'};
  for (int round = 0; round < 250; ++round) {
    auto damaged = parts;
    auto& part = damaged[2 + random() % (damaged.size() - 2)].second;
    for (int i = 0, n = 1 + round % 4; i < n && !part.empty(); ++i) {
      const std::size_t at = random() % part.size();
      switch (random() % 3) {
        case 0: part[at] = inserts[random() % sizeof inserts]; break;
        case 1: part.erase(at, 1 + random() % 8); break;
        default: part.insert(at, 1, inserts[random() % sizeof inserts]); break;
      }
    }
    const int code = readResult(xlsx_test::package(damaged));
    EXPECT_TRUE(code == -1 || code == kUnreadable) << code;
  }
}
