// Journey through the help: F1 on the main window opens the help at the main
// window's chapter, a search highlights a word and Enter/F3 walk its hits
// round to the first again, the chapter menu opens a chapter and jumps to
// one of its sections, and the help comes as PDF.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>
#include <vector>

#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "shell/help/help_form.h"
#include "shell/help/help_opener.h"
#include "shell/main_form.h"
#include <QApplication>

namespace {

// A form that exists but is hidden counts as no help, so steps can wait on this for both opening
// and closing. Steps that use the result unchecked rely on an earlier step having waited for the
// window.
THelpForm* ShownHelp() {
  THelpForm* form = ProgramHelpForm();
  return form && form->isVisible() ? form : nullptr;
}

// Makes the asynchronous script call synchronous by running a local event loop until the callback
// delivers the value. Called from a step's action, this loop can already poll the journey's next
// step, because TJourney schedules that poll before it runs the action.
QVariant HelpPageAnswer(QWebEngineView* view, const QString& script) {
  QVariant answer;
  bool done = false;
  QEventLoop loop;
  // ApplicationWorld shares the DOM with the page but not its JavaScript variables, so scripts
  // given here can read elements and the location, not the page's own functions.
  view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    answer = v;
    done = true;
    loop.quit();
  });
  // If the callback has already run, its quit() came before exec() and had no effect; entering the
  // loop then would wait for good.
  if (!done) loop.exec();
  return answer;
}

// Where an element of the menu sits in its view; empty when it is not there.
QRect HelpMenuRect(const QString& selectorScript) {
  // A missing element answers with an empty list and so a null QRect. An element that is not
  // rendered measures 0 by 0, so isEmpty() holds for both cases and a waiting step can treat them
  // alike.
  const QVariantList r =
      HelpPageAnswer(ShownHelp()->MenuBrowser(),
                     QStringLiteral("(function(){var e=%1;if(!e)return [];var r=e.getBoundingClientRect();"
                                    "return [r.left,r.top,r.width,r.height];})()")
                         .arg(selectorScript))
          .toList();
  return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

void ClickInHelpMenu(const QRect& rect) {
  QWebEngineView* view = ShownHelp()->MenuBrowser();
  // A web engine view takes its mouse input through an inner widget, its focus proxy; a click sent
  // to the view itself would not reach the page.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, rect.center());
}

QString HelpContentHash() {
  return HelpPageAnswer(ShownHelp()->ContentBrowser(), QStringLiteral("location.hash")).toString();
}

// The content page printed (a web view grabbed offscreen is white).
void SaveHelpPagePdf(const char* name) {
  const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
  if (shots.isEmpty()) return;
  // The spy must listen before printing starts, as the signal arrives asynchronously. Its wait
  // runs an event loop for up to 30 seconds, in which the next step may be polled.
  QSignalSpy printed(ShownHelp()->ContentBrowser()->page(), &QWebEnginePage::pdfPrintingFinished);
  ShownHelp()->ContentBrowser()->page()->printToPdf(shots + QStringLiteral("/%1_%2.pdf").arg(QLatin1String(name), JourneyLanguage()));
  printed.wait(30000);
}

// The final "-" sends the text to standard output. Without pdftotext on PATH the result is empty,
// so the caller's check for a heading fails.
QString HelpPdfText(const QString& pdf) {
  QProcess run;
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// A desktop opener that writes down what it was asked to open, first on PATH while it lives.
class THelpRecordingOpener {
 public:
  THelpRecordingOpener() : oldPath_(qgetenv("PATH")) {
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(Log()).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // The directory goes in front so that its xdg-open is found first; the rest of PATH stays, so
    // other tools are still found.
    qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
  }
  ~THelpRecordingOpener() { qputenv("PATH", oldPath_); }
  QString Log() const { return dir_.filePath(QStringLiteral("opened.txt")); }
  QStringList Opened() const {
    QFile log(Log());
    if (!log.open(QIODevice::ReadOnly)) return {};
    // Each call of the script appends one line. The text "a.pdf\n" splits into "a.pdf" and an
    // empty piece, which is dropped, leaving one entry.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

}  // namespace

TEST(Journeys, OpenTheHelpAtTheWindowsTopicSearchItAndPickAChapter) {
  TJourneyProgram program;
  auto opener = std::make_shared<THelpRecordingOpener>();
  program.Run(
      [opener](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // The language menu has gone: keys reach the window again.
        j.Step("press F1 on the main window", [] { return OpenMenu() == nullptr; }, [&form] {
          // Offscreen, the window may hold no focus after the language menu: the key goes to the window.
          QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
          QTest::keyClick(target, Qt::Key_F1);
        });
        j.Step("the help shows the main window's chapter",
               [] { return ShownHelp() && ShownHelp()->HelpReady() && ShownHelp()->ContentTarget() == QLatin1String("#_Toc1"); },
               [] {
                 THelpForm* help = ShownHelp();
                 EXPECT_EQ(help->windowTitle(), InLanguage("Nápověda", "Help"));
                 // The mnemonic mark is removed before comparing. The caption is expected to be
                 // the same in each language, unlike the window title.
                 EXPECT_EQ(help->findChild<QAbstractButton*>(QStringLiteral("btn_export"))->text().remove(QLatin1Char('&')),
                           QStringLiteral("Export PDF"));
                 EXPECT_TRUE(help->HelpButton() == nullptr || help->HelpButton()->isHidden());
                 EXPECT_EQ(HelpContentHash(), QStringLiteral("#_Toc1"));
                 // The printed contents are gone from the page; the menu holds them.
                 EXPECT_EQ(HelpPageAnswer(help->ContentBrowser(),
                                          QStringLiteral("document.querySelectorAll('p[class^=MsoToc]').length"))
                               .toInt(),
                           0);
                 SaveJourneyScreen(*help, "help_viewer");
                 SaveHelpPagePdf("help_page");
                 // Type sends its keys to whatever has the focus, so the search field must be
                 // clicked first.
                 Click(help->findChild<QLineEdit*>(QStringLiteral("edt_search")));
                 Type(InLanguage("soubor", "file"));
               });
        // Step only queues its callables, so values passed between steps live in shared pointers
        // captured by copy; a plain local would be gone when the steps run.
        auto hits = std::make_shared<int>(0);
        j.Step("the first hit is highlighted",
               [] { return ShownHelp()->MatchCount() >= 0 && ShownHelp()->LastSearch() == InLanguage("soubor", "file"); },
               [hits] {
                 THelpForm* help = ShownHelp();
                 *hits = help->MatchCount();
                 // With at least three hits, the second, the last and the wrap to the first are
                 // distinct positions. A failed assertion leaves the action before Return is
                 // pressed.
                 ASSERT_GE(*hits, 3);
                 EXPECT_EQ(help->MatchIndex(), 1);
                 // The number of marked spans follows the hits visited, not those found: one here
                 // and two after Enter, although the count is at least three.
                 EXPECT_EQ(HelpPageAnswer(help->ContentBrowser(),
                                          QStringLiteral("document.querySelectorAll('span.tolva-hit').length"))
                               .toInt(),
                           1);
                 Press(Qt::Key_Return);
               });
        j.Step("Enter moves to the second hit", [] { return ShownHelp()->MatchIndex() == 2 && ShownHelp()->MatchCount() > 0; },
               [hits] {
                 THelpForm* help = ShownHelp();
                 EXPECT_EQ(HelpPageAnswer(help->ContentBrowser(),
                                          QStringLiteral("document.querySelectorAll('span.tolva-hit').length"))
                               .toInt(),
                           2);
                 SaveHelpPagePdf("help_search");
               });
        // F3 walks on to the last hit and past it back to the first, one answer at a time.
        auto seen = std::make_shared<std::vector<int>>();
        // This condition also acts: each poll with an answer records the index and presses F3,
        // then returns false to be polled again. With 4 hits it records 2, 3, 4 and 1, and stops
        // at the fourth record without a further key.
        j.Step("F3 walks the hits round to the first",
               [hits, seen] {
                 THelpForm* help = ShownHelp();
                 if (help->MatchCount() < 0) return false;
                 seen->push_back(help->MatchIndex());
                 if (static_cast<int>(seen->size()) >= *hits) return true;
                 QTest::keyClick(help->findChild<QLineEdit*>(QStringLiteral("edt_search")), Qt::Key_F3);
                 return false;
               },
               [hits, seen] {
                 std::vector<int> expected;
                 for (int hit = 2; hit <= *hits; ++hit) expected.push_back(hit);
                 expected.push_back(1);
                 EXPECT_EQ(*seen, expected);
               });
        j.Step("the menu offers the data-file grid chapter",
               [] { return !HelpMenuRect(QStringLiteral("document.querySelectorAll('.dropdown-btn')[1]")).isEmpty(); },
               [] {
                 ClickInHelpMenu(HelpMenuRect(QStringLiteral("document.querySelectorAll('.dropdown-btn')[1]")));
               });
        j.Step("the chapter opens its sections",
               [] {
                 // getElementById takes the id literally, so the # belongs to the id and is not a
                 // selector. The rectangle stays empty until the section is laid out.
                 const QRect section = HelpMenuRect(QStringLiteral("document.getElementById('#_Toc21')"));
                 return !section.isEmpty() && section.height() > 0;
               },
               [] { ClickInHelpMenu(HelpMenuRect(QStringLiteral("document.getElementById('#_Toc21')"))); });
        j.Step("the section is shown and marked in the menu",
               [] {
                 // The form's target, the menu's mark and the page's own location must agree. The
                 // script runs last, only once the two cheaper checks hold.
                 return ShownHelp()->ContentTarget() == QLatin1String("#_Toc21") &&
                        ShownHelp()->ActiveMenuLink() == QLatin1String("#_Toc21") && HelpContentHash() == QLatin1String("#_Toc21");
               },
               [] {
                 SaveHelpPagePdf("help_chapter");
                 Click(ShownHelp()->findChild<QWidget*>(QStringLiteral("btn_export")));
               });
        j.Step("the help's PDF is opened", [opener] { return !opener->Opened().isEmpty(); }, [opener] {
          const QString pdf = opener->Opened().front();
          EXPECT_TRUE(pdf.endsWith(QStringLiteral("help_") + JourneyLanguage() + QStringLiteral(".pdf"))) << pdf.toStdString();
          EXPECT_TRUE(HelpPdfText(pdf).contains(InLanguage("Tabulka datového souboru", "Data-file grid")));
          ShownHelp()->findChild<QLineEdit*>(QStringLiteral("edt_search"))->setFocus();
          Press(Qt::Key_Escape);
        });
        // The program's end frees the help window; its page may still owe the answer to a script then.
        auto closed = std::make_shared<bool>(false);
        // After Esc the help is closed through the program and opened again with F1, so that a new
        // page load is under way for the last check.
        j.Step("Esc closes the help", [] { return ShownHelp() == nullptr; }, [&form, closed] {
          CloseProgramHelp();
          QTest::keyClick(&form, Qt::Key_F1);
          THelpForm* help = ProgramHelpForm();
          ASSERT_NE(help, nullptr);
          // The queued connection runs the closing from the event loop, not inside the view's own
          // signal, so the view is not destroyed while it is still emitting.
          QObject::connect(help->ContentBrowser(), &QWebEngineView::loadFinished, &form, [closed] {
            CloseProgramHelp();
            *closed = true;
          }, Qt::QueuedConnection);
        });
        j.WaitUntil("the help freed while its page still answers", [closed] { return *closed && !ProgramHelpForm(); });
      },
      kAdminUser, kAdminPassword);
}
