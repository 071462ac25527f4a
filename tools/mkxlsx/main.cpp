// mkxlsx: turns a template source (docs/templates.md) into an .xlsx file.
// Usage: mkxlsx <source> <output.xlsx>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "foundation/tolva_exception.h"
#include "workbook/template_source.h"
#include "workbook/xlsx_writer.h"

// Exit code 2 means a wrong argument count, 1 an unreadable source or an ETolvaException while
// building or writing, 0 a written file.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkxlsx <template source> <output.xlsx>\n";
    return 2;
  }
  const std::string sourcePath = argv[1];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::cerr << "mkxlsx: cannot read " << sourcePath << "\n";
    return 1;
  }
  // Reads the whole file; binary mode above keeps its line endings unchanged.
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto slash = sourcePath.find_last_of('/');
  // Handed to the builder along with the text: "docs/a.txt" gives "docs", a bare "a.txt" gives
  // ".".
  std::string folder = slash == std::string::npos ? "." : sourcePath.substr(0, slash);
  try {
    workbook::Workbook book = workbook::buildTemplateSource(source, folder);
    workbook::writeXlsxFile(book, argv[2]);
  } catch (const ETolvaException& e) {
    std::cerr << "mkxlsx: " << sourcePath << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
