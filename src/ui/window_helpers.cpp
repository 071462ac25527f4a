/*
 * Gathers small independent helpers for windows: controls and edits, keys, waiting, Qt's
 * translations, test timing and JSON. Two application-wide event filters carry the key handling:
 * one records whether Esc is down, which WaitEscapeReleased polls while it pumps messages, the
 * other swallows stray Alt letters. Both waits run the event loop, so handlers can run inside them
 * and change or delete what the caller holds. The active Qt translator, the last test start and
 * the Esc watcher are process-wide state.
 */
#include "ui/window_helpers.h"

#include <QAbstractSpinBox>
#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <QPointer>
#include <QShortcut>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QWidget>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "store/basic_data.h"
#include "ui/controls/office_controls.h"
#include "ui/standard_button_texts.h"

namespace json = boost::json;

// The first character that is not a letter is the separator. "d.M.yyyy" splits into three parts
// and gives "#9.#9.9999;_"; "yyyyMMdd" has no separator and takes the fixed mask.
QString DateEditMask(const QString& format) {
  QString separator;
  for (QChar c : format)
    if (!c.isLetter()) {
      separator = c;
      break;
    }
  const QStringList parts = separator.isEmpty() ? QStringList() : format.split(separator);
  if (parts.size() != 3) return QStringLiteral("!99.99.9999;1; ");
  QStringList masks;
  // "#" is an optional place, so a one-digit day or month fits. A year part gets four digits even
  // when the format says "yy".
  for (const QString& part : parts) masks.append(part.contains(QLatin1Char('y')) ? QStringLiteral("9999") : QStringLiteral("#9"));
  // "!" and ";1; " are the VCL mask's; Qt takes the middle part with a blank.
  return masks.join(separator) + QStringLiteral(";_");
}

bool StepTabSet(QWidget* control, int delta) {
  auto* tabs = qobject_cast<QTabBar*>(control);
  if (!tabs) return false;
  int lastVisible = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) lastVisible = i;
  int index = tabs->currentIndex() + delta;
  // With three visible tabs, stepping by 1 from tab 2 gives 3 and wraps to 0; stepping by -1 from
  // tab 0 gives -1 and wraps to 2.
  if (index >= 0 && index > lastVisible) index = 0;
  if (index < 0) index = lastVisible;
  tabs->setCurrentIndex(index);
  return true;
}

QWidget* FindFieldControl(QWidget* form, const QString& field) {
  if (!form) return nullptr;
  // Prefixes are tried in this order over the whole form, so an "edt_" control wins over a "cmb_"
  // one for the same field.
  for (const char* prefix : {"edt_", "chck_", "cmb_", "dt_"})
    if (auto* w = form->findChild<QWidget*>(QLatin1String(prefix) + field)) return w;
  return nullptr;
}

QWidget* NextControl(QWidget* control) {
  // A control that is its own window has no neighbours. Otherwise the focus chain is a ring, so
  // the last control is followed by the first.
  if (!control || !control->window() || control->window() == control) return nullptr;
  return control->nextInFocusChain();
}

void WaitProcessingMessages(int ms) {
  QElapsedTimer timer;
  timer.start();
  // With ms at 0 or below, no message is processed at all. A slow handler can make the wait longer
  // than ms.
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Sleeps no longer than what is left: 23 ms into a wait of 25 it sleeps 2, not 10.
    QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, ms - timer.elapsed())));
  }
}

namespace {

class TEscapeWatch;
TEscapeWatch* g_escapeWatch = nullptr;

// Qt cannot ask the keyboard whether a key is down: the watcher follows the
// key's press and release events instead.
class TEscapeWatch : public QObject {
 public:
  using QObject::QObject;
  ~TEscapeWatch() override {
    // The application deletes the watcher as its child; clearing the pointer keeps EscapeHeld from
    // reading a dead object.
    if (g_escapeWatch == this) g_escapeWatch = nullptr;
  }
  bool held = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held down repeats as further events; skipping them keeps held true until the real
        // release.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) held = event->type() == QEvent::KeyPress;
        break;
      }
      // A release while another program has the keyboard never arrives: the
      // wait must not outlive the application's focus.
      case QEvent::ApplicationDeactivate: held = false; break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
};

TTestStart& TestStart() {
  static TTestStart start;
  return start;
}

// Keeps the bare address, which may outlive its object, so it serves for comparison only. The
// clock starts with the first call, so only differences between ticks mean something.
void RememberTestStart(const void* object, bool log, const std::string& what) {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  TestStart() = {object, clock.elapsed()};
  if (log) TTolvaLog::Write(TLogLevel::Debug, "StartTest", "Test start [" + what + "]");
}

}  // namespace

void WatchEscapeKey(QApplication& app) {
  if (g_escapeWatch) return;
  g_escapeWatch = new TEscapeWatch(&app);
  app.installEventFilter(g_escapeWatch);
}

bool EscapeHeld() { return g_escapeWatch && g_escapeWatch->held; }

bool IsStrayAltLetter(const QObject* receiver, const QKeyEvent& key) {
  // AltGr (the Czech and Slovak letters) arrives without the Alt modifier.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  // Alt must be the only modifier apart from Shift and the keypad flag: Alt+Shift+O counts,
  // Ctrl+Alt+O does not. Keys without printable text, such as Alt+Left, pass.
  if (mods != Qt::AltModifier || key.text().isEmpty() || !key.text().at(0).isPrint()) return false;
  if (qobject_cast<const QLineEdit*>(receiver) || qobject_cast<const QTextEdit*>(receiver) ||
      qobject_cast<const QPlainTextEdit*>(receiver) || qobject_cast<const QAbstractSpinBox*>(receiver))
    return true;
  const auto* combo = qobject_cast<const QComboBox*>(receiver);
  return combo && combo->isEditable();
}

namespace {

// A shortcut or mnemonic takes its key before the key press is sent, so what
// arrives here is a combination nobody uses.
class TAltLetterGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true ends the event here, before the field can insert the letter.
    if (event->type() == QEvent::KeyPress && IsStrayAltLetter(watched, *static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void AddSaveKeys(QWidget* window, QAbstractButton* save, QAbstractButton* ok) {
  const auto press = [](QAbstractButton* button) {
    if (button && button->isEnabled() && button->isVisible()) button->click();
  };
  const auto bind = [window, press](const QKeySequence& keys, QAbstractButton* button) {
    auto* shortcut = new QShortcut(keys, window);
    // The button may be deleted before the window; the guarded pointer then turns null and press
    // does nothing.
    QObject::connect(shortcut, &QShortcut::activated, window, [press, target = QPointer<QAbstractButton>(button)] {
      press(target.data());
    });
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), save);
  bind(QKeySequence(Qt::CTRL | Qt::Key_Return), ok);
  // Qt reports the keypad's Enter as a key of its own, so it needs a second shortcut.
  bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), ok);
}

void UseQtTranslations(const std::string& language) {
  static QTranslator* current = nullptr;
  // Installed before Qt's own, so that it only fills their gaps.
  UseStandardButtonTexts();
  const QString locale = language == "CZ" ? QStringLiteral("cs") : language == "SK" ? QStringLiteral("sk") : QString();
  // The old translator goes before the new language is looked at, so a language without a Qt
  // translation, or a failed load, ends up with no translator from here.
  if (current) {
    QCoreApplication::removeTranslator(current);
    delete current;
    current = nullptr;
  }
  if (locale.isEmpty() || !QCoreApplication::instance()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    TTolvaLog::Write(TLogLevel::Warning, "Language", "no Qt translation qtbase_" + locale.toStdString());
    return;
  }
  current = translator.release();
  QCoreApplication::installTranslator(current);
}

void GuardAltLetters(QApplication& app) {
  static TAltLetterGuard* guard = nullptr;
  if (guard) return;
  guard = new TAltLetterGuard(&app);
  app.installEventFilter(guard);
}

void WaitEscapeReleased() {
  while (EscapeHeld()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked again because the release may just have been processed; that saves the last sleep.
    if (EscapeHeld()) QThread::msleep(20);
  }
}

void SquareTabSetButtons(QWidget* control) {
  // Only the office tab set itself: a derived tab set draws its own buttons.
  auto* tabs = qobject_cast<TOfficeTabSet*>(control);
  if (!tabs || tabs->metaObject() != &TOfficeTabSet::staticMetaObject || !tabs->usesScrollButtons()) return;
  // The property is also the mark that the work is done, so repeated calls do not polish the
  // buttons again.
  if (tabs->property("squareButtons").toBool()) return;
  tabs->setProperty("squareButtons", true);
  // The sheet's rule selects on the property, read when a widget is polished.
  for (QWidget* button : tabs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    button->style()->unpolish(button);
    button->style()->polish(button);
  }
}

void StartTest(const QObject* object, bool log) {
  RememberTestStart(object, log, object ? object->metaObject()->className() : "");
}

void StartTest(const TBasicData* table, bool log) {
  RememberTestStart(table, log, table ? "TBasicData " + table->TableName() : std::string());
}

const TTestStart& LastTestStart() { return TestStart(); }

std::string NameValuesToJSON(const std::vector<std::string>& names, const std::vector<TVariant>& values) {
  json::object record;
  // Stops at the shorter list: names a, b with the single value 1 give {"a":1}. A repeated name
  // keeps its first place but takes the later value.
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const TVariant& v = values[i];
    switch (v.valueKind()) {
      case TVariant::Kind::Integer: record[names[i]] = v.asInteger(); break;
      case TVariant::Kind::Float: record[names[i]] = v.asFloat(); break;
      case TVariant::Kind::Boolean: record[names[i]] = v.asBool(); break;
      case TVariant::Kind::Text: record[names[i]] = v.asText(); break;
      // Any other kind of value is written as null, so its name still appears in the record.
      default: record[names[i]] = nullptr; break;
    }
  }
  return json::serialize(record);
}
