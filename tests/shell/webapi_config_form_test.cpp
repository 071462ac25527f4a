// The configuration tool against a running service host in a temporary
// folder: the opening checks, a refused port (nothing saved), a save, add,
// start, delete and the last entry kept, companies or files; and its
// screenshots in CZ and EN.
#include "shell/webapi_config_form.h"

#include <gtest/gtest.h>

#include "ui/theme/theme_apply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <boost/json.hpp>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_test_support.h"
#include "support/closed_port.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/message_dialogs.h"
#include "webapi/http_server.h"
#include "webapi/tolva_daemon.h"

namespace json = boost::json;

namespace {

using testing_support::ClosedLoopbackPort;
using testing_support::TempDir;

// The tool's seed rows of a language, as the translation table holds them.
std::string ToolRows(const std::string& language) {
  // The rows of all languages share one array in the seed file. Only id and data of the matching
  // rows are copied, so the result no longer carries lang. If the file cannot be read the text
  // stays empty and json::parse throws, which fails the test at once.
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/tolva/translator.serviceconfig.json");
  std::stringstream text;
  text << in.rdbuf();
  json::array rows;
  const json::value seed = json::parse(text.str());
  for (const json::value& row : seed.as_array())
    if (row.at("lang").as_string() == language)
      rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")}});
  return json::serialize(rows);
}

// A service host over a temporary folder: no data module, listeners over an empty store.
class TRunningHost {
 public:
  // Takes the runtime folder, starts the daemon with one port on its command line and returns with
  // the service answering requests. The sub-folders must exist before Start, since the service
  // folder, the temporary data and the cache all point into them.
  TRunningHost() : runtime_("TOLVA_RUNTIME_DIR", dir_ / "run") {
    for (const char* sub : {"run", "service", "data/webapi", "cache"}) std::filesystem::create_directories(dir_ / sub);
    testing_support::WriteFile(dir_ / "data/webapi/index.html", "<html>start</html>");
    firstPort = std::to_string(ClosedLoopbackPort());
    TDaemonSetup setup;
    setup.params = {"/service", "/IS:" + firstPort};
    setup.executable = "/opt/tolva/bin/tolva";
    setup.serviceFolder = ServiceFolder();
    // Called by the daemon for an entry that needs a server. The port comes from the entry, so a
    // port saved in the tool shows up in Listener(). The lambda reads dir_ through this, so the
    // host must stay alive as long as its daemon.
    setup.makeListener = [this](const TServiceWebRecord& entry) {
      TWebServerOptions o;
      o.bindAddress = "127.0.0.1";
      o.port = entry.Port;
      o.tempFolder = dir_.folder() + "data/";
      o.cacheFolder = dir_.folder() + "cache/";
      o.workers = 2;
      return std::make_unique<TTolvaHttpServer>(TWebHost{}, o);
    };
    setup.console = [](const std::string&) {};
    daemon_ = std::make_unique<TTolvaDaemon>(std::move(setup));
    daemon_->Start();
  }
  std::string ServiceFolder() const { return dir_.folder() + "service/"; }
  // Reads the list afresh from the service folder on each call, not from the daemon's memory, so a
  // comparison with it shows what was really written.
  TServiceWebRecords Saved() const {
    TServiceWebRecords list;
    LoadServiceWebRecords(list, ServiceFolder());
    return list;
  }
  TTolvaDaemon& Daemon() { return *daemon_; }
  std::string firstPort;

 private:
  // The order of these members matters: dir_ must exist before runtime_ takes a path inside it,
  // and daemon_, destroyed first, ends while the folder and the variable are still in place.
  TempDir dir_;
  testing_support::ScopedEnv runtime_;
  std::unique_ptr<TTolvaDaemon> daemon_;
};

// Googletest builds a new fixture object for each test, so the recorded questions, queued answers
// and picks start empty every time.
class WebApiConfigFormTest : public TSharedShellSuite {
 protected:
  TConfigToolServices Services() {
    TConfigToolServices s;
    s.serviceRunning = [] { return true; };
    s.administrator = [] { return true; };
    s.send = [](const std::string& command, const std::string& data) { return SendIPCRequest(command, data); };
    // Records "caption: text" and takes the queued answers in order; once the queue is empty the
    // answer is yes. A test therefore queues only what differs: with {mrNo}, the first question
    // gets no and the second yes.
    s.ask = [this](const std::string& text, const std::string& caption, const std::vector<int>&) {
      asked.push_back(caption + ": " + text);
      if (answers.empty()) return mrYes;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
    // Gives a text id for files and a number for the other tables, so a saved entry shows both
    // forms: ["t2000001"] with quotes, [2000001] without.
    s.pick = [this](LoadData table, const std::vector<std::string>&) -> std::optional<std::vector<std::string>> {
      picked.push_back(table);
      return table == ldFiles ? std::vector<std::string>{"t2000001"} : std::vector<std::string>{"2000001"};
    };
    s.version = "2.0";
    return s;
  }
  // The translations must be in the shared tables before the form is made. FormCreate is left to
  // the caller, because its result is what the tests check.
  TFormPtr<TWebApiConfigForm> Open(TConfigToolServices services) {
    Shared().Seed().PutTranslator(ToolRows("CZ"));
    return MakeForm<TWebApiConfigForm>(&Shared().Seed().Tables(), std::move(services));
  }

  std::vector<std::string> asked;
  std::deque<int> answers;
  std::vector<LoadData> picked;
};

TEST_F(WebApiConfigFormTest, OpeningChecksStopTheToolInTheirOrder) {
  const struct {
    bool running, admin;
    std::string status;
    TConfigOpenFailure failure;
    std::string message;
  } cases[] = {
      {false, false, "", TConfigOpenFailure::NotRunning, "Chyba: Služba neběží"},
      {true, false, "", TConfigOpenFailure::NotAdministrator, "Chyba: Program musíte spustit s právy správce"},
      {true, true, "", TConfigOpenFailure::NoStatus, "Chyba: Nelze zjistit status služby"},
      {true, true, R"({"Temp":"","Config":"[]"})", TConfigOpenFailure::NoStatus, "Chyba: Nelze zjistit status služby"},
      {true, true, R"({"Temp":"/x/","Config":"[]"})", TConfigOpenFailure::NoConfig,
       "Chyba: Nepodařilo se nahrát konfiguraci"},
  };
  // Each row passes the checks of the rows before it and fails at the next one. An empty Temp
  // counts as no status even though Config is there; with Temp filled, the empty list "[]" is what
  // fails.
  for (const auto& c : cases) {
    asked.clear();
    TConfigToolServices s = Services();
    s.serviceRunning = [&c] { return c.running; };
    s.administrator = [&c] { return c.admin; };
    s.send = [&c](const std::string&, const std::string&) { return c.status; };
    auto form = Open(s);
    EXPECT_EQ(form->FormCreate(), c.failure) << c.message;
    // Exactly one message: the first failed check ends the opening, so the later ones do not
    // report as well.
    EXPECT_EQ(asked, std::vector<std::string>{c.message});
    EXPECT_FALSE(form->isVisible());
  }
}

TEST_F(WebApiConfigFormTest, BadPortIsRefusedAndNothingSavedThenSaveShowsTheSavedValues) {
  TRunningHost host;
  auto form = Open(Services());
  ASSERT_EQ(form->FormCreate(), TConfigOpenFailure::None);
  form->show();
  ASSERT_EQ(form->ServerCombo()->currentText(), "0001");
  EXPECT_EQ(form->PortEdit()->text().toStdString(), host.firstPort);
  EXPECT_TRUE(form->ServerLabel()->text().contains("Běží na"));
  EXPECT_TRUE(form->ServerLabel()->text().contains("http://localhost:" + QString::fromStdString(host.firstPort) + "/"));
  EXPECT_FALSE(form->SaveButton()->isEnabled());
  EXPECT_FALSE(form->StartButton()->isEnabled());

  const TServiceWebRecords before = host.Saved();
  // One value below the range, one above it, one that is no number, and an empty field.
  for (const char* bad : {"80", "70000", "abc", ""}) {
    asked.clear();
    form->PortEdit()->selectAll();
    // The Delete key is needed for the empty case: keyClicks with an empty text types nothing and
    // would leave the previous value in the field.
    QTest::keyClick(form->PortEdit(), Qt::Key_Delete);
    QTest::keyClicks(form->PortEdit(), bad);
    // Save is enabled by the change alone; the value is judged only when the button is pressed.
    ASSERT_TRUE(form->SaveButton()->isEnabled()) << bad;
    QTest::mouseClick(form->SaveButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u) << bad;
    EXPECT_NE(asked[0].find("Port musí být číslo od 1024 do 65535"), std::string::npos) << asked[0];
    // The refused text stays in the field for correction, while the saved list is unchanged.
    EXPECT_EQ(form->PortEdit()->text().toStdString(), bad);
    EXPECT_EQ(host.Saved(), before) << bad;
  }

  // A good port, columns and the English names: saved by the service, shown as saved.
  const std::string port = std::to_string(ClosedLoopbackPort());
  // No Delete here, as the first typed character replaces the selection.
  form->PortEdit()->selectAll();
  QTest::keyClicks(form->PortEdit(), QString::fromStdString(port));
  // Calls the handler directly, which asks s.pick for the columns; its "2000001" is saved below as
  // [2000001].
  form->ColumnsEdit()->ButtonClicked();
  QTest::keyClicks(form->AccessKeyEdit(), "tajny-klic");
  QTest::keyClicks(form->OriginsEdit(), "http://intranet.example");
  asked.clear();
  QTest::mouseClick(form->SaveButton(), Qt::LeftButton);
  // The message is evaluated only when the check fails, that is when asked holds an entry, so
  // front() never meets an empty list.
  EXPECT_TRUE(asked.empty()) << asked.front();
  const TServiceWebRecords saved = host.Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Port, port);
  EXPECT_EQ(saved[0].WebColumns, "[2000001]");
  EXPECT_EQ(saved[0].AccessKey, "tajny-klic");
  EXPECT_EQ(saved[0].CorsOrigins, "http://intranet.example");
  EXPECT_EQ(form->PortEdit()->text().toStdString(), port);
  EXPECT_EQ(form->Entries(), saved);
  EXPECT_FALSE(form->SaveButton()->isEnabled());
  EXPECT_EQ(form->StatusText(0), "Hotovo");
  // The save also reaches the running daemon: the same entry now has a listener on the new port,
  // without a restart of the host.
  ASSERT_NE(host.Daemon().Listener("0001"), nullptr);
  EXPECT_EQ(host.Daemon().Listener("0001")->Port(), port);
}

TEST_F(WebApiConfigFormTest, AddStartDeleteAndTheLastEntryStays) {
  TRunningHost host;
  auto form = Open(Services());
  ASSERT_EQ(form->FormCreate(), TConfigOpenFailure::None);
  form->show();
  QTest::mouseClick(form->AddButton(), Qt::LeftButton);
  EXPECT_EQ(form->ServerCombo()->currentText(), "0002");
  // The proposed port is 8080, or 8081 if the first entry happened to get 8080, since
  // ClosedLoopbackPort may return any port.
  EXPECT_EQ(form->PortEdit()->text(), host.firstPort == "8080" ? "8081" : "8080");
  EXPECT_TRUE(form->ConfigModified());
  EXPECT_EQ(host.Saved().size(), 1u);  // the service learns of it only with a save or start

  // Files after companies: the companies go.
  form->CompanyEdit()->ButtonClicked();
  form->FileEdit()->ButtonClicked();
  EXPECT_EQ(form->CompanyEdit()->text(), "");

  // The proposed port may be taken on the test machine, so a closed one is typed over it before
  // the listener has to start.
  const std::string port = std::to_string(ClosedLoopbackPort());
  form->PortEdit()->selectAll();
  QTest::keyClicks(form->PortEdit(), QString::fromStdString(port));
  // Start is pressed without a save before it: it sends the new entry too, so the file then holds
  // two entries, the second one active.
  QTest::mouseClick(form->StartButton(), Qt::LeftButton);
  ASSERT_EQ(host.Saved().size(), 2u);
  EXPECT_TRUE(host.Saved()[1].Active);
  EXPECT_EQ(host.Saved()[1].WebFile, R"(["t2000001"])");
  EXPECT_EQ(host.Saved()[1].WebCompany, "[]");
  EXPECT_TRUE(form->StopButton()->isEnabled());
  EXPECT_TRUE(form->ServerLabel()->text().contains(QString::fromStdString(port)));
  ASSERT_NE(host.Daemon().Listener("0002"), nullptr);
  EXPECT_TRUE(host.Daemon().Listener("0002")->Running());

  // Delete asks first; no keeps it.
  answers = {mrNo};
  QTest::mouseClick(form->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(asked.back(), "Konfigurace: Opravdu smazat 0002?");
  EXPECT_EQ(host.Saved().size(), 2u);
  // The queue is empty after the no above, so this second question is answered yes and the entry
  // goes from the file, the combo and the daemon.
  QTest::mouseClick(form->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(host.Saved().size(), 1u);
  EXPECT_EQ(form->ServerCombo()->count(), 1);
  EXPECT_EQ(host.Daemon().Listener("0002"), nullptr);

  // The last entry: the service refuses, the tool says so and keeps it.
  asked.clear();
  QTest::mouseClick(form->DeleteButton(), Qt::LeftButton);
  // Two messages: the delete question, answered yes by default, and then the error after the
  // refusal.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Chyba: Chyba při ukládání konfigurace");
  EXPECT_EQ(host.Saved().size(), 1u);
  EXPECT_EQ(form->ServerCombo()->count(), 1);
}

TEST_F(WebApiConfigFormTest, SwitchingEntriesAsksBeforeDroppingChanges) {
  TRunningHost host;
  // The second entry is given to the daemon directly, before the form opens, so FormCreate loads
  // both and index 1 exists in the combo.
  TServiceWebRecords list = host.Daemon().Entries();
  const std::string id = AddServiceWebRecord(list, std::to_string(ClosedLoopbackPort()), "[]", "[]", "1");
  ASSERT_FALSE(host.Daemon().ApplyServiceConfig(json::serialize(json::object{
      {"data", ServiceWebRecordsToJSON(list)}, {"id", id}, {"operation", "update"}})).empty());
  auto form = Open(Services());
  ASSERT_EQ(form->FormCreate(), TConfigOpenFailure::None);
  form->PortEdit()->selectAll();
  QTest::keyClicks(form->PortEdit(), "9999");
  answers = {mrNo};
  // The answer no must undo the switch itself: the combo has already moved to 1 and has to return
  // to 0 with the typed port intact.
  form->ServerCombo()->setCurrentIndex(1);
  EXPECT_EQ(asked.back(), "Konfigurace: Přijdete o neuložené změny, pokračovat?");
  EXPECT_EQ(form->ServerCombo()->currentIndex(), 0);
  EXPECT_EQ(form->PortEdit()->text(), "9999");  // kept
  // Yes only drops the edit: the combo still stands at entry 0, now with its saved port and no
  // change pending.
  answers = {mrYes};
  form->ServerCombo()->setCurrentIndex(1);
  EXPECT_EQ(form->ServerCombo()->currentIndex(), 0);
  EXPECT_EQ(form->PortEdit()->text().toStdString(), host.firstPort);  // the old port again
  EXPECT_FALSE(form->ConfigModified());
}

// Neither a host nor FormCreate is needed, as the colour kinds are there once the form is shown.
TEST_F(WebApiConfigFormTest, ButtonsAndPanelsTakeTheirColourKinds) {
  auto form = Open(Services());
  form->show();
  // Lets events still queued by show() run before the kinds are read.
  QCoreApplication::processEvents();
  const struct {
    const char* name;
    TStyleKind kind;
  } cases[] = {
      {"btn_save", TButtonStyle::Dialog},   {"btn_close", TButtonStyle::Dialog},
      {"btn_log", TButtonStyle::Dialog},    {"btn_add", TButtonStyle::Edit},
      {"btn_del", TButtonStyle::Edit},      {"btn_startservice", TButtonStyle::Edit},
      {"btn_stopservice", TButtonStyle::Edit}, {"PanelBottom", TStripStyle::Panel},
      {"PanelServerButtons", TStripStyle::Form},
  };
  for (const auto& c : cases) {
    // Found by object name, so renaming a control in the form must be followed in the table above.
    auto* control = form->findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(StyleKindOf(control), c.kind.Value()) << c.name;
  }
}

TEST(WebApiConfigFormScreenshot, ToolInBothLanguages) {
  // One host serves both languages; the shell fixture is made anew for each, because the language
  // is fixed when it is built.
  TRunningHost host;
  for (const std::string language : {"CZ", "EN"}) {
    TShellFixture fixture(language);
    fixture.Seed().PutTranslator(ToolRows(language));
    // ask and pick stay unset here, so this run must not come to a question or a selection.
    TConfigToolServices s;
    s.serviceRunning = [] { return true; };
    s.administrator = [] { return true; };
    s.send = [](const std::string& command, const std::string& data) { return SendIPCRequest(command, data); };
    s.version = "2.0";
    auto form = MakeForm<TWebApiConfigForm>(&fixture.Seed().Tables(), s);
    ASSERT_EQ(form->FormCreate(), TConfigOpenFailure::None);
    form->show();
    QCoreApplication::processEvents();
    ShootAndCheck(form.get(), QString::fromStdString("webapi_config_" + language + ".png"));
  }
}

}  // namespace
