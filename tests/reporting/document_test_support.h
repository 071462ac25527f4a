// What the document builder tests share: report services over a temporary
// template folder (the embedded templates serve when it has none), the
// progress and errors a builder reports, reading cells back and the PDF text.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/template_source.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_writer.h"

namespace document_test {

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::GuiApplication(); }

  void AddTemplate(const std::string& name, const std::string& source) {
    workbook::writeXlsxFile(workbook::buildTemplateSource(source, "."), dir_ / name);
  }

  // A logo file per company: company n gets a picture n pixels wide.
  std::string Logo(std::int64_t company) {
    const std::string path = dir_ / ("logo" + std::to_string(company) + ".png");
    QImage image(static_cast<int>(company % 1000) + 50, 40, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    image.save(QString::fromStdString(path));
    return path;
  }

  reporting::TReportServices Services(std::int64_t company = 0) {
    reporting::TReportServices s;
    s.currentLanguage = "CZ";
    s.companyId = company;
    s.translate = [](const std::string& key, const std::string& language) {
      if (key == "page") return std::string(language == "EN" ? "page" : "strana");
      if (key == "of") return std::string(language == "EN" ? "of" : "z");
      return std::string();
    };
    s.templateFile = [this](const std::string& name, const std::string&, const std::string&) {
      const std::string path = dir_ / name;
      return std::filesystem::exists(path) ? path : std::string();
    };
    s.logoFile = [this](std::int64_t id, bool watermark) {
      logoAsked_.push_back(id);
      return watermark ? std::string() : Logo(id);
    };
    s.showError = [this](ETolvaException& e) { shown_.push_back(e.Code()); };
    s.progress = [this](const std::string&, int state, int percent) {
      progress_.emplace_back(state, percent);
    };
    return s;
  }

  int LastState() const { return progress_.empty() ? -1 : progress_.back().first; }

  // Row of the first cell in column whose text is text; 0 when none.
  static int FindRow(const workbook::Sheet& sheet, int column, const std::string& text) {
    for (int r = 1; r <= sheet.lastRow(); ++r)
      if (sheet.text(r, column) == text) return r;
    return 0;
  }
  // All texts of a sheet, one line per row, cells joined by "|".
  static std::string SheetText(const workbook::Sheet& sheet) {
    std::string text;
    int lastRow = 0;
    sheet.forEachCell([&](int row, int, const workbook::CellValue& value, workbook::StyleId) {
      if (row != lastRow) text += "\n";
      lastRow = row;
      text += value.toText() + "|";
    });
    return text;
  }

  // The PDF of the document (kept in TOLVA_REPORT_SHOTS when set) and its text.
  std::string PdfText(reporting::TPreview& preview, const std::string& name) {
    const char* shots = std::getenv("TOLVA_REPORT_SHOTS");
    const std::string path =
        shots && *shots ? std::string(shots) + "/" + name + ".pdf" : dir_ / (name + ".pdf");
    EXPECT_TRUE(preview.ExportToFile(path, TPreviewOutput::pfPdf));
    QProcess run;
    run.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }

  testing_support::TempDir dir_;
  std::vector<std::int64_t> logoAsked_;
  std::vector<int> shown_;
  std::vector<std::pair<int, int>> progress_;
};

}  // namespace document_test
