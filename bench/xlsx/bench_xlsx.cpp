// Writing a workbook of 1 000 000 cells (numbers and texts, a few formats) with our
// engine against libxlsxwriter writing the same cells, and reading that file against
// openpyxl (read-only mode, every value visited, its start included). Prints the time
// ratios ours/theirs, each the median of alternating runs with its spread.
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/bench_figures.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;  // 1 000 000 cells

// The text of a text cell: half of the texts repeat, as in register lists.
std::string cellText(int row, int column) {
  // 7 * 50000 is a multiple of 50000, so rows r and r + 50000 get the same text in a column: rows
  // 1 and 50001 both give "Product 8 of the register" in column 1. Within 50 000 rows a column
  // does not repeat a text, as 7 and 50000 share no factor.
  return "Product " + std::to_string((row * 7 + column) % 50000) + (column == 1 ? " of the register" : "");
}
// Odd columns hold texts and even ones numbers, five of each per row. Both writers ask these
// helpers, which keeps their cells equal.
bool isText(int column) { return column % 2 == 1; }
// Steps of 0.25 are exact in binary: row 3, column 2 gives 2.75.
double cellNumber(int row, int column) { return row * 0.25 + column; }

double seconds(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeOurs(const std::string& path) {
  using namespace workbook;
  Workbook book;
  Sheet& s = book.addSheet("Data");
  Style headerStyle, amountStyle, boxedStyle;
  headerStyle.font.bold = true;
  headerStyle.fill = Fill::solid(Color::rgb(0xDDEBF7));
  amountStyle.numberFormat = "0.00";
  boxedStyle.borders.bottom.style = BorderStyle::Thin;
  // Each style is registered once and its id used for many cells, as the formats are in
  // writeTheirs.
  const StyleId header = book.addStyle(headerStyle);
  const StyleId amount = book.addStyle(amountStyle);
  const StyleId boxed = book.addStyle(boxedStyle);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      if (isText(c))
        s.setText(r, c, cellText(r, c));
      else
        s.setNumber(r, c, cellNumber(r, c));
      // The first row comes first in this chain, so its cells in columns 2 and 4 get the header
      // style and not the column's own. The choice of format in writeTheirs follows the same
      // order; change both together.
      if (r == 1)
        s.setCellStyle(r, c, header);
      else if (c == 2)
        s.setCellStyle(r, c, amount);
      else if (c == 4)
        s.setCellStyle(r, c, boxed);
    }
  }
  writeXlsxFile(book, path);
}

void writeTheirs(const std::string& path) {
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
  lxw_format* header = workbook_add_format(book);
  format_set_bold(header);
  format_set_bg_color(header, 0xDDEBF7);
  lxw_format* amount = workbook_add_format(book);
  format_set_num_format(amount, "0.00");
  lxw_format* boxed = workbook_add_format(book);
  format_set_bottom(boxed, LXW_BORDER_THIN);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      lxw_format* f = r == 1 ? header : c == 2 ? amount : c == 4 ? boxed : nullptr;
      // libxlsxwriter counts rows and columns from 0, while the loops and the helpers count from
      // 1, hence the - 1 on positions only.
      if (isText(c))
        worksheet_write_string(sheet, r - 1, c - 1, cellText(r, c).c_str(), f);
      else
        worksheet_write_number(sheet, r - 1, c - 1, cellNumber(r, c), f);
    }
  }
  // The file is put together and written here, so the call belongs in the timed part. A failure
  // throws, so that no ratio is made from a broken file.
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("libxlsxwriter failed");
}

}  // namespace

int main() {
  // The process id in the name keeps two benchmarks running at once out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_xlsx_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string ours = (dir / "ours.xlsx").string();
  const std::string theirs = (dir / "theirs.xlsx").string();

  // Each run writes its file anew. The ours.xlsx left by the last run is what both readers open
  // below, so writing has to come first.
  const TFigureRuns write = AlternateRatios([&] { return seconds([&] { writeOurs(ours); }); },
                                            [&] { return seconds([&] { writeTheirs(theirs); }); });
  PrintFigure("xlsx_write_time_ratio", write);

  std::size_t cells = 0;
  const auto readOurs = [&] {
    return seconds([&] {
      workbook::Workbook book = workbook::readXlsxFile(ours);
      cells = book.sheet(1).cellCount();
    });
  };
  const std::string script =
      "import openpyxl,sys\n"
      "wb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
      "n=0\n"
      "for ws in wb.worksheets:\n"
      "  for row in ws.iter_rows(values_only=True):\n"
      "    for v in row:\n"
      "      n+=1\n"
      "print(n)\n";
  const std::string scriptPath = (dir / "read.py").string();
  if (FILE* f = std::fopen(scriptPath.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string command = "/usr/bin/python3 " + scriptPath + " " + ours + " > /dev/null";
  int status = 0;
  const auto readTheirs = [&] {
    return seconds([&] {
      // After the first failure the command is not started again and status keeps the failure. The
      // times measured from then on are meaningless, which is why the ratio is printed only when
      // status is 0.
      if (status == 0) status = std::system(command.c_str());
    });
  };
  const TFigureRuns read = AlternateRatios(readOurs, readTheirs);
  if (status == 0)
    PrintFigure("xlsx_read_time_ratio", read, 4);
  else
    std::fprintf(stderr, "openpyxl could not read the file (is python3-openpyxl installed?)\n");
  std::filesystem::remove_all(dir);
  // Succeeds only if our reader found all 100000 * 10 = 1000000 cells and the other reader ran
  // without error.
  return cells == static_cast<std::size_t>(kRows) * kColumns && status == 0 ? 0 : 1;
}
