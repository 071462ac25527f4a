// Opening files, links and folders with the desktop's programs: when nothing
// opens them the user is told, when the opener works nothing is said.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/open_external.h"
#include "ui_test_support.h"

namespace {

// Puts a stand-in xdg-open that ends with `code` first on PATH while it lives.
class TFakeOpener {
 public:
  explicit TFakeOpener(int code) : oldPath_(qgetenv("PATH")) {
    const std::string script = dir_.filePath(QStringLiteral("xdg-open")).toStdString();
    std::ofstream(script) << "#!/bin/sh\nexit " << code << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
  }
  ~TFakeOpener() { qputenv("PATH", oldPath_); }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

// The texts of the message shown within a few seconds; empty when none showed.
QString MessageAfterOpening(const std::string& target, TOpenKind kind) {
  QString shown;
  bool done = false;
  QTimer watch;  // ends with this call, so no later dialog meets it
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    watch.stop();
    for (QLabel* label : modal->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('|');
    static_cast<TTolvaQueryDialog*>(modal)->Buttons().front()->click();
    done = true;
  });
  watch.start();
  OpenExternal(target, kind);
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 1500) QTest::qWait(20);
  return shown;
}

}  // namespace

TEST(OpenExternal, NothingThatCanOpenItIsToldAndAWorkingOpenerIsQuiet) {
  TSeedTables tables("CZ");
  QTemporaryDir dir;
  const std::string sheet = dir.filePath(QStringLiteral("list.pdf")).toStdString();
  std::ofstream(sheet) << "%PDF-1.4\n";
  const std::string folder = dir.path().toStdString();
  struct Case {
    const char* what;
    int openerCode;  // -1: the opener is found but the target is refused first
    std::string target;
    TOpenKind kind;
    const char* expected;  // part of the message; empty: no message
  };
  const Case cases[] = {
      {"a missing file is refused", -1, folder + "/gone.pdf", TOpenKind::Document, "Soubor nelze"},
      {"the opener fails on a file", 3, sheet, TOpenKind::Document, "Soubor nelze"},
      {"the opener fails on a folder", 4, folder, TOpenKind::Folder, "Složku nelze"},
      {"the opener fails on a link", 3, "https://www.example.com/", TOpenKind::Link, "Odkaz nelze"},
      {"a link that is no web address", -1, "file:///etc/passwd", TOpenKind::Link, "Odkaz nelze"},
      {"the opener works", 0, sheet, TOpenKind::Document, ""},
  };
  for (const Case& c : cases) {
    TFakeOpener opener(c.openerCode < 0 ? 0 : c.openerCode);
    const QString shown = MessageAfterOpening(c.target, c.kind);
    if (*c.expected == 0) {
      EXPECT_TRUE(shown.isEmpty()) << c.what << ": " << shown.toStdString();
      continue;
    }
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.expected))) << c.what << ": " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(c.target))) << c.what << ": the target is named";
  }
}
