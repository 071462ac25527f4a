#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "store/basic_data.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// One application object for the whole test program.
class UiEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    PrepareUiApplication();
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    SetupUiApplication(*app_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

json::array SeedRows(const std::string& file, const std::string& language) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/tolva/" + file);
  std::stringstream text;
  text << in.rdbuf();
  json::array rows;
  if (text.str().empty()) return rows;
  const json::value parsed = json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const auto& o = row.as_object();
    const auto* lang = o.if_contains("lang");
    if (lang && lang->as_string() != language && lang->as_string() != "A") continue;
    rows.push_back(json::object{{"id", o.at("id")}, {"data", o.at("data")}});
  }
  return rows;
}

void Put(TBasicData* table, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, false);
}

}  // namespace

std::string SeedTranslatorRows(const std::string& language) {
  json::array translator = SeedRows("translator.json", language);
  for (const char* file : {"translator.ui.json", "translator.shell.json", "translator.listwindow.json",
                           "translator.lists.json"})
    for (auto& row : SeedRows(file, language)) translator.push_back(row);
  return json::serialize(translator);
}

TSeedTables::TSeedTables(const std::string& language, const std::string& extra) {
  state_.SetLanguage(language);
  tables_ = std::make_unique<TAllData>(state_);
  tables_->StoreOpened = true;
  tables_->AddTable(ldTranslator);
  tables_->AddTable(ldInfo);
  Put(Translator(), SeedTranslatorRows(language));
  json::array info = SeedRows("info.json", language);
  for (const char* file : {"info.themes.json", "info.links.json"})
    for (auto& row : SeedRows(file, language)) info.push_back(row);
  Put(tables_->GetObject(ldInfo), json::serialize(info));
  if (!extra.empty()) PutTranslator(extra);
  SetUiTables(tables_.get());
}

TSeedTables::~TSeedTables() { SetUiTables(nullptr); }

TBasicData* TSeedTables::Translator() const { return tables_->GetObject(ldTranslator); }
void TSeedTables::PutTranslator(const std::string& rows) { Put(Translator(), rows); }
void TSeedTables::PutInfo(const std::string& rows) { Put(tables_->GetObject(ldInfo), rows); }

void TSeedTables::PutSeedFile(LoadData table, const std::string& file) {
  if (!tables_->GetObject(table)) tables_->AddTable(table);
  Put(tables_->GetObject(table), json::serialize(SeedRows(file, state_.GetLanguage())));
}

void WhenModalShows(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

void PressKey(QWidget* dialog, int key) {
  QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
  QTest::keyClick(target, static_cast<Qt::Key>(key));
}

std::string ScreenshotFolder() {
  const QString folder = QStringLiteral(TOLVA_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  return folder.toStdString();
}

TColumnInfo TestColumn(const char* field, const char* caption, std::uint8_t typeCode, bool visible) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = caption;
  c.TypeCode = typeCode;
  c.Visible = visible;
  c.Width = 150;
  return c;
}
