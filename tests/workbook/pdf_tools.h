// Helpers of the export tests: poppler's tools run on a PDF file.
#pragma once

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <string>

namespace pdf_tools {

// Output of a program run on a file; a note in brackets when it does not finish.
inline std::string run(const QString& program, QStringList args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return "(" + program.toStdString() + " did not finish)";
  return p.readAllStandardOutput().toStdString();
}

// The text of a PDF (one page from 1, or all), laid out; no-break spaces as spaces.
inline std::string text(const std::string& file, int page = 0) {
  QStringList args{"-layout", "-enc", "UTF-8"};
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  std::string out = run("pdftotext", args << QString::fromStdString(file) << "-");
  for (std::size_t at; (at = out.find("\xC2\xA0")) != std::string::npos;) out.replace(at, 2, " ");
  return out;
}

inline int pages(const std::string& file) {
  const std::string info = run("pdfinfo", {QString::fromStdString(file)});
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

}  // namespace pdf_tools
