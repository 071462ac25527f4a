// The editable list's deletion check against the stand-in data service: the
// "findinfiles" operation runs in the background, its answer reaches the
// list as a message, and the question names the register files that use
// the substance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "shell/shell_services.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_data.h"
#include "store/service_client.h"
#include "client/thread_pool.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/dialogs/query_dialog.h"
#include "shell_test_support.h"

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;

TEST(EditListAgainstService, DeletionCheckListsTheFilesUsingASubstance) {
  TSeedTables seed("CZ");
  TempDir serviceData, data, settings;
  ServiceProcess service(serviceData.path());
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", boost::json::serialize(doc),
                                             DataFilePassPhrase()));
  TDataModul dm(TestModuleOptions(data, settings));
  ASSERT_TRUE(dm.Connected());
  ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
  TServiceClient* client = dm.Client().ServiceClient();
  ASSERT_NE(client, nullptr);
  TShellWindowServices services(client);
  TWindowServicesScope servicesScope(services);

  TAllData& tables = seed.Tables();
  tables.State().CustomerCode = "demo";
  tables.State().User.Active = true;
  tables.State().User.UserRights = TUserRights{TUserRight::uRedit, TUserRight::urCiselnik};
  tables.AddTable(ldEccs);
  TBasicData* substances = tables.GetObject(ldEccs);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // Acetone (2) is an item of the demo customer's register files.
  substances->MergeRows(R"([{"id":2,"lang":"A","data":{"n":"Aceton"}},{"id":900,"lang":"A","data":{"n":"Nepoužitá"}}])",
                        stamp, actions, TMergeMode::Insert);
  substances->SetColumnsInfo({TestColumn("n", "Název")});
  TFormPtr<TvtEditForm> list(MakeForm<TvtEditForm>(nullptr, substances, nullptr, 0, eoEditStrip));
  const int threads = client->Pool().Count();

  struct Case {
    std::int64_t id;
    const char* names;  // in the question; nullptr: no usage lines
  };
  for (const Case& c : {Case{2, "t2000001, Sklad chemikálií"}, Case{900, nullptr}}) {
    SCOPED_TRACE(c.id);
    list->Binder()->SelectNode(list->Binder()->NodeOfID(c.id));
    QString question;
    WhenModalShows([&question](QWidget* dialog) {
      auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
      ASSERT_NE(query, nullptr);
      question = query->Content();
      query->Buttons().back()->click();  // No
    });
    list->DeleteRecord(nullptr);
    EXPECT_EQ(list->WaitState(), 0);
    if (c.names) EXPECT_TRUE(question.contains(QString::fromUtf8(c.names))) << question.toStdString();
    else EXPECT_EQ(question.count(QLatin1Char('\n')), 0) << question.toStdString();
  }
  EXPECT_EQ(client->Pool().Count(), threads);  // each answer's thread left the pool
}

}  // namespace
