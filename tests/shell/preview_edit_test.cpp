// Editing the shown document in a spreadsheet program: the preview window
// saves a working copy, and a save there (lock file, new file renamed onto
// the working copy) shows in the preview; closing deletes the copy. The
// round trip through LibreOffice runs with TOLVA_INTEROP set (label interop).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "reporting/preview.h"
#include "reports/preview_form.h"
#include "shell_test_support.h"
#include "support/core_application.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_writer.h"
#include "workbook/xlsx_test_support.h"

namespace fs = std::filesystem;

namespace {

reporting::TReportServices PlainServices() {
  reporting::TReportServices s;
  s.translate = [](const std::string&, const std::string&) { return std::string(); };
  return s;
}

// A two-page list of substances.
class TEditedDocument {
 public:
  explicit TEditedDocument(const std::string& folder) : preview_(PlainServices(), "CZ", {}, nullptr, "Látky") {
    preview_.OutputFolder = folder;
    workbook::Workbook& book = preview_.GetOutputWorkbook();
    if (book.sheetCount() == 0) book.addSheet("Látky");
    for (int r = 1; r <= 80; ++r) book.sheet(1).setText(r, 1, "Látka " + std::to_string(r));
    book.setActiveSheet(1);
  }
  reporting::TPreview& Builder() { return preview_; }
  std::string FirstCell() { return preview_.GetOutputWorkbook().sheet(1).text(1, 1); }

 private:
  reporting::TPreview preview_;
};

class PreviewEditTest : public TSharedShellSuite {
 protected:
  void SetUp() override {
    previousPresenter_ = ErrorPresenter();
    SetErrorPresenter(&presenter_);
  }
  void TearDown() override { SetErrorPresenter(previousPresenter_); }
  TRecordingPresenter presenter_;
  IErrorPresenter* previousPresenter_ = nullptr;  // the box presenter later suites expect back
  testing_support::TempDir out_;
  std::string work_ = out_ / "edtpreview";
};

TEST_F(PreviewEditTest, ASaveShowsInThePreviewAndClosingDeletesTheCopy) {
  TEditedDocument doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->show();
  ASSERT_TRUE(form->findChild<QPushButton*>(QStringLiteral("btn_edtreportp"))->isVisible());
  std::vector<std::string> opened;
  form->SetEditTarget([&opened](const std::string& path, reporting::TOpenFailed) { opened.push_back(path); }, work_);
  form->findChild<QPushButton*>(QStringLiteral("btn_edtreportp"))->click();
  ASSERT_NE(form->EditWatcher(), nullptr);
  const std::string file = form->EditWatcher()->FilePath();
  ASSERT_EQ(opened, std::vector<std::string>{file});
  ASSERT_TRUE(fs::exists(file));
  // A second click while the program has the file open changes nothing.
  form->EditInSpreadsheet();
  EXPECT_EQ(opened.size(), 1u);

  // The program opens the file, saves a change through a new file, closes it.
  const std::string name = form->EditWatcher()->FileName();
  std::ofstream(work_ + "/.~lock." + name + "#") << "lock";
  workbook::Workbook changed;
  changed.addSheet("Látky").setText(1, 1, "Změněno v tabulce");
  workbook::writeXlsxFile(changed, work_ + "/save.tmp");
  fs::rename(work_ + "/save.tmp", file);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return doc.FirstCell() == "Změněno v tabulce"; })) << doc.FirstCell();
  EXPECT_GT(form->PageCount(), 0);
  fs::remove(work_ + "/.~lock." + name + "#");
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return !fs::exists(file); }));
  EXPECT_FALSE(form->EditWatcher()->IsActive());
  EXPECT_TRUE(presenter_.shown.empty());

  // Editing again starts over with a new working file.
  form->EditInSpreadsheet();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1], file);
  EXPECT_TRUE(fs::exists(opened[1]));
}

TEST_F(PreviewEditTest, AFolderThatCannotBeWatchedIsReported) {
  TEditedDocument doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  std::ofstream(work_) << "a file where the folder should be";
  form->SetEditTarget([](const std::string&, reporting::TOpenFailed) {}, work_);
  form->EditInSpreadsheet();
  ASSERT_EQ(presenter_.shown.size(), 1u);
  form->SetEditable(false);
  EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("btn_edtreportp"))->isHidden());
}

// Without a program for workbooks the click says so and names the working
// file; the next click tries again with a new one.
TEST_F(PreviewEditTest, NoProgramForTheWorkbookIsSaidWithItsFile) {
  TEditedDocument doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  std::vector<std::string> opened;
  form->SetEditTarget([&opened](const std::string& path, reporting::TOpenFailed failed) {
    opened.push_back(path);
    std::thread(failed).join();
  }, work_);
  form->EditInSpreadsheet();
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return !presenter_.shown.empty(); }));
  EXPECT_NE((presenter_.shown.front() + presenter_.details.front()).find(opened.front()), std::string::npos)
      << presenter_.shown.front();
  form->EditInSpreadsheet();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1], opened[0]);
}

// The spreadsheet program drops the header picture: back in the preview the
// logo shows again, as the Logo button says.
TEST_F(PreviewEditTest, TheLogoStaysAfterARoundTrip) {
  TEditedDocument doc(out_.folder());
  const std::string logo = out_ / "logo.png";
  QImage picture(60, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(QString::fromStdString(logo)));
  doc.Builder().LogoFile = logo;
  doc.Builder().HasLogo = true;
  doc.Builder().ShowHeaderLogo(true);
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->SetEditTarget([](const std::string&, reporting::TOpenFailed) {}, work_);
  form->EditInSpreadsheet();
  ASSERT_NE(form->EditWatcher(), nullptr);
  const std::string file = form->EditWatcher()->FilePath();
  const std::string name = form->EditWatcher()->FileName();
  std::ofstream(work_ + "/.~lock." + name + "#") << "lock";
  workbook::Workbook changed;
  changed.addSheet("Látky").setText(1, 1, "Bez obrázku");
  workbook::writeXlsxFile(changed, work_ + "/save.tmp");
  fs::rename(work_ + "/save.tmp", file);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return doc.FirstCell() == "Bez obrázku"; })) << doc.FirstCell();
  EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("btn_logo"))->isChecked());
  const auto& header = doc.Builder().OutputWorkbook().sheet(1).headerFooter().image(workbook::HeaderSection::LeftHeader);
  EXPECT_TRUE(header.bytes && !header.bytes->empty());
  fs::remove(work_ + "/.~lock." + name + "#");
}

// The edited workbook is read beside the window: its timers run while the read
// is held, and Cancel keeps the shown document and says so.
TEST_F(PreviewEditTest, TheEditedWorkbookIsReadBesideTheWindowAndCancelKeepsTheDocument) {
  for (const TWhenSeen action : {TWhenSeen::Release, TWhenSeen::CancelThenRelease}) {
    const bool cancel = action == TWhenSeen::CancelThenRelease;
    SCOPED_TRACE(cancel ? "cancelled" : "read");
    TEditedDocument doc(out_.folder());
    TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
    form->SetEditTarget([](const std::string&, reporting::TOpenFailed) {}, work_);
    form->EditInSpreadsheet();
    ASSERT_NE(form->EditWatcher(), nullptr);
    const std::string file = form->EditWatcher()->FilePath();
    const std::string lock = work_ + "/.~lock." + form->EditWatcher()->FileName() + "#";
    const THeldTask held(form.get(), action);
    QString said;
    if (cancel) AnswerNextMessage(&said);
    std::ofstream(lock) << "lock";
    workbook::Workbook changed;
    changed.addSheet("Látky").setText(1, 1, "Změněno v tabulce");
    workbook::writeXlsxFile(changed, work_ + "/save.tmp");
    fs::rename(work_ + "/save.tmp", file);
    if (cancel) {
      ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return !said.isEmpty(); }));
      EXPECT_TRUE(said.contains(QStringLiteral("přerušeno"))) << said.toStdString();
      EXPECT_EQ(doc.FirstCell(), "Látka 1");
    } else {
      ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return doc.FirstCell() == "Změněno v tabulce"; }));
    }
    EXPECT_TRUE(held.ReleasedWhileRunning());
    EXPECT_TRUE(presenter_.shown.empty());
    fs::remove(lock);
  }
}

// The program saves the working copy with what the preview cannot keep (a sheet
// background): the next workbook export says what the saved file leaves out.
TEST_F(PreviewEditTest, AnExportSaysWhatTheEditedWorkbookLeavesOut) {
  TEditedDocument doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->show();
  form->SetEditTarget([](const std::string&, reporting::TOpenFailed) {}, work_);
  form->findChild<QPushButton*>(QStringLiteral("btn_edtreportp"))->click();
  ASSERT_NE(form->EditWatcher(), nullptr);
  const std::string file = form->EditWatcher()->FilePath();
  const std::string lock = work_ + "/.~lock." + form->EditWatcher()->FileName() + "#";
  std::ofstream(lock) << "lock";
  const auto parts = xlsx_test::backgroundPictureParts(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>S pozadím</t></is></c></row>)");
  std::ofstream(work_ + "/save.tmp", std::ios::binary) << xlsx_test::package(parts);
  fs::rename(work_ + "/save.tmp", file);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return doc.FirstCell() == "S pozadím"; })) << doc.FirstCell();

  QSignalSpy done(form.get(), &TPreviewForm::exportFinished);
  form->findChild<QPushButton*>(QStringLiteral("btn_excel0"))->click();
  ASSERT_TRUE(done.wait(60000));
  EXPECT_TRUE(done.front().at(0).toBool());
  const QString shown = form->findChild<QLabel*>(QStringLiteral("ResultText"))->toolTip();
  EXPECT_TRUE(shown.contains(QStringLiteral("neobsahuje")) && shown.contains(QStringLiteral("xl/media/image1.png")))
      << shown.toStdString();
  fs::remove(lock);
}

// LibreOffice changes the working copy: read as text, one cell changed, written
// back as a workbook and renamed onto the copy while its lock file exists.
TEST_F(PreviewEditTest, LibreOfficeRoundTrip) {
  if (qEnvironmentVariableIsEmpty("TOLVA_INTEROP")) GTEST_SKIP() << "runs under the interop label";
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
  TEditedDocument doc(out_.folder());
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(nullptr, doc.Builder());
  form->show();
  QTemporaryDir profile, scratch;
  // The text goes both ways as UTF-8 (character set 76).
  const auto run = [&](const QString& to, const QString& file) {
    QProcess p;
    p.start(soffice, {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore",
                      QStringLiteral("--infilter=CSV:44,34,76"), "--convert-to", to, "--outdir", scratch.path(), file});
    return p.waitForFinished(300000) && p.exitCode() == 0;
  };
  std::string opened;
  form->SetEditTarget([&opened](const std::string& path, reporting::TOpenFailed) { opened = path; }, work_);
  form->EditInSpreadsheet();
  ASSERT_FALSE(opened.empty());
  const std::string name = form->EditWatcher()->FileName();
  std::ofstream(work_ + "/.~lock." + name + "#") << "lock";
  ASSERT_TRUE(run(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QString::fromStdString(opened)));
  const QString csv = scratch.filePath(QString::fromStdString(fs::path(name).stem().string()) + ".csv");
  QFile text(csv);
  ASSERT_TRUE(text.open(QIODevice::ReadWrite));
  QString content = QString::fromUtf8(text.readAll());
  ASSERT_TRUE(content.startsWith(QStringLiteral("Látka 1"))) << content.left(80).toStdString();
  content.replace(0, 7, QStringLiteral("Upraveno v LibreOffice"));
  text.resize(0);
  text.write(content.toUtf8());
  text.close();
  const QString edited = scratch.filePath(QStringLiteral("edited.csv"));
  ASSERT_TRUE(QFile::rename(csv, edited));
  ASSERT_TRUE(run(QStringLiteral("xlsx"), edited));
  // A save: the new file is written beside the copy and renamed onto it.
  fs::copy_file(scratch.filePath(QStringLiteral("edited.xlsx")).toStdString(), work_ + "/lo.tmp");
  fs::rename(work_ + "/lo.tmp", opened);
  ASSERT_TRUE(testing_support::PumpEventsUntil([&] { return doc.FirstCell() == "Upraveno v LibreOffice"; }, 10000)) << doc.FirstCell();
  fs::remove(work_ + "/.~lock." + name + "#");
  EXPECT_TRUE(testing_support::PumpEventsUntil([&] { return !fs::exists(opened); }));
}

}  // namespace
