// Small window helpers the program's windows share: finding a field's
// control, the next control, a record of names and values as JSON, and
// the word wrap of long captions, the end of a dossier request.
#include <gtest/gtest.h>

#include <QTimer>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "foundation/thread_progress.h"
#include "foundation/variant.h"
#include "platform/window_messages.h"
#include "fake_window_services.h"
#include "ui/dossier_end.h"
#include "ui/measure_helpers.h"
#include "ui/when_shown.h"
#include "ui/window_helpers.h"

TEST(WindowHelpers, FieldControlsAreFoundByTheirPrefixes) {
  QWidget form;
  for (const char* name : {"edt_nazev", "chck_aktivni", "cmb_druh", "dt_datum", "lbl_nazev"}) {
    auto* child = new QWidget(&form);
    child->setObjectName(QLatin1String(name));
  }
  const struct {
    const char* field;
    const char* found;  // nullptr: none
  } cases[] = {{"nazev", "edt_nazev"}, {"aktivni", "chck_aktivni"}, {"druh", "cmb_druh"},
               {"datum", "dt_datum"},  {"jiny", nullptr}};
  for (const auto& c : cases) {
    QWidget* control = FindFieldControl(&form, QLatin1String(c.field));
    if (!c.found) {
      EXPECT_EQ(control, nullptr) << c.field;
      continue;
    }
    ASSERT_NE(control, nullptr) << c.field;
    EXPECT_EQ(control->objectName(), QLatin1String(c.found));
  }
  EXPECT_EQ(FindFieldControl(nullptr, QStringLiteral("nazev")), nullptr);
}

TEST(WindowHelpers, NextControlFollowsTheFocusChainInsideAWindow) {
  QWidget window;
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  QWidget::setTabOrder(first, second);
  EXPECT_EQ(NextControl(first), second);
  EXPECT_EQ(NextControl(&window), nullptr);  // a window has no next control
  EXPECT_EQ(NextControl(nullptr), nullptr);
}

TEST(WindowHelpers, NameValuesBecomeAJSONObjectInOrder) {
  EXPECT_EQ(NameValuesToJSON({}, {}), "{}");
  // Numbers are written locale-free; a value without a name (or the reverse) is left out.
  EXPECT_EQ(NameValuesToJSON({"n", "x", "ok", "t", "e", "extra"},
                             {TVariant(std::int64_t{42}), TVariant(2.5), TVariant(true), TVariant("Žluť"), TVariant()}),
            R"({"n":42,"x":2.5E0,"ok":true,"t":"Žluť","e":null})");
}

TEST(MeasureHelpers, LongTextsWrapAtBreakCharactersOutsideQuotes) {
  const struct {
    const char* text;
    int maxChars;
    const char* wrapped;
    int lines;
  } cases[] = {
      {"kratky", 10, "kratky", 1},
      {"aaa bbb ccc", 8, "aaa bbb |ccc", 2},
      // A break inside apostrophes does not count.
      {"'aa bb' cc dd", 6, "'aa bb' |cc dd", 2},
      // A word longer than a line stays whole.
      {"abcdefghij kl", 5, "abcdefghij |kl", 2},
      {"abcdefghij", 5, "abcdefghij", 1},
      // Line breaks of the text give way to the wrap.
      {"aaa\nbbb ccc ddd", 8, "aaabbb |ccc ddd", 2},
  };
  for (const auto& c : cases) {
    const TWrappedText w = WrapTextCountLines(QString::fromUtf8(c.text), QStringLiteral("|"), QStringLiteral(" "),
                                              c.maxChars);
    EXPECT_EQ(w.text.toStdString(), c.wrapped) << c.text;
    EXPECT_EQ(w.lines, c.lines) << c.text;
  }
}

TEST(WindowHelpers, WaitingProcessesWhatIsQueued) {
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  WaitProcessingMessages(20);
  EXPECT_TRUE(ran);
  WaitProcessingMessages(0);  // returns at once
}

// An Alt combination nobody uses types nothing into the field that has the
// focus; keys without Alt type as ever.
TEST(WindowHelpers, AnUnusedAltLetterTypesNothing) {
  GuardAltLetters(*qApp);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* name = new QLineEdit(&window);
  layout->addWidget(name);
  window.show();
  name->setFocus();
  QApplication::processEvents();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;  // the field's text afterwards
  } cases[] = {
      {Qt::Key_X, Qt::AltModifier, ""},
      {Qt::Key_O, Qt::AltModifier | Qt::ShiftModifier, ""},
      {Qt::Key_A, Qt::NoModifier, "a"},
      {Qt::Key_O, Qt::AltModifier, "a"},
  };
  for (const auto& c : cases) {
    QTest::keyClick(name, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(name->text(), QString::fromLatin1(c.typed)) << c.key << " " << c.modifiers.toInt();
  }
}

// Only the end of a dossier request counts; its answer leaves the pool then,
// also when the service failed.
TEST(DossierEnd, OnlyTheRequestsEndTakesItsAnswer) {
  TFakeWindowServices services;
  std::vector<std::int32_t> taken;
  services.takeAnswer = [&taken](std::int32_t thread) -> std::optional<std::string> {
    taken.push_back(thread);
    return std::string("{}");
  };
  const struct {
    const char* what;
    unsigned message;
    const char* caption;
    TServiceResult state;
    bool ends;
    bool answered;
  } cases[] = {{"the answer", WM_ASYNC_RESULT, "dossier", TServiceResult::Ok, true, true},
               {"a failure", WM_ASYNC_RESULT, "dossier", TServiceResult::Error, true, false},
               {"a part of a long dossier", WM_ASYNC_RESULT, "dossier", TServiceResult::Partial, false, false},
               {"still waiting", WM_ASYNC_RESULT, "dossier", TServiceResult::Pending, false, false},
               {"another request", WM_ASYNC_RESULT, "classification", TServiceResult::Ok, false, false},
               {"another message", WM_UPLOAD_PROGRESS, "dossier", TServiceResult::Ok, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    taken.clear();
    TThreadProgressInfo info;
    info.Caption = c.caption;
    info.State = static_cast<std::uint8_t>(c.state);
    info.ThreadIndex = 7;
    TWindowMessage message{c.message, 0, 0, ProgressInfoToJson(info)};
    const std::optional<TDossierEnd> end = TakeDossierEnd(message);
    ASSERT_EQ(end.has_value(), c.ends);
    EXPECT_EQ(taken, c.ends ? std::vector<std::int32_t>{7} : std::vector<std::int32_t>{});
    EXPECT_EQ(end && end->Answered(), c.answered);
  }
}

TEST(WindowHelpers, AStepForAHiddenWidgetWaitsForItsShow) {
  QWidget window;
  auto* page = new QWidget(&window);
  std::vector<std::string> ran;
  WhenShown(page, [&] { ran.push_back("old"); });
  WhenShown(page, [&] { ran.push_back("new"); });  // replaces the one that waited
  EXPECT_TRUE(ran.empty());
  window.show();
  ASSERT_EQ(ran, std::vector<std::string>{"new"});
  // Shown once, gone: a later show runs nothing again, a visible widget runs at once.
  page->hide();
  page->show();
  WhenShown(page, [&] { ran.push_back("now"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"new", "now"}));
  // Hidden again, it waits again.
  page->hide();
  WhenShown(page, [&] { ran.push_back("waited"); });
  page->show();
  EXPECT_EQ(ran.back(), "waited");
}

TEST(WindowHelpers, FontUnitsFollowEachWidgetsFont) {
  // The measure is kept per font: each widget, and each font a widget changes
  // to, gets the width of its own font.
  QWidget small, large;
  QFont font = small.font();
  font.setPointSize(8);
  small.setFont(font);
  font.setPointSize(20);
  large.setFont(font);
  for (int round = 0; round < 2; ++round)
    for (QWidget* w : {&small, &large})
      EXPECT_EQ(FontUnits(*w, 3), w->fontMetrics().horizontalAdvance(QStringLiteral("XX")) * 3) << round;
  EXPECT_LT(FontUnits(small, 1), FontUnits(large, 1));
  font.setPointSize(8);
  large.setFont(font);
  EXPECT_EQ(FontUnits(large, 1), FontUnits(small, 1));
}
