// Printing a list: the print dialog comes first, titled in the program's
// language, and cancelling it prints nothing and says nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include "shell/print_dialog.h"
#include "ui_test_support.h"
#include "workbook/workbook.h"

TEST(PrintDialog, ComesFirstTranslatedAndCancelPrintsNothing) {
  struct Case {
    const char* language;
    const char* title;
  };
  for (const Case& c : {Case{"CZ", "Tisk"}, Case{"EN", "Print"}}) {
    TSeedTables tables(c.language);
    workbook::Workbook book;
    book.addSheet("List");
    QString shownTitle;
    bool wasPrintDialog = false;
    QTimer watch;  // ends with the case, so no later dialog meets it
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      watch.stop();
      wasPrintDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
      shownTitle = modal->windowTitle();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    watch.start();
    EXPECT_FALSE(PrintThroughDialog(book, "Látky", c.language, nullptr)) << c.language;
    EXPECT_TRUE(wasPrintDialog) << c.language;
    EXPECT_EQ(shownTitle.toStdString(), c.title);
  }
}
