// Reading workbooks made to cost a reader the product of their parts: one shared
// formula of 8 KB over many cells, one column format repeated over every column, and
// millions of shared strings. Each is read in a child process of its own, so the
// peak memory it prints is that read's alone: seconds and MiB per workbook. A child
// starts with its parent's resident pages counted as its peak: the figure is the
// growth of the peak over that start.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "../../tests/workbook/hostile_workbooks.h"
#include "workbook/xlsx_reader.h"

namespace {

struct Reading {
  double seconds = -1;
  double cpuSeconds = -1;  // the wall time on a busy machine counts others' work too
  double peakMiB = -1;
};

double cpuSecondsOf(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the bytes in a child process; its time and peak resident memory.
Reading readInChild(const std::string& bytes) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    Reading r;
    try {
      workbook::Workbook book = workbook::readXlsxBytes(bytes);
      r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (...) {
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peakMiB = static_cast<double>(usage.ru_maxrss - before.ru_maxrss) / 1024.0;
    r.cpuSeconds = cpuSecondsOf(usage) - cpuSecondsOf(before);
    const ssize_t written = write(pipeEnds[1], &r, sizeof r);
    _exit(written == sizeof r ? 0 : 1);
  }
  close(pipeEnds[1]);
  Reading r;
  if (child > 0 && read(pipeEnds[0], &r, sizeof r) != sizeof r) r = {};
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return r;
}

void figure(const char* name, const std::string& bytes) {
  const Reading r = readInChild(bytes);
  std::printf("# %s: %zu bytes packed\n", name, bytes.size());
  if (r.seconds < 0) {
    std::printf("%s_seconds: not available (the read failed)\n", name);
    return;
  }
  std::printf("%s_seconds: %.3f\n%s_cpu_seconds: %.3f\n%s_peak_mib: %.1f\n", name, r.seconds, name, r.cpuSeconds,
              name, r.peakMiB);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const std::string formula = xlsx_test::longFormula(8192);
  figure("xlsx_hostile_shared_formula_5000", xlsx_test::sharedFormulaBook(5000, formula));
  figure("xlsx_hostile_shared_formula_50000", xlsx_test::sharedFormulaBook(50000, formula));
  figure("xlsx_hostile_cols_20000", xlsx_test::wideColumnsBook(20000));
  figure("xlsx_hostile_cols_200000", xlsx_test::wideColumnsBook(200000));
  figure("xlsx_hostile_shared_strings_4m", xlsx_test::manyStringsBook(4'000'000));
  // The baseline of the memory figures: an empty workbook read the same way.
  figure("xlsx_hostile_empty", xlsx_test::package(xlsx_test::minimalParts("")));
  return 0;
}
