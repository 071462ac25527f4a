// The preview window over a built three-sheet document: pages, thumbnails
// after the first page, zoom bounds, every export the mask allows read back,
// a second export offered a "(n)" name, one file per sheet, printing to a PDF
// printer, cancelling, and screenshots in CZ and EN.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reporting/preview.h"
#include "reports/preview_form.h"
#include "shell_test_support.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/window_services.h"
#include "support/numbered_sheets.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string PdfText(const std::string& path) {
  QProcess run;
  run.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  run.waitForFinished(60000);
  return run.readAllStandardOutput().toStdString();
}

// A builder whose document has three sheets of rows, the first long enough for several pages.
class TPreviewFixture {
 public:
  TPreviewFixture(const std::string& folder, int rows = 150, const std::string& language = "CZ")
      : preview_(Services(), language, {}, nullptr, "Sklad") {
    preview_.OutputFolder = folder;
    preview_.OutputFileName = "Report";
    preview_.Title = "Sklad chemikálií";
    preview_.ExportOptions.pageWord = "strana";
    preview_.ExportOptions.ofWord = "z";
    workbook::Workbook& book = preview_.GetOutputWorkbook();
    while (book.sheetCount() > 1) book.deleteSheet(book.sheetCount());
    testing_support::FillNumberedSheets(book, {{"Zásoby", rows, true}, {"Látky", 5, false}, {"Obaly", 5, false}}, 2.5,
                                        1);
    book.setActiveSheet(1);
  }
  reporting::TPreview& Builder() { return preview_; }

 private:
  static reporting::TReportServices Services() {
    reporting::TReportServices s;
    s.translate = [](const std::string&, const std::string&) { return std::string(); };
    return s;
  }
  reporting::TPreview preview_;
};

// Answers the next question with its button at position (yes, no, cancel); keeps its text.
void Answer(int position, QString* content = nullptr) {
  WhenModalShows([=](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    if (content) *content = query->Content();
    ASSERT_GT(query->Buttons().size(), position);
    query->Buttons()[position]->click();
  });
}

// Runs the export of a kind and waits for its end.
std::pair<bool, std::string> Export(TPreviewForm& form, TPreviewOutput kind) {
  QSignalSpy done(&form, &TPreviewForm::exportFinished);
  form.ExportAs(kind);
  if (!form.ExportRunning()) return {false, "not started"};
  if (done.isEmpty() && !done.wait(120000)) return {false, "no end"};
  return {done.front().at(0).toBool(), done.front().at(1).toString().toStdString()};
}

class PreviewFormTest : public ::testing::Test {
 protected:
  TShellFixture fixture_{"CZ"};
  TRecordingPresenter presenter_;
  IErrorPresenter* previousPresenter_ = nullptr;  // the box presenter later suites expect back
  testing_support::TempDir out_;
  void SetUp() override {
    previousPresenter_ = ErrorPresenter();
    SetErrorPresenter(&presenter_);
  }
  void TearDown() override { SetErrorPresenter(previousPresenter_); }
};

// F1 opens the help of the window the document came from.
TEST_F(PreviewFormTest, F1OpensTheOwnersHelp) {
  struct THelpServices : IWindowServices {
    bool HelpAvailable() const override { return true; }
    void ShowHelp(QWidget*, int context) override { shown.push_back(context); }
    std::vector<int> shown;
  } services;
  TWindowServicesScope scope(services);
  TFormPtr<TAdvToolBarFormPatched> owner = MakeForm<TAdvToolBarFormPatched>(nullptr);
  owner->SetHelpContext(4711);
  TPreviewFixture doc(out_.folder(), 10);
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(owner.get(), doc.Builder());
  form->show();
  QTest::keyClick(form.get(), Qt::Key_F1);
  QTest::keyClick(form.get(), Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(services.shown, std::vector<int>{4711});
}

TEST_F(PreviewFormTest, PagesThumbnailsAndZoom) {
  TPreviewFixture doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->show();
  ASSERT_GT(form->PageCount(), 3);
  EXPECT_EQ(form->CurrentPage(), 0);
  form->ShowPage(2);
  EXPECT_EQ(form->CurrentPage(), 2);
  form->ShowPage(9999);
  EXPECT_EQ(form->CurrentPage(), form->PageCount() - 1);
  for (const auto& [asked, kept] : std::vector<std::pair<int, int>>{{5, 10}, {250, 250}, {1000, 400}}) {
    form->SetZoom(asked);
    EXPECT_EQ(form->ZoomPercent(), kept);
  }
  for (int i = 0; i < 200 && form->ThumbnailCount() < form->PageCount(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form->ThumbnailCount(), form->PageCount());
  // The mask decides which export buttons show: 71 is workbook, PDF, HTML and printer.
  doc.Builder().Outputs = 71;
  TFormPtr<TPreviewForm> masked = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  for (const auto& [name, shown] : std::vector<std::pair<const char*, bool>>{
           {"btn_excel0", true}, {"btn_pdf0", true}, {"btn_html0", true}, {"btn_xml", false},
           {"btn_json", false}, {"btn_txt0", false}, {"btn_printer0", true}})
    EXPECT_EQ(!masked->findChild<QPushButton*>(name)->isHidden(), shown) << name;
}

TEST_F(PreviewFormTest, EveryKindWrittenAndReadBack) {
  TPreviewFixture doc(out_.folder());
  doc.Builder().Outputs = 0x3F;
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  for (TPreviewOutput kind : {TPreviewOutput::pfExcel, TPreviewOutput::pfPdf, TPreviewOutput::pfHTML,
                              TPreviewOutput::pfXML, TPreviewOutput::pfJson, TPreviewOutput::pfTxt}) {
    const auto [ok, message] = Export(*form, kind);
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(message, form->TargetPath());
  }
  const workbook::Workbook back = workbook::readXlsxFile(out_ / "Report.xlsx");
  EXPECT_EQ(back.sheetCount(), 3);
  EXPECT_EQ(back.sheet(1).text(45, 2), "Soubor: Report.xlsx");
  EXPECT_NE(PdfText(out_ / "Report.pdf").find("Soubor: Report.pdf"), std::string::npos);
  const std::string html = ReadFile(out_ / "Report.html");
  EXPECT_NE(html.find("<h1 class=\"h1\">Sklad chemikálií</h1>"), std::string::npos);
  EXPECT_NE(html.find("Obaly 5"), std::string::npos);
  EXPECT_EQ(ReadFile(out_ / "Report.txt").rfind("\xEF\xBB\xBF" "Zásoby 1\t2.5\r\nZásoby 2\t5\r\n", 0), 0u);
  EXPECT_TRUE(fs::exists(out_ / "Report.xml"));
  EXPECT_TRUE(fs::exists(out_ / "Report.json"));
  // The shown document keeps its placeholder.
  EXPECT_EQ(doc.Builder().GetOutputWorkbook().sheet(1).text(45, 2), "Soubor: #file#");
}

TEST_F(PreviewFormTest, SecondExportAndLockedTargetGetAFreeName) {
  TPreviewFixture doc(out_.folder(), 20);
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  ASSERT_TRUE(Export(*form, TPreviewOutput::pfPdf).first);
  const auto firstTime = fs::last_write_time(out_ / "Report.pdf");
  QString question;
  Answer(0, &question);
  const auto second = Export(*form, TPreviewOutput::pfPdf);
  ASSERT_TRUE(second.first) << second.second << " " << (presenter_.shown.empty() ? "" : presenter_.shown.back());
  EXPECT_EQ(form->TargetPath(), out_ / "Report(1).pdf");
  EXPECT_TRUE(question.contains(QStringLiteral("Report(1).pdf"))) << question.toStdString();
  EXPECT_EQ(fs::last_write_time(out_ / "Report.pdf"), firstTime);
  EXPECT_TRUE(fs::exists(out_ / "Report(1).pdf"));

  // The name taken went into the file edit; a target another program holds open gets a free name too.
  std::ofstream(out_ / ".~lock.Report(1).pdf#") << "x";
  Answer(0);
  ASSERT_TRUE(Export(*form, TPreviewOutput::pfPdf).first);
  EXPECT_EQ(form->TargetPath(), out_ / "Report(1)(1).pdf");

  // Cancel at the question starts nothing.
  Answer(2);
  form->ExportAs(TPreviewOutput::pfPdf);
  EXPECT_FALSE(form->ExportRunning());
  EXPECT_FALSE(fs::exists(out_ / "Report(1)(2).pdf"));
}

TEST_F(PreviewFormTest, OneFilePerSheetPrintAndCancel) {
  TPreviewFixture doc(out_.folder(), 20);
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->findChild<QPushButton*>("btn_sfile")->click();
  ASSERT_TRUE(Export(*form, TPreviewOutput::pfPdf).first);
  for (const char* sheet : {"Zásoby", "Látky", "Obaly"})
    EXPECT_TRUE(fs::exists(out_ / (std::string("Report ") + sheet + ".pdf"))) << sheet;
  EXPECT_NE(PdfText(out_ / "Report Látky.pdf").find("Látky 5"), std::string::npos);
  form->findChild<QPushButton*>("btn_sfile")->click();

  // Printing sheets 2..3 on a PDF printer.
  QSignalSpy done(form.get(), &TPreviewForm::exportFinished);
  reporting::TPrinterTarget target;
  target.outputFile = out_ / "printed.pdf";
  form->PrintTo(target, 2, 3);
  ASSERT_TRUE(done.wait(120000));
  EXPECT_TRUE(done.front().at(0).toBool());
  const std::string printed = PdfText(target.outputFile);
  EXPECT_NE(printed.find("Obaly 1"), std::string::npos);
  EXPECT_EQ(printed.find("Zásoby 1"), std::string::npos);

  // Cancelled midway: no file, and the window says so.
  TPreviewFixture big(out_ / "big", 3000);
  TFormPtr<TPreviewForm> bigForm = MakeForm<TPreviewForm>(nullptr, big.Builder());
  QSignalSpy cancelled(bigForm.get(), &TPreviewForm::exportFinished);
  bigForm->ExportAs(TPreviewOutput::pfPdf);
  bigForm->CancelExport();
  ASSERT_TRUE(cancelled.wait(120000));
  EXPECT_FALSE(cancelled.front().at(0).toBool());
  EXPECT_EQ(cancelled.front().at(1).toString(), QStringLiteral("Export byl přerušen."));
  EXPECT_FALSE(fs::exists(out_ / "big/Report.pdf"));
  // A second export while one runs is refused with its message.
  presenter_.shown.clear();
  bigForm->ExportAs(TPreviewOutput::pfPdf);
  bigForm->ExportAs(TPreviewOutput::pfExcel);
  EXPECT_EQ(presenter_.shown.size(), 1u);
}

// Each export thread prints the figures in the document's language.
TEST_F(PreviewFormTest, FiguresInTheDocumentsLanguage) {
  struct Case {
    std::string language, figure, other;
  } cases[]{{"CZ", "7,5", "7.5"}, {"EN", "7.5", "7,5"}};
  for (const Case& c : cases) {
    const std::string& language = c.language;
    const std::string& figure = c.figure;
    SCOPED_TRACE(language);
    const std::string folder = out_ / language;
    TPreviewFixture doc(folder, 5, language);
    TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
    ASSERT_TRUE(Export(*form, TPreviewOutput::pfPdf).first);
    const std::string text = PdfText(folder + "/Report.pdf");
    EXPECT_NE(text.find(figure), std::string::npos) << text;
    EXPECT_EQ(text.find(c.other), std::string::npos) << text;
    ASSERT_TRUE(Export(*form, TPreviewOutput::pfHTML).first);
    EXPECT_NE(ReadFile(folder + "/Report.html").find(">" + figure + "<"), std::string::npos);
  }
}

// An export writes a copy of the document taken as it starts: the logo
// switched off and another sheet chosen while it runs change the window's
// document, not the file. The window keeps its width whatever the result
// says, and the sheet list marks the sheet shown.
TEST_F(PreviewFormTest, ExportKeepsTheDocumentAsItWasWhenStarted) {
  TPreviewFixture doc(out_.folder(), 400);
  const std::string logo = out_ / "logo.png";
  QImage picture(60, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(QString::fromStdString(logo)));
  doc.Builder().LogoFile = logo;
  doc.Builder().HasLogo = true;
  doc.Builder().ShowHeaderLogo(true);
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->show();
  const int width = form->width();
  auto* logoButton = form->findChild<QPushButton*>("btn_logo");
  auto* allSheets = form->findChild<QCheckBox*>("chck_allsheets");
  auto* sheets = form->findChild<QListWidget*>("lbSheets");
  ASSERT_TRUE(logoButton->isChecked());

  QSignalSpy done(form.get(), &TPreviewForm::exportFinished);
  form->ExportAs(TPreviewOutput::pfExcel);
  ASSERT_TRUE(form->ExportRunning());
  logoButton->click();
  allSheets->click();
  sheets->setCurrentRow(1);
  ASSERT_TRUE(done.wait(120000));
  ASSERT_TRUE(done.front().at(0).toBool()) << done.front().at(1).toString().toStdString();
  const workbook::Workbook written = workbook::readXlsxFile(out_ / "Report.xlsx");
  ASSERT_EQ(written.sheetCount(), 3);
  EXPECT_EQ(written.sheet(1).text(400, 1), "Zásoby 400");
  for (int s = 1; s <= 3; ++s) {
    const auto& image = written.sheet(s).headerFooter().image(workbook::HeaderSection::LeftHeader);
    EXPECT_TRUE(image.bytes && !image.bytes->empty()) << "the logo on at the start is in the file, sheet " << s;
  }
  // The window shows what the user chose meanwhile.
  EXPECT_FALSE(logoButton->isChecked());
  EXPECT_EQ(doc.Builder().OutputWorkbook().activeSheetIndex(), 2);
  EXPECT_EQ(sheets->currentRow(), 1);
  const auto& header = doc.Builder().OutputWorkbook().sheet(1).headerFooter().image(workbook::HeaderSection::LeftHeader);
  EXPECT_TRUE(!header.bytes || header.bytes->empty());
  // The logo back on leaves the sheet shown where it is.
  logoButton->click();
  EXPECT_EQ(doc.Builder().OutputWorkbook().activeSheetIndex(), 2);
  EXPECT_EQ(sheets->currentRow(), 1);
  // A long result text is elided: exports never widen the window.
  form->findChild<QLineEdit*>("edt_file")->setText(QString(120, QLatin1Char('x')));
  ASSERT_TRUE(Export(*form, TPreviewOutput::pfPdf).first);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->width(), width);

  // Back to all sheets and to one: the list marks the sheet the document shows.
  allSheets->click();
  doc.Builder().GetOutputWorkbook().setActiveSheet(3);
  allSheets->click();
  EXPECT_EQ(sheets->currentRow(), 2);
}

TEST(PreviewFormScreenshots, MultiPageDocumentInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    TShellFixture fixture(language);
    testing_support::TempDir out;
    TPreviewFixture doc(out.folder());
    doc.Builder().Title = language == "EN" ? "Chemical store" : "Sklad chemikálií";
    TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
    form->resize(1100, 760);
    form->show();
    for (int i = 0; i < 200 && form->ThumbnailCount() < form->PageCount(); ++i) QCoreApplication::processEvents();
    form->ShowPage(1);
    for (const std::string& fault : LanguageFaults(form.get(), language)) ADD_FAILURE() << language << ": " << fault;
    form->repaint();
    QCoreApplication::processEvents();
    ShootAndCheck(form.get(), QString::fromStdString("preview_form_" + language + ".png"));
  }
}

}  // namespace
