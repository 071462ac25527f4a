// Helpers of the XLSX tests: packages made part by part, and a small PNG.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "workbook/picture.h"
#include "workbook/zip_package.h"

namespace xlsx_test {

// A zip package of the given parts, in the given order.
inline std::string package(const std::vector<std::pair<std::string, std::string>>& parts, int level = 6) {
  // The list is taken as it stands: no part is added, reordered or checked here, so a test can
  // leave one out or damage one and get just that package.
  workbook::detail::ZipWriter zip(level);
  for (const auto& [name, bytes] : parts) zip.add(name, bytes);
  return zip.finish();
}

// The parts of a minimal workbook of one sheet whose sheetData content is given.
inline std::vector<std::pair<std::string, std::string>> minimalParts(const std::string& sheetData,
                                                                     const std::string& sharedStrings = {},
                                                                     const std::string& styles = {}) {
  // The ids tie the parts together: r:id="rId1" on the sheet must match rId1 in
  // xl/_rels/workbook.xml.rels, whose targets are relative to xl/. The content types element is
  // empty, so a reader has to find the parts by their relationships. sheetData goes in as raw XML,
  // so the caller must escape it.
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
      {"_rels/.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + sheetData +
           "</sheetData></worksheet>"},
  };
  // An empty argument leaves the part out, while rId2 still names it. With both optional arguments
  // empty the list has five parts, with both given seven.
  if (!sharedStrings.empty())
    parts.push_back({"xl/sharedStrings.xml",
                     R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sharedStrings + "</sst>"});
  if (!styles.empty())
    parts.push_back({"xl/styles.xml",
                     R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + styles + "</styleSheet>"});
  return parts;
}

// A valid 2x2 PNG (red, green / blue, white).
inline workbook::ImageBytes smallPng() {
  // Static, so the vector is built on the first call only. PNG chunks carry checksums: changing a
  // pixel byte alone makes the picture invalid.
  static const std::vector<std::uint8_t> png = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
      0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
      0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE, 0x05, 0xFB, 0x0B, 0xD9, 0x68, 0x8B, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return workbook::makeImageBytes(png);
}

// A workbook of one sheet with a background picture (xl/media/image1.png), which
// neither the model nor the kept parts hold.
inline std::vector<std::pair<std::string, std::string>> backgroundPictureParts(const std::string& sheetData) {
  // No shared strings or styles are passed, so cells in sheetData should not refer to either.
  auto parts = minimalParts(sheetData);
  // The search result is used without a check, so this name must stay equal to the one in
  // minimalParts. The reference points into parts and may dangle after the push_back below; finish
  // all edits of the sheet first.
  std::string& sheet = std::find_if(parts.begin(), parts.end(), [](const auto& p) { return p.first == "xl/worksheets/sheet1.xml"; })->second;
  // The first '>' ends the worksheet start tag only because the sheet has no XML declaration
  // before it. The r prefix must be bound here for the r:id of the picture element.
  sheet.insert(sheet.find('>'), R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")");
  sheet.insert(sheet.rfind("</worksheet>"), R"(<picture r:id="rId9"/>)");
  // The target is relative to the sheet's folder: xl/worksheets/ with ../media/image1.png gives
  // xl/media/image1.png, the name added below.
  parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image1.png"/></Relationships>)"});
  // Copied by iterator range, so zero bytes do not cut the string short.
  const auto png = smallPng();
  parts.push_back({"xl/media/image1.png", std::string(png->begin(), png->end())});
  return parts;
}

}  // namespace xlsx_test
