// Benchmark: fill a list template whose band repeats 10 000 records of 12 fields.
// Prints template_fill_10k_ms (median of several runs) and template_fill_10k_rss_mb
// (peak resident memory of a fresh process that fills once).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "support/bench_figures.h"
#include "workbook/template_filler.h"
#include "workbook/template_source.h"

using namespace workbook;

namespace {
constexpr int kRecords = 10000;
constexpr int kFields = 12;

// Row 5 is the band, so 10 000 records take rows 5 to 10004 and the total moves from row 7 to row
// 10006. FillOnceMs checks that last row: a row added or removed here changes the figure it
// expects.
const char* kTemplate = R"T(
sheet "Seznam"
column A:L width 12
style head bold fill #D9D9D9 border thin align center
A1 "<#title>" bold size 16
merge A1:L1
A2 "<#subtitle>"
A4:L4 - head
A4 "Kód"
B4 "Název"
C4 "Množství"
D4 "Datum"
A5 "<#record.f0>"
B5 "<#record.f1>" wrap
C5 "<#record.f2>" format "0.00"
D5 "<#record.f3>"
E5 "<#record.f4>"
F5 "<#record.f5>"
G5 "<#record.f6>"
H5 "<#record.f7>"
I5 "<#record.f8>"
J5 "<#record.f9>"
K5 "<#record.f10>"
L5 "<#record.f11>"
A5:L5 - border thin
band record 5:5
B7 "Celkem" bold
C7 ="SUM(C5:C5)" bold format "0.00"
)T";

std::shared_ptr<JsonRecordSource> MakeRecords() {
  std::vector<boost::json::object> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    boost::json::object r;
    r["f0"] = "P" + std::to_string(100000 + i);
    r["f1"] = "Přípravek číslo " + std::to_string(i) + " pro čištění povrchů";
    r["f2"] = std::to_string(i % 997) + ",5";
    // The day runs from 1 to 28, so each text is a real date in March: i = 27 gives "28.3.2024",
    // and i = 28 starts again at "1.3.2024".
    r["f3"] = std::to_string(1 + i % 28) + ".3.2024";
    r["f4"] = "H3" + std::to_string(i % 20);
    r["f5"] = i % 3;
    r["f6"] = "kg";
    r["f7"] = "Sklad " + std::to_string(i % 7);
    r["f8"] = "2.1";
    r["f9"] = "UN " + std::to_string(1000 + i % 2000);
    r["f10"] = i * 0.25;
    r["f11"] = "poznámka";
    records.push_back(std::move(r));
  }
  return std::make_shared<JsonRecordSource>(std::move(records));
}

double FillOnceMs(const Workbook& templateBook, const TemplateData& data) {
  (void)templateBook;
  // fillTemplate changes the book in place, so each run needs a fresh one. It is built before the
  // clock starts, which leaves parsing the template text out of the figure.
  Workbook book = buildTemplateSource(kTemplate, ".");
  auto start = std::chrono::steady_clock::now();
  fillTemplate(book, data);
  auto end = std::chrono::steady_clock::now();
  // The band's one row becomes kRecords rows, so the total ends up at 7 - 1 + 10000 = 10006. A
  // fill that lost or doubled rows ends the program instead of giving a time.
  if (book.sheet(1).lastRow() != kRecords + 6) {
    std::cerr << "bench_template: unexpected row count " << book.sheet(1).lastRow() << "\n";
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

TemplateData MakeData() {
  TemplateData data;
  data.options.convertTextToValues = true;
  data.setText("title", "Seznam přípravků");
  data.setText("subtitle", "Všechna pracoviště");
  data.setTable("record", MakeRecords());
  return data;
}

// Peak resident memory, in MB, of a child process that builds the data and fills once.
double ChildPeakRssMb(const char* self) {
  // The pipe carries the child's stdout back. The result is one number of MB, or -1 when the pipe
  // cannot be made or the child does not exit with 0.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    execl(self, self, "--once", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves out the exit handlers and stdio buffers
    // inherited from the parent, and the code 127 becomes -1 in the status check below.
    _exit(127);
  }
  // The parent has to close its own copy of the write end, or the read loop would never see the
  // end of the output.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::stod(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--once") {
    TemplateData data = MakeData();
    Workbook unused;
    FillOnceMs(unused, data);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kB on Linux, hence the division. ChildPeakRssMb parses the whole stdout with
    // std::stod, so this mode must print nothing ahead of the number.
    std::printf("%.1f\n", usage.ru_maxrss / 1024.0);
    return 0;
  }
  TemplateData data = MakeData();
  Workbook unused;
  PrintFigure("template_fill_10k_ms", RepeatRuns([&] { return FillOnceMs(unused, data); }), 1);
  TFigureRuns rss;
  for (int run = 0; run < kFigureRuns; ++run) {
    rss.values.push_back(ChildPeakRssMb(argv[0]));
    if (rss.values.back() < 0) {
      std::cerr << "bench_template: the measuring process failed\n";
      return 1;
    }
  }
  PrintFigure("template_fill_10k_rss_mb", rss, 1);
  return 0;
}
