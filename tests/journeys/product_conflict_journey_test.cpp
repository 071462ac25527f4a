// A colleague saves the product the user has open: the editor says so at
// once, asks on Ok, and does what the user chose (load the colleague's
// version, then overwrite it with the user's edits).
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <boost/json.hpp>

#include "client/curl_transport.h"
#include "client/http_thread.h"
#include "client/request_envelope.h"
#include "client/service_endpoint.h"
#include "client/service_exchange.h"
#include "client/service_result.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "screens/products/item_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"

namespace {

namespace json = boost::json;

// Null also while a question lies over the editor. The steps use this: a modal window together
// with no ConflictEditor() means that the question is up.
TItemForm* ConflictEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }

// Takes the first grid that is visible, as the main form may hold others that are hidden.
TFileGrid* ConflictFileGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible()) return grid;
  return nullptr;
}

// Looks for a cell whose whole text matches, in any column. With no visible grid, or a grid still
// without a model, it gives -1, so it can be polled while the file is opening.
int ConflictGridRowWith(TMainForm& form, const QString& text) {
  TFileGrid* grid = ConflictFileGrid(form);
  if (!grid || !grid->Tree()->model()) return -1;
  const QAbstractItemModel* model = grid->Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column)
      if (model->index(row, column).data().toString() == text) return row;
  return -1;
}

// Empty stands both for no editor and for an empty name, so compare it with a text that is not
// empty.
QString ConflictNameText() {
  TItemForm* editor = ConflictEditor();
  auto* edit = editor ? qobject_cast<TEditBtn*>(editor->FieldControl("nazev_prod")) : nullptr;
  return edit ? edit->text() : QString();
}

// Reads panel 2 of the editor's status bar, where the notice about the other user's save appears;
// empty while there is no editor, bar or panel.
QString RemoteStatusText() {
  TItemForm* editor = ConflictEditor();
  auto* bar = editor ? editor->findChild<TFormStatusBar*>(QStringLiteral("StatusBar")) : nullptr;
  return bar && bar->Panel(2) ? bar->Panel(2)->text() : QString();
}

// The other client: its own request through the protocol, as the program sends
// it, storing the product under a new name. The program learns of it only
// through its update pull.
void SaveAsColleague(const std::string& serviceUrl, const TItemForm& editor, const std::string& name) {
  TJSONData* data = editor.Data();
  ASSERT_NE(data, nullptr);
  // The document comes from the program's table, not from the editor's fields, so the text the
  // user has typed but not saved is not in it. The columns follow the order asked for: 0 is the
  // data, 1 the language.
  auto stored = data->Table->SelectByID({"data", "lang"}, 0, editor.RecordID());
  ASSERT_TRUE(stored && stored->HasData());
  json::object document = json::parse(stored->GetU(1, 0)).as_object();
  // The name alone is replaced; the rest of the document goes back as it was stored.
  document["nazev_prod"] = name;
  const json::object row{{"t", data->Table->ServiceName()}, {"s", data->Schema},   {"id", editor.RecordID()},
                         {"state", 1},                       {"data", json::array{document}},
                         {"lang", std::string(stored->GetU(1, 1))}, {"indexchar", ""}, {"indexint", 0}};
  TServiceExchange x;
  x.serviceUrl = serviceUrl;
  x.endpoint = static_cast<int>(TServiceEndpoint::Db);
  x.functionName = "updatedata";
  // Takes its choice from the address, so serviceUrl must be set before this call.
  ConfigureEncodingForUrl(x);
  TEnvelopeFields f;
  f.function = "updatedata";
  f.user = kAdminUser;
  f.lic = "demo";
  f.lang = "CZ";
  x.requestText = InsertPayload(BuildRequestEnvelope(f), json::serialize(row));
  // The same licence and user go into the envelope, the claims and the token pairs; change them
  // together.
  x.tokenClaims = THTTPThread::ClaimsOf("demo");
  x.tokenPairs = {{"lic", "demo"}, {"user", kAdminUser}};
  // Runs on the calling thread, so the outcome can be read from x on the next line. The program's
  // own request queue takes no part, and the open editor learns nothing from this call.
  RunExchange(x, CurlTransportFactory());
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError << x.result;
}

// End puts the cursor behind the existing text and drops any selection, so the typing adds to the
// name instead of replacing it: "Aceton technický" becomes "Aceton technický moje".
void AppendToName(const QString& text) {
  auto* edit = qobject_cast<TEditBtn*>(ConflictEditor()->FieldControl("nazev_prod"));
  ASSERT_NE(edit, nullptr);
  edit->Edit()->setFocus();
  Press(Qt::Key_End);
  Type(text);
}

// Finds a visible button of the top window by its text without the "&" that marks the shortcut
// letter. The mark is removed from a copy, so the button keeps its label. A modal window must be
// open.
void ClickButtonReading(const QString& text) {
  QAbstractButton* target = nullptr;
  for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
    if (button->isVisible() && button->text().remove('&') == text) target = button;
  ASSERT_NE(target, nullptr) << text.toStdString();
  Click(target);
}

}  // namespace

TEST(Journeys, AColleaguesSaveOfTheOpenProductIsShownAndChosenAbout) {
  TJourneyProgram program;
  // Fetched before Run() and captured by value, so the journey can address the service without
  // holding the program object.
  const std::string url = program.ServiceUrl();
  program.Run(
      [url](TJourney& j, TMainForm& form) {
        const QString name = QStringLiteral("Aceton technický");
        const QString theirs = name + QStringLiteral(" (kolega)");
        // Built on the colleague's name, because the user's second edit starts from the loaded
        // version: "Aceton technický (kolega) moje".
        const QString mine = theirs + QStringLiteral(" moje");
        InJourneyLanguage(j, form);
        j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
        j.Step("it offers the store file", [] { return OpenMenu() != nullptr; },
               [] { ClickMenuItem(OpenMenu(), QStringLiteral("Sklad chemikálií")); });
        j.Step("the grid lists the product", [&form, name] { return ConflictGridRowWith(form, name) >= 0; },
               [&form, name] {
                 TGridView* tree = ConflictFileGrid(form)->Tree();
                 const QPoint at = tree->visualRect(tree->model()->index(ConflictGridRowWith(form, name), 1)).center();
                 QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                 QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
               });
        j.WaitUntil("the editor is loaded", [] { return ConflictEditor() && ConflictEditor()->DeferredDone(); });
        j.Do("type into the name", [] { AppendToName(QStringLiteral(" moje")); });
        // The save falls between the user's typing and Ok, so the editor holds unsaved edits on
        // top of an outdated record, the state that makes a conflict.
        j.Do("a colleague saves the product", [url, theirs] { SaveAsColleague(url, *ConflictEditor(), theirs.toStdString()); });
        // The notice must come by itself, before Ok is pressed. It takes the program's next update
        // pull, hence a wait and not an immediate check.
        j.WaitUntil("the editor says a colleague saved it", [] {
          return ConflictEditor() && ConflictEditor()->RemoteChange() &&
                 RemoteStatusText() == InLanguage("Záznam mezitím uložil jiný uživatel.",
                                                  "Another user has saved this record meanwhile.");
        });
        j.Do("screenshot; press Ok", [] {
          SaveJourneyScreen(*ConflictEditor(), "product_remote_change");
          Click(ConflictEditor()->OkButton());
        });
        // The question is recognised as a modal window that is not the editor, which stays open
        // beneath it.
        j.Step("it asks what to do", [] { return ModalWindow() && !ConflictEditor(); }, [] {
          SaveJourneyScreen(*ModalWindow(), "product_remote_conflict");
          ClickButtonReading(InLanguage("Načíst verzi kolegy", "Load the colleague's version"));
        });
        // Loading must undo the whole conflict: the name is the colleague's without the typed "
        // moje", the notice is withdrawn and the editor counts as unmodified.
        j.WaitUntil("the editor shows the colleague's version", [theirs] {
          return ConflictEditor() && ConflictEditor()->DeferredDone() && ConflictNameText() == theirs &&
                 !ConflictEditor()->RemoteChange() && !ConflictEditor()->Modified();
        });
        // Again, and this time the user's edits win.
        j.Do("type into the name", [] { AppendToName(QStringLiteral(" moje")); });
        // The added " 2" makes this save differ from the version just loaded, so that a new
        // conflict arises and the final name tells whose save won.
        j.Do("the colleague saves once more",
             [url, theirs] { SaveAsColleague(url, *ConflictEditor(), (theirs + QStringLiteral(" 2")).toStdString()); });
        j.WaitUntil("the editor says so", [] { return ConflictEditor() && ConflictEditor()->RemoteChange(); });
        j.Do("press Ok", [] { Click(ConflictEditor()->OkButton()); });
        j.Step("it asks again", [] { return ModalWindow() && !ConflictEditor(); },
               [] { ClickButtonReading(InLanguage("Přepsat mými úpravami", "Overwrite with my edits")); });
        // The editor has closed and the grid shows the name ending in " moje", not the colleague's
        // ending in " 2": the user's version replaced the later save.
        j.WaitUntil("the grid shows the user's name", [&form, mine] {
          return ConflictEditor() == nullptr && ConflictGridRowWith(form, mine) >= 0;
        });
      },
      kAdminUser, kAdminPassword);
}
