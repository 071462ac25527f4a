// "Historie změn" of a list: the service's change-log rows shown in a list of
// their own, with the seed's column definitions, the actions translated and
// the changes readable; no history is said, not swallowed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

#include "foundation/error_presenter.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_loader.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/edit_list_window.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace {

// Opens the history of a producers list in two languages against a service fetcher that returns
// fixed JSON. The call that shows the history does not hand its window to the test, so a
// timer-driven reader is started first; it finds the modal list, copies the title, headers and
// cells into this struct and closes the window. A recording presenter catches messages, which
// separates a history that was shown from one that was reported as missing.
struct TShownHistory {
  QStringList headers;
  std::vector<QStringList> rows;
  QString title;
  bool shown = false;
};

// Answers the list's history window as soon as it shows: reads it, saves its
// picture and closes it. Ends with the call, so no later window meets it.
class THistoryReader {
 public:
  // The reader writes through the reference, so the struct must outlive it. An empty screenshot
  // name means that no picture is taken.
  THistoryReader(TShownHistory& shown, QString screenshot) {
    watch_.setInterval(5);
    QObject::connect(&watch_, &QTimer::timeout, [this, &shown, screenshot] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* list = qobject_cast<TvtEditForm*>(modal);
      // Another modal window, or a list not yet on screen, is left alone; the next tick, 5 ms
      // later, looks again.
      if (!list || !list->isVisible()) return;
      // Stopped before the reading starts, since taking the picture or closing the window may run
      // events, and a further tick would read the same list twice.
      watch_.stop();
      shown.shown = true;
      shown.title = list->windowTitle();
      QAbstractItemModel* model = list->Tree()->model();
      for (int c = 0; c < model->columnCount(); ++c)
        shown.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data(Qt::DisplayRole).toString();
        shown.rows.push_back(cells);
      }
      if (!screenshot.isEmpty()) ShootAndCheck(list, screenshot);
      list->close();
    });
    watch_.start();
  }

 private:
  QTimer watch_;
};

}  // namespace

TEST(ChangeHistory, ShowsTheServicesRowsReadablyInBothLanguages) {
  TRecordingPresenter presenter;
  SetErrorPresenter(&presenter);
  TFakeWindowServices services;
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    presenter.shown.clear();
    TSeedTables seeds(language);
    TAllData& tables = seeds.Tables();
    for (LoadData ld : {ldLocalIni, ldView, ldProducer, ldChangeLog}) tables.AddTable(ld);
    seeds.PutSeedFile(ldTableInfo, "tableinfo.lists.json");
    tables.SetColumnsLoader(LoadColumnsInfo);
    // Fetches the change log's columns through the loader, so the table-info rows and the loader
    // have to be in place by now.
    tables.GetObject(ldChangeLog)->RefreshColumnsInfo();
    TBasicData* producers = tables.GetObject(ldProducer);
    TColumnsInfo cols = {TestColumn("nazev", "Název", 1), TestColumn("kod", "Kód", 1)};
    cols.front().Title = "Výrobci";
    producers->SetColumnsInfo(cols);
    TUser& user = tables.State().User;
    user.Active = true;
    user.UserRights = {TUserRight::uRedit, TUserRight::urCiselnik};
    std::string asked;
    std::string answer;
    // The fetcher holds answer by reference, which lets the rows be filled in after the list is
    // made; asked keeps the latest request alone.
    tables.SetServiceFetcher([&](const std::string& fn, const std::string& payload, const std::string&)
                                 -> std::optional<std::string> {
      asked = fn + " " + payload;
      return answer;
    });
    auto list = TFormPtr<TvtEditForm>(MakeForm<TvtEditForm>(nullptr, producers, nullptr, 0, eoEditStrip));
    ASSERT_TRUE(list->CreateOK());

    // 2024-03-15 10:20:00 UTC, as the service stamps its rows.
    answer = R"([{"id":1,"data":{"ido":"2000001","date":1710498000000,"user":"admin","o":"log_add",)"
             R"("log":"{\"nazev\":\" -> Chemie Brno\"}"}},)"
             R"({"id":2,"data":{"ido":"2000001","date":1710498060000,"user":"jana","o":"log_update",)"
             R"("log":"{\"kod\":\"CB -> CH\"}"}}])";
    TShownHistory shown;
    {
      // Lives just for the block around the call: it must be watching before ShowHistory starts
      // and be gone before the next history is opened.
      THistoryReader reader(shown, QStringLiteral("change_history_%1.png").arg(QString::fromStdString(language)));
      list->ShowHistory();
    }
    ASSERT_TRUE(shown.shown) << "the history shows in a list";
    // Searching backwards from position 0 can match at the very start alone, so this checks how
    // the request begins.
    EXPECT_EQ(asked.rfind(R"(history {"t":"producer",)", 0), 0u) << asked;
    EXPECT_NE(asked.find(R"("row":-1)"), std::string::npos) << "the whole table: " << asked;
    const bool cz = language == "CZ";
    EXPECT_EQ(shown.title, cz ? QStringLiteral("Historie změn") : QStringLiteral("Change history"));
    EXPECT_TRUE(shown.headers.contains(cz ? QStringLiteral("Uživatel") : QStringLiteral("User"))) << shown.headers.join("|").toStdString();
    ASSERT_EQ(shown.rows.size(), 2u);
    const QString all = shown.rows[0].join(QLatin1Char('|')) + QLatin1Char('\n') + shown.rows[1].join(QLatin1Char('|'));
    // The last part shows the translation of a log entry: the field kod appears under its caption
    // Kód, and "CB -> CH" is written with the arrow ⇒.
    for (const char* part : {"2000001", "admin", "jana", "Chemie Brno", "Kód: CB ⇒ CH"})
      EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << part << " in " << all.toStdString();
    EXPECT_TRUE(all.contains(cz ? QStringLiteral("Přidání") : QStringLiteral("Added"))) << all.toStdString();
    EXPECT_TRUE(all.contains(cz ? QStringLiteral("Změna") : QStringLiteral("Changed"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("2024"))) << "the stamp shows as a date: " << all.toStdString();
    EXPECT_TRUE(presenter.shown.empty());

    // No history and a failed fetch are both told.
    for (const std::optional<std::string>& reply : {std::optional<std::string>("[]"), std::optional<std::string>()}) {
      presenter.shown.clear();
      tables.SetServiceFetcher([reply](const std::string&, const std::string&, const std::string&) { return reply; });
      TShownHistory none;
      {
        THistoryReader reader(none, {});
        list->ShowHistory();
        // Lets waiting events run while the reader still watches, so that a list opened with a
        // delay has a chance to be caught.
        QApplication::processEvents();
      }
      EXPECT_FALSE(none.shown);
      // Exactly one message: none would leave the user without a reason, and two would tell the
      // same thing twice.
      EXPECT_EQ(presenter.shown.size(), 1u) << (reply ? "no history" : "no answer");
    }
  }
  // The presenter is a local of this test, so the program must let go of the pointer before it
  // disappears.
  SetErrorPresenter(nullptr);
}
