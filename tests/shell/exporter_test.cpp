// The export-button controller over two buttons: the menus by output mask and
// template variant, one path from a choice to the preview window or a file
// written at once ("(1)" for a second file of the same name), a choice while
// busy run once, a refused target, printing without a question.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "reporting/preview.h"
#include "reports/exporter.h"
#include "reports/preview_form.h"
#include "shell_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "support/temp_dir.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/query_dialog.h"
#include "workbook/workbook.h"

namespace fs = std::filesystem;

namespace {

reporting::TReportServices QuietServices() {
  reporting::TReportServices s;
  s.translate = [](const std::string&, const std::string&) { return std::string(); };
  return s;
}

// A one-sheet document named after its title, written into folder.
std::unique_ptr<reporting::TPreview> SmallDocument(const std::string& folder, const std::string& title) {
  auto preview = std::make_unique<reporting::TPreview>(QuietServices(), "CZ", std::string(), nullptr, title);
  preview->OutputFolder = folder;
  preview->Title = title;
  workbook::Workbook& book = preview->GetOutputWorkbook();
  if (book.sheetCount() == 0) book.addSheet("Látky");
  for (int r = 1; r <= 5; ++r) book.sheet(1).setText(r, 1, "Ethanol " + std::to_string(r));
  return preview;
}

QStringList Captions(TTolvaGlowButton* button) {
  QStringList out;
  if (!button->dropDownButton() || !button->dropDownMenu()) return out;
  for (QAction* item : button->dropDownMenu()->actions()) out << item->text();
  return out;
}

QAction* Entry(TTolvaGlowButton* button, const QString& caption) {
  for (QAction* item : button->dropDownMenu()->actions())
    if (item->text() == caption) return item;
  return nullptr;
}

// Two buttons on a window, an exporter over them, and what its report event saw.
class ExporterTest : public TSharedShellSuite {
 protected:
  void SetUp() override {
    previousPresenter_ = ErrorPresenter();
    SetErrorPresenter(&presenter_);
    auto* layout = new QHBoxLayout(&window_);
    main_ = new TTolvaGlowButton(QStringLiteral("Export"), &window_);
    second_ = new TTolvaGlowButton(QStringLiteral("Rychlý export"), &window_);
    main_->setObjectName(QStringLiteral("btn_export"));
    second_->setObjectName(QStringLiteral("btn_exportfast"));
    layout->addWidget(main_);
    layout->addWidget(second_);
  }
  void TearDown() override { SetErrorPresenter(previousPresenter_); }

  std::unique_ptr<TExporter> Make(std::uint8_t mask, bool templateMenu = false) {
    auto exporter = std::make_unique<TExporter>(&window_, "list", templateMenu, mask, main_, second_);
    exporter->OnReport = [this](TExporter& e) {
      ++reports_;
      outputs_.push_back(e.Output());
      sources_.push_back(e.TemplateSource());
      if (buildDocument_) e.SetPreview(SmallDocument(folder_, title_));
    };
    return exporter;
  }

  TRecordingPresenter presenter_;
  IErrorPresenter* previousPresenter_ = nullptr;  // the box presenter later suites expect back
  testing_support::TempDir out_;
  QWidget window_;
  TTolvaGlowButton* main_ = nullptr;
  TTolvaGlowButton* second_ = nullptr;
  int reports_ = 0;
  std::vector<TReportOutPut> outputs_;
  std::vector<std::string> sources_;
  bool buildDocument_ = true;
  std::string folder_ = out_.folder();
  std::string title_ = "Seznam látek";
};

TEST_F(ExporterTest, KindsGoOnTheSecondButtonAndExportAtOnce) {
  auto exporter = Make(103);
  EXPECT_EQ(Captions(second_), (QStringList{"Excel", "Pdf", "Html", "Text", "Tisk"}));
  QString message;
  WhenModalShows([&message](QWidget* dialog) {
    if (auto* query = qobject_cast<TTolvaQueryDialog*>(dialog)) message = query->Content();
    PressKey(dialog, Qt::Key_Return);
  });
  Entry(second_, QStringLiteral("Excel"))->trigger();
  ASSERT_EQ(reports_, 1);
  EXPECT_TRUE(outputs_[0].Fast);
  EXPECT_EQ(outputs_[0].Output, TPreviewOutput::pfExcel);
  EXPECT_EQ(sources_[0], "tolva");
  const std::string first = folder_ + "Seznam látek.xlsx";
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(message.contains(QString::fromStdString(first))) << message.toStdString();
  EXPECT_FALSE(exporter->Busy());
  EXPECT_EQ(exporter->Preview(), nullptr);  // freed at the end of the export

  // The same name again: a second file "(1)", the first untouched; the owner hears of it.
  std::string exported;
  exporter->OnExported = [&exported](const std::string& file) { exported = file; };
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Return); });
  Entry(second_, QStringLiteral("Excel"))->trigger();
  EXPECT_EQ(exported, folder_ + "Seznam látek(1).xlsx");
  EXPECT_TRUE(fs::exists(exported));
  EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(ExporterTest, TheMainButtonOpensThePreview) {
  auto exporter = Make(103);
  bool previewShown = false;
  WhenModalShows([&previewShown](QWidget* dialog) {
    previewShown = qobject_cast<TPreviewForm*>(dialog) != nullptr;
    dialog->close();
  });
  // One data language in the seed: a plain button that runs the default choice.
  ASSERT_FALSE(main_->dropDownButton());
  main_->click();
  EXPECT_TRUE(previewShown);
  ASSERT_EQ(reports_, 1);
  EXPECT_FALSE(outputs_[0].Fast);
  EXPECT_EQ(outputs_[0].Output, TPreviewOutput::pfPdf);
  EXPECT_FALSE(exporter->Busy());
  EXPECT_EQ(exporter->Preview(), nullptr);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ExporterTest, MaskZeroLeavesThePlainDefaultChoice) {
  auto exporter = Make(0);
  EXPECT_FALSE(second_->dropDownButton());
  WhenModalShows([](QWidget* dialog) { dialog->close(); });
  second_->click();
  ASSERT_EQ(reports_, 1);
  EXPECT_FALSE(outputs_[0].Fast);
  EXPECT_EQ(outputs_[0].Output, TPreviewOutput::pfPdf);
  // Changing the mask rebuilds the menu; bit 7 names no kind.
  exporter->SetOutputs(0x80 | 0x02);
  EXPECT_EQ(Captions(second_), (QStringList{"Pdf"}));
}

TEST_F(ExporterTest, TemplateVariantsNameTheTemplateSchema) {
  Shared().Seed().Tables().State().CustomerCode = "firma42";
  auto exporter = Make(103, true);
  // Each variant carries the kinds; the main button offers the variants themselves.
  EXPECT_EQ(Captions(second_), (QStringList{"Vlastní šablona", "Standardní šablona"}));
  EXPECT_EQ(Captions(main_), (QStringList{"Vlastní šablona", "Standardní šablona"}));
  buildDocument_ = false;  // the owner builds nothing: nothing is shown, the exporter is ready again
  for (int variant = 0; variant < 2; ++variant)
    second_->dropDownMenu()->actions()[variant]->menu()->actions().front()->trigger();
  ASSERT_EQ(sources_.size(), 2u);
  EXPECT_EQ(sources_[0], "firma42");
  EXPECT_EQ(sources_[1], "tolva");
  EXPECT_FALSE(exporter->Busy());
  // The first output of the second button: the first variant's first kind.
  exporter->RunFirstOutput(true);
  ASSERT_EQ(outputs_.size(), 3u);
  EXPECT_EQ(outputs_[2].Typ, 0);
  EXPECT_EQ(outputs_[2].Output, TPreviewOutput::pfExcel);
  EXPECT_TRUE(outputs_[2].Fast);
  exporter->SetTemplateMenu(false);
  EXPECT_EQ(Captions(second_), (QStringList{"Excel", "Pdf", "Html", "Text", "Tisk"}));
  Shared().Seed().Tables().State().CustomerCode.clear();
}

TEST_F(ExporterTest, AChoiceWhileBusyRunsOnce) {
  auto exporter = Make(103);
  exporter->OnReport = [this, &exporter](TExporter& e) {
    ++reports_;
    e.OutputMenuClick(Entry(second_, QStringLiteral("Pdf")));  // a second click while the first runs
  };
  Entry(second_, QStringLiteral("Excel"))->trigger();
  EXPECT_EQ(reports_, 1);
  EXPECT_FALSE(exporter->Busy());
}

TEST_F(ExporterTest, ARefusedTargetIsShownAndLeavesNoDocument) {
  // The report folder is an existing file: it cannot become a folder.
  std::ofstream(folder_ + "taken") << "x";
  folder_ += "taken/";
  auto exporter = Make(103);
  Entry(second_, QStringLiteral("Pdf"))->trigger();
  ASSERT_EQ(presenter_.shown.size(), 1u);
  EXPECT_FALSE(exporter->Busy());
  EXPECT_EQ(exporter->Preview(), nullptr);
}

TEST_F(ExporterTest, PrintingAsksNoQuestion) {
  auto exporter = Make(103);
  for (const bool printed : {true, false}) {
    int prints = 0;
    exporter->PrintHook = [&prints, printed](reporting::TPreview&) {
      ++prints;
      return printed;
    };
    Entry(second_, QStringLiteral("Tisk"))->trigger();
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(presenter_.shown.empty()) << printed;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(exporter->Busy());
  }
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
