// A customer's safety data sheet saved through the stand-in data service with
// a component keeps it: the reopened sheet lists the component again, over
// the record template the service hands out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "screens/products/item_form.h"
#include "shell/shell_services.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/file_data.h"
#include "store/result_table.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/editor_field.h"
#include "shell_test_support.h"

namespace json = boost::json;

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;

// Runs the round trip in order: write the settings file, start the module and log in, fill and
// save a new sheet, read the stored row, then open a second form on that row. The second form
// shares only the table with the first, so what it shows came through the save.
TEST(SheetAgainstService, ASavedSheetKeepsItsComponents) {
  TSeedTables seed("CZ");
  TempDir serviceData, data, settings;
  ServiceProcess service(serviceData.path());
  json::object doc = DefaultSettingsDocument();
  // Address and licence go into the settings file before the module exists: the module is given
  // just the folders and has to be connected once constructed.
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", json::serialize(doc),
                                             DataFilePassPhrase()));
  // TestModuleOptions sets no makeClient, so this module does not get the scripted client of
  // TShellFixture, and the login below goes to the service.
  TDataModul dm(TestModuleOptions(data, settings));
  ASSERT_TRUE(dm.Connected());
  ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
  TShellWindowServices services(dm.Client().ServiceClient());
  // Declared after the services it installs, so it is taken down before them when the test ends.
  TWindowServicesScope servicesScope(services);

  TAllData& tables = seed.Tables();
  // The form works on the seed's tables, so customer, user and rights are set by hand on the state
  // of that registry.
  tables.State().CustomerCode = "demo";
  tables.State().User.Active = true;
  tables.State().User.UserRights = TUserRights{TUserRight::uRedit, TUserRight::urCiselnik};
  // The record templates as the service seeds them.
  seed.PutSeedFile(ldTableInfo, "tableinfo.lists.json");
  seed.PutSeedFile(ldTableInfo, "tableinfo.products.json");
  seed.PutSeedFile(ldEccs, "eccs.json");
  tables.AddTable(ldMSDS);
  tables.AddTable(ldMSDSI);
  TBasicData* sheets = tables.GetObject(ldMSDS);
  const auto typed = [](TColumnType type) { return static_cast<std::uint8_t>(type); };
  sheets->SetColumnsInfo({TestColumn("nazev_prod", "Název", typed(TColumnType::Text)),
                          TestColumn("producer_id", "Výrobce", typed(TColumnType::Lookup))});
  tables.GetObject(ldMSDSI)->SetColumnsInfo(
      {TestColumn("file", "Soubor", typed(TColumnType::Text)), TestColumn("datum_bl", "Datum", typed(TColumnType::Date))});

  // Kept outside the block because the id must outlive the first form, which is gone before the
  // sheet is reopened.
  std::int64_t saved = 0;
  {
    // The id -1 opens a sheet that is not stored yet; its real id is read from RecordID after the
    // save.
    TItemForm form(nullptr, "demo", -1, sheets);
    ASSERT_TRUE(form.Usable());
    // Answers each question with yes, so no dialog stops the test.
    form.SetQuestionHandler([](int) { return true; });
    form.show();
    QApplication::processEvents();
    form.FieldOf("nazev_prod")->Write("List se složkou");
    form.FieldOf("producer_id")->Write("[2]");
    // A sheet file given as a link: no upload to wait for.
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables.GetObject(ldMSDSI)->MergeRows(
        R"([{"id":1,"lang":"A","data":{"file":"https://example.org/list.pdf","datum_bl":"2025-01-01","revize":1}}])",
        stamp, actions, TMergeMode::Insert);
    form.MainTabs()->setCurrentIndex(1);
    ASSERT_TRUE(form.TakeComponent(1, 1));
    QLineEdit* concentration = form.ComponentEdit(4, 1)->Edit();
    // Typing replaces the selected text; without the selection 30 would be added to whatever the
    // cell already holds.
    concentration->selectAll();
    QTest::keyClicks(concentration, QStringLiteral("30"));
    form.SaveClick(false);
    // The wait also ends when saving stops without success, so a failed save does not use up the
    // 20 seconds. The next check tells the two outcomes apart.
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Saved() || !form.Saving(); }, 20000));
    ASSERT_TRUE(form.Saved());
    saved = form.RecordID();
  }
  ASSERT_GT(saved, 0);
  // The service keeps what was sent: the stored row names the component.
  auto stored = sheets->SelectByID({"data"}, 0, saved);
  ASSERT_TRUE(stored && stored->HasData());
  // Rows count from 1 and columns from 0, so this is the one selected column, data. An entry is
  // the component's id followed by the typed concentration, which stays text: 1 and "30".
  EXPECT_EQ(json::serialize(json::parse(stored->GetU(1, 0)).at("items")), "[[1,\"30\"]]");
  TItemForm again(nullptr, "demo", saved, sheets);
  ASSERT_TRUE(again.Usable());
  again.show();
  QApplication::processEvents();
  again.MainTabs()->setCurrentIndex(1);
  ASSERT_EQ(again.Components().size(), 1u);
  EXPECT_EQ(again.Components().front().ID, 1);
  EXPECT_EQ(again.ComponentEdit(4, 1)->text(), QStringLiteral("30"));
}

}  // namespace
