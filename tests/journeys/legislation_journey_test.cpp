// Journey through the legislation register: the tile opens the list, two
// laws open in pages of their own (a double click and Return), a link in
// a law is followed and gone back from, the law is saved as PDF and printed,
// and a link to the outside site shows its page through the proxy.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "journey_driver.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "screens/legislation/legislation_form.h"
#include "store/app_state.h"
#include "store/all_data.h"
#include "ui/ui_context.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/metro_tile.h"

namespace {

// Null not just when the register is closed but also while another dialog lies over it, so a
// condition that calls this also waits for such dialogs to go.
TvtLegislativaForm* LawRegister() { return qobject_cast<TvtLegislativaForm*>(ModalWindow()); }
// The save dialog is recognised by its contents: a modal window, other than the register, that has
// an edt_file field.
QWidget* LawExportDialog() {
  QWidget* modal = ModalWindow();
  return modal && !LawRegister() && modal->findChild<TEditBtn*>(QStringLiteral("edt_file")) ? modal : nullptr;
}

// The list row showing the designation; -1 when none.
int LawRowOf(const QString& lid) {
  // Searches column by column for a cell whose whole text equals the designation, so the caller
  // need not know which column holds it. With the register closed or covered, or the grid still
  // without a model, the answer is -1 as well, which lets a step poll this from the start.
  TvtLegislativaForm* form = LawRegister();
  QAbstractItemView* grid = form ? form->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  if (!grid || !grid->model()) return -1;
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    const QStringList cells = ColumnTexts(*grid, column);
    for (int row = 0; row < cells.size(); ++row)
      if (cells[row] == lid) return row;
  }
  return -1;
}

// Gives the law's cell in column 1, in viewport coordinates ready for a mouse click. The scroll
// has to come first, as a row outside the visible part has no clickable place. The register must
// be the top window and the law listed: row -1 makes an invalid index and an empty rectangle.
QRect LawCell(const QString& lid) {
  QAbstractItemView* grid = LawRegister()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
  const QModelIndex index = grid->model()->index(LawRowOf(lid), 1);
  grid->scrollTo(index);
  return grid->visualRect(index);
}

// True once the shown page has finished its document, carries this designation and is visible. The
// designation alone would not do: the record could already be set while the document is still
// loading.
bool LawPageShows(const char* lid) {
  TvtLegislativaForm* form = LawRegister();
  TLegitWebbrowser* page = form ? form->ShownPage() : nullptr;
  return page && page->DocumentShown() && page->Record().designation == lid && page->isVisible();
}

// Where a link of the shown law sits in its view; empty when it is not there.
QRect LawLinkRect(const QString& href) {
  // The script answers through a callback, so the function spins a local event loop until the
  // answer is in. The callback writes to locals by reference, which holds because the function
  // does not return before done is set. The link is found by its href as written in the page, not
  // as resolved, hence values such as "?id=4". It is scrolled into view before it is measured, so
  // the rectangle fits the position at the time of the click.
  TLegitWebbrowser* page = LawRegister()->ShownPage();
  QRect rect;
  bool done = false;
  QEventLoop loop;
  page->View()->page()->runJavaScript(
      QStringLiteral("(function(){var a=document.querySelector('a[href=\"%1\"]');if(!a)return [];"
                     "a.scrollIntoView();var r=a.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
          .arg(href),
      QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        const QVariantList r = v.toList();
        // A missing link answers with an empty array, which leaves rect null and isEmpty() true. A
        // found one sends four numbers: [10, 200, 80, 16] becomes a rectangle 80 wide and 16 high
        // at (10, 200).
        if (r.size() == 4) rect = QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        done = true;
        loop.quit();
      });
  // If the callback has already run, the loop must not start: its quit() came before exec() and
  // would be lost, leaving the loop waiting for good.
  if (!done) loop.exec();
  return rect;
}

// The proxy of the settings, played by a thread: every request gets the
// outside site's page; the request lines are kept.
class TLawSiteProxy {
 public:
  // The port is left at 0 in the zeroed address, so the system picks a free one and getsockname
  // reads it back. Binding to the loopback address keeps the listener unreachable from other
  // machines.
  TLawSiteProxy() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(listener_, 4);
    // The thread starts last, when the socket is already listening. Starting it in the
    // constructor's body also matters because mutex_ and lines_ are declared after thread_: by now
    // they are constructed, and Serve() may use them.
    thread_ = std::thread([this] { Serve(); });
  }
  ~TLawSiteProxy() {
    // The order matters. Shutdown wakes the accept() on which Serve() is blocked, its failure ends
    // the loop, and then join() can return. On Linux, closing the descriptor alone would not wake
    // the thread, and join() would hang.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int Port() const { return port_; }
  // Returns a copy made under the lock, so the test can read it while the thread goes on adding
  // lines.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  // Serves one connection at a time and gives the same answer whatever was asked. The loop ends
  // when accept() fails, which the destructor brings about.
  void Serve() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // A request may arrive in several pieces, so it is gathered until the blank line that ends
      // the headers. A closed or failed connection ends the gathering early.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        // The line is stored before the answer is sent, so once the page is shown its request is
        // already in lines_. The inner block releases the lock before the slow sending.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(request.substr(0, request.find("\r\n")));
      }
      // Each part of the page is there for a later check: the script would change the title, the
      // menu lies outside the text element and must be dropped, and the image has a path without a
      // host that must be completed.
      const std::string page =
          "<html><head><meta charset=\"utf-8\"><title>CLP – úplné znění</title>"
          "<script>document.title='skript';</script></head><body><div class=\"menu\">Nabídka webu</div>"
          "<div><div id=\"text\"><p>Článek 1 Předmět a oblast působnosti</p><img src=\"/img/znak.png\"></div></div>"
          "</body></html>";
      // Content-Length counts bytes, and so does std::string::size(). For this Czech text in UTF-8
      // that is more than the number of characters.
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                 std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
      // If the browser has already hung up, MSG_NOSIGNAL turns the SIGPIPE, which would end the
      // whole test program, into a plain error return.
      send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Guards lines_, the one member that the serving thread changes while the test may be reading
  // it.
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Runs pdftotext with "-" as its output, so the text comes back through the pipe and no file is
// left. If the tool is missing or fails, the text is empty and the caller's contains() checks
// fail.
QString LawPdfText(const QString& pdf) {
  QProcess run;
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

}  // namespace

// The steps form a chain: the condition of a step is what the action of the step before brings
// about. The register stays open throughout, and its pages, printer and tabs carry their state
// from one step to the next.
TEST(Journeys, ReadTwoLawsFollowALinkAndSaveOneAsPdf) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click the legislation tile", [&form] {
          auto* tile = form.findChild<TMetroTile*>(QStringLiteral("mtr_legislativa"));
          ASSERT_NE(tile, nullptr);
          ASSERT_TRUE(tile->isEnabled()) << tile->toolTip().toStdString();
          Click(tile);
        });
        j.Step("the register lists the laws the filters let through", [] { return LawRowOf("350/2011") >= 0; }, [] {
          // A notice (type 4) and an archived decree (area 8) are filtered out by the presets.
          EXPECT_LT(LawRowOf("12/2026"), 0);
          EXPECT_LT(LawRowOf("356/2003"), 0);
          // The counterpart of the two checks above: the list is filtered, not just short of rows.
          EXPECT_GE(LawRowOf("1272/2008"), 0);
          TvtLegislativaForm* form = LawRegister();
          EXPECT_EQ(form->MainTabs()->tabText(0), InLanguage("Seznam předpisů", "List of regulations"));
          SaveJourneyScreen(*form, "legislation_list");
          QAbstractItemView* grid = form->findChild<QAbstractItemView*>(QStringLiteral("vt"));
          const QRect cell = LawCell(QStringLiteral("350/2011"));
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
          QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
        j.Step("the chemical act opens in a page of its own", [] { return LawPageShows("350/2011"); }, [] {
          TvtLegislativaForm* form = LawRegister();
          EXPECT_EQ(form->PageCount(), 1);
          // There are two rows of tabs. In MainTabs() index 0 is the list and index 1 the opened
          // laws; PageTabs() holds one tab for each law.
          EXPECT_EQ(form->MainTabs()->currentIndex(), 1);
          // Back to the list by keys, the next law by Return.
          form->ShownPage()->View()->setFocus();
          // The focus was put into the web view first, so this also proves that the shortcut works
          // while the page has the keyboard.
          Press(Qt::Key_1, Qt::ControlModifier);
        });
        j.Step("the list is back", [] { return LawRegister() && LawRegister()->MainTabs()->currentIndex() == 0; }, [] {
          QAbstractItemView* grid = LawRegister()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, LawCell(QStringLiteral("1272/2008")).center());
          // The click chooses the row and Return opens it. The grid takes the focus explicitly,
          // since the key goes to whichever widget has it.
          grid->setFocus();
          Press(Qt::Key_Return);
        });
        j.Step("the CLP regulation opens beside it", [] { return LawPageShows("1272/2008"); }, [] {
          TvtLegislativaForm* form = LawRegister();
          EXPECT_EQ(form->PageCount(), 2);
          EXPECT_EQ(form->PageTabs()->tabText(0), QStringLiteral("350/2011"));
          // Its content menu holds its parts.
          ASSERT_FALSE(form->ShownPage()->Content().empty());
          // The ASSERT above guards this line: front() on an empty vector is undefined behaviour,
          // and a failed ASSERT leaves the lambda first.
          EXPECT_EQ(form->ShownPage()->Content().front().level, 0);
          SaveJourneyScreen(*form, "legislation_two_laws");
          // Ctrl+Left selects the next page tab (wrapping to the first).
          Press(Qt::Key_Left, Qt::ControlModifier);
        });
        // The second of two pages was shown, index 1, so the next one wraps round to index 0, the
        // act opened first.
        j.Step("the chemical act is shown again", [] { return LawPageShows("350/2011"); });
        // The condition relies on the step before it: LawLinkRect() dereferences the register and
        // its page without a check. Each poll also scrolls the link into view.
        j.Step("its link to REACH is on the page", [] { return !LawLinkRect(QStringLiteral("?id=4")).isEmpty(); }, [] {
          TLegitWebbrowser* page = LawRegister()->ShownPage();
          // The web view takes mouse input in an inner widget, which it names as its focus proxy.
          // A click sent to the view itself would not reach the page, so the view is just the
          // fallback.
          QWidget* target = page->View()->focusProxy() ? page->View()->focusProxy() : page->View();
          const QRect link = LawLinkRect(QStringLiteral("?id=4"));
          QTest::mouseClick(target, Qt::LeftButton, {}, link.center());
        });
        j.Step("the link shows REACH in the same page", [] { return LawPageShows("1907/2006"); }, [] {
          TvtLegislativaForm* form = LawRegister();
          // Still two pages: the link replaced the law inside the first page, whose tab took the
          // new designation, instead of opening a third.
          EXPECT_EQ(form->PageCount(), 2);
          EXPECT_EQ(form->PageTabs()->tabText(0), QStringLiteral("1907/2006"));
          auto* back = form->findChild<QToolButton*>(QStringLiteral("btn_back"));
          ASSERT_TRUE(back->isEnabled());
          Click(back);
        });
        j.Step("back shows the chemical act", [] { return LawPageShows("350/2011"); }, [] {
          TvtLegislativaForm* form = LawRegister();
          // Forward becomes available because REACH is now ahead in the page's history.
          EXPECT_TRUE(form->findChild<QToolButton*>(QStringLiteral("btn_forward"))->isEnabled());
          Click(form->findChild<QToolButton*>(QStringLiteral("btn_exportlaw")));
        });
        // The path is known once the save dialog is open, but a later step needs it too. The
        // lambdas hold copies of the shared pointer, so what one writes the other reads.
        auto pdf = std::make_shared<QString>();
        j.Step("the save dialog offers the law's designation", [] { return LawExportDialog() != nullptr; }, [pdf] {
          QWidget* dialog = LawExportDialog();
          auto* file = dialog->findChild<TEditBtn*>(QStringLiteral("edt_file"));
          auto* path = dialog->findChild<TEditBtn*>(QStringLiteral("edt_path"));
          // A slash cannot stand in a file name, so the designation 350/2011 is offered as
          // 350-2011.
          EXPECT_EQ(file->Edit()->text(), QStringLiteral("350-2011"));
          EXPECT_TRUE(path->Edit()->text().contains(QStringLiteral("legislativa"))) << path->Edit()->text().toStdString();
          *pdf = path->Edit()->text() + (path->Edit()->text().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                 QStringLiteral("350-2011.pdf");
          // A file left by an earlier run would satisfy the next step at once, before this run had
          // written anything.
          QFile::remove(*pdf);
          SaveJourneyScreen(*dialog, "legislation_save");
          // The journey reads the file itself: no viewer is started.
          if (auto* open = dialog->findChild<QCheckBox*>(QStringLiteral("chck_openfile"))) open->setChecked(false);
          // Its default button is Ok.
          QPushButton* ok = nullptr;
          // The button is found by its default flag, not by its text, so the search works in
          // either language.
          for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault()) ok = button;
          ASSERT_NE(ok, nullptr);
          Click(ok);
        });
        // Existence is not enough, as a file appears before its contents are written. The size
        // limit passes over an empty or barely begun file, and the register must be on top again,
        // with the save dialog gone.
        j.Step("the PDF is written", [pdf] { return LawRegister() && QFile::exists(*pdf) && QFile(*pdf).size() > 1000; }, [pdf] {
          const QString text = LawPdfText(*pdf);
          EXPECT_TRUE(text.contains(QStringLiteral("350/2011"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Předmět úpravy"))) << text.toStdString();
          // The program's notice as every page's footer, in the program's language.
          EXPECT_TRUE(text.contains(InLanguage("Vytvořeno programem Tolva", "Created with Tolva"))) << text.toStdString();
          // With the variable unset the string is empty and no copy is kept; the checks above do
          // not depend on it.
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/legislation_") + JourneyLanguage() + QStringLiteral(".pdf"));
        });
        // Printed through the print dialog, to a PDF file.
        auto printed = std::make_shared<QString>();
        j.Do("open the page's context menu", [printed] {
          TvtLegislativaForm* form = LawRegister();
          *printed = QDir::temp().filePath(QStringLiteral("tolva-law-print-%1.pdf").arg(QCoreApplication::applicationPid()));
          QFile::remove(*printed);
          // Set before the print dialog opens, so the job goes to a file and needs no real
          // printer. The process number in the name keeps runs side by side from writing to the
          // same file.
          form->Printer().setOutputFormat(QPrinter::PdfFormat);
          form->Printer().setOutputFileName(*printed);
          // The engine turns the menu key into the view's context-menu request.
          emit form->ShownPage()->View()->customContextMenuRequested(QPoint(40, 40));
        });
        j.Step("the menu offers printing", [] {
          // An open menu is not enough: the condition holds when the print entry is there and
          // enabled, so that the click has something to act on.
          QMenu* menu = OpenMenu();
          if (!menu) return false;
          for (QAction* item : menu->actions())
            if (item->text() == InLanguage("Tisk", "Print") && item->isEnabled()) return true;
          return false;
        }, [] { ClickMenuItem(OpenMenu(), InLanguage("Tisk", "Print")); });
        j.Step("the print dialog asks", [] { return qobject_cast<QPrintDialog*>(ModalWindow()) != nullptr; }, [] {
          auto* dialog = qobject_cast<QPrintDialog*>(ModalWindow());
          SaveJourneyScreen(*dialog, "legislation_print");
          QPushButton* print = nullptr;
          // The Ok button is reached through its standard role in a button box, whatever the
          // dialog calls it.
          for (auto* box : dialog->findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) print = ok;
          ASSERT_NE(print, nullptr);
          Click(print);
        });
        j.Step("the law is printed into the file", [printed] {
          // The engine writes on a thread of its own: the file is done at its end marker.
          QFile file(*printed);
          // A poll can catch the file missing or half written; both give false and the step waits
          // on. trimmed() drops the line break that may follow the end marker.
          return LawRegister() && ModalWindow() == LawRegister() && file.open(QIODevice::ReadOnly) &&
                 file.readAll().trimmed().endsWith("%%EOF");
        }, [printed] {
          // The engine prints the pages as pictures: poppler reads one page of them.
          QProcess info;
          info.start(QStringLiteral("pdfinfo"), {*printed});
          info.waitForFinished(60000);
          const QString text = QString::fromUtf8(info.readAllStandardOutput());
          // The first digit must be 1 to 9: "Pages: 12" passes, "Pages: 0" and an empty output
          // fail.
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]")))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty()) {
            const QString copy = shots + QStringLiteral("/legislation_print_") + JourneyLanguage() + QStringLiteral(".pdf");
            // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first.
            QFile::remove(copy);
            QFile::copy(*printed, copy);
          }
          QFile::remove(*printed);
        });
        // A link to the outside site: the page comes through the settings' proxy, reduced to its law text.
        auto proxy = std::make_shared<TLawSiteProxy>();
        // Names under .example are reserved and belong to no real site, so the page can come from
        // nowhere but the proxy.
        const QString outside = QStringLiteral("http://legislation.example/cs/2008-1272");
        j.Step("the law's link to the outside site is on the page", [outside] {
          return LawRegister() && !LawLinkRect(outside).isEmpty();
        }, [proxy, outside] {
          // A reference into the program's live state, so the change takes effect without the
          // settings page. It must be made before the click that starts the request.
          TProxyInfo& settings = UiTables()->State().Proxy;
          settings.Valid = true;
          settings.ProxyURL = "127.0.0.1";
          settings.Port = std::to_string(proxy->Port());
          TLegitWebbrowser* page = LawRegister()->ShownPage();
          QWidget* target = page->View()->focusProxy() ? page->View()->focusProxy() : page->View();
          QTest::mouseClick(target, Qt::LeftButton, {}, LawLinkRect(outside).center());
        });
        j.Step("the outside page shows in the same page under its title", [] {
          TLegitWebbrowser* page = LawRegister() ? LawRegister()->ShownPage() : nullptr;
          // The outside page has no number of its own, so its title stands as the designation. The
          // text is checked too, to be sure the contents have arrived.
          return page && page->DocumentShown() && page->Record().designation == "CLP – úplné znění" &&
                 page->GetDocumentHtml().find("Článek 1") != std::string::npos;
        }, [proxy, outside] {
          const std::vector<std::string> asked = proxy->Lines();
          // Exactly one request has been made: the page itself, with none for its image.
          ASSERT_EQ(asked.size(), 1u);
          // A request for a plain http page sent through a proxy names the full address in its
          // first line. A direct request would carry the path alone.
          EXPECT_EQ(asked.front(), "GET " + outside.toStdString() + " HTTP/1.1");
          TLegitWebbrowser* page = LawRegister()->ShownPage();
          const std::string html = page->GetDocumentHtml();
          EXPECT_NE(html.find("Článek 1 Předmět"), std::string::npos) << html;
          EXPECT_EQ(html.find("Nabídka webu"), std::string::npos) << html;
          // The image's source was "/img/znak.png"; it now carries the host of the outside site,
          // without which it would be looked up relative to wherever the reduced page is shown.
          EXPECT_NE(html.find("http://legislation.example/img/znak.png"), std::string::npos) << html;
          // The page's own script did not run.
          EXPECT_NE(page->View()->title(), QStringLiteral("skript"));
          EXPECT_EQ(LawRegister()->PageTabs()->tabText(LawRegister()->PageTabs()->currentIndex()),
                    QStringLiteral("CLP – úplné znění"));
          // The proxy settings go back to their defaults before the register closes, so that
          // nothing afterwards is sent to the test's own server.
          UiTables()->State().Proxy = TProxyInfo{};
          Click(LawRegister()->findChild<QWidget*>(QStringLiteral("btn_close")));
        });
        j.WaitUntil("the register is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
