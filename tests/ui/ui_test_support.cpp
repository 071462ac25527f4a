/*
 * Gives the window tests their application object, their data and their checks. A global test
 * environment creates the QApplication before the first test and destroys it after the last. Seed
 * files are read as JSON, filtered by language and merged into the tables of a TSeedTables, which
 * windows use through SetUiTables while it lives. The checks walk the children of a shown window
 * and return faults as text lines, empty when nothing was found; ShootAndCheck turns the layout
 * faults into test failures. Windows have to be shown and laid out first, because the checks skip
 * what is not visible.
 */
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "store/basic_data.h"
#include "support/offscreen_screen.h"
#include "ui/controls/labeled_field.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// One application object for the whole test program.
class UiEnvironment : public testing::Environment {
 public:
  // The order matters: the preparation and the screen size have to be in place before QApplication
  // is constructed, and SetupUiApplication needs the finished object.
  void SetUp() override {
    PrepareUiApplication();
    testing_support::UseDesktopSizedOffscreenScreen();
    // Static because QApplication keeps references to argc and argv for as long as it lives, which
    // is longer than this call.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    SetupUiApplication(*app_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registered while globals are initialised, so it is known before the tests are run. The test
// framework takes ownership and deletes the object; the pointer is kept only to have something to
// initialise.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

// For "CZ" it keeps the rows marked "CZ" or "A" and those without a lang field, and drops "EN" and
// "SK". The id and the data are copied, the language is not.
json::array SeedRows(const std::string& file, const std::string& language) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/tolva/" + file);
  std::stringstream text;
  text << in.rdbuf();
  json::array rows;
  // A file that cannot be opened also ends here and counts as having no rows; parsing the empty
  // text would throw.
  if (text.str().empty()) return rows;
  const json::value parsed = json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const auto& o = row.as_object();
    const auto* lang = o.if_contains("lang");
    if (lang && lang->as_string() != language && lang->as_string() != "A") continue;
    rows.push_back(json::object{{"id", o.at("id")}, {"data", o.at("data")}});
  }
  return rows;
}

// MergeRows wants a stamp and a list of actions to work with; both are dropped here, as the
// callers need only the rows in the table.
void Put(TBasicData* table, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, TMergeMode::Insert);
}

}  // namespace

// Joins the rows of the translator files into one array. Files are appended in a fixed order and
// names are not compared, so a name found in two files appears twice, with the later file's row
// last.
std::string SeedTranslatorRows(const std::string& language) {
  json::array translator = SeedRows("translator.json", language);
  for (const char* file : {"translator.ui.json", "translator.shell.json", "translator.listwindow.json",
                           "translator.lists.json", "translator.exports.json",
                           "translator.substances.json", "translator.fixedreports.json",
                           "translator.filegridcommands.json"})
    for (auto& row : SeedRows(file, language)) translator.push_back(row);
  for (const char* file : {"translator.wizard.json"})
    for (auto& row : SeedRows(file, language)) translator.push_back(row);
  for (auto& row : SeedRows("translator.dataexchange.json", language)) translator.push_back(row);
  for (auto& row : SeedRows("translator.setup.json", language)) translator.push_back(row);
  for (auto& row : SeedRows("translator.userreports.json", language)) translator.push_back(row);
  for (auto& row : SeedRows("translator.registers.json", language)) translator.push_back(row);
  for (auto& row : SeedRows("translator.legislation.json", language)) translator.push_back(row);
  return json::serialize(translator);
}

// The language is set before the store is built on the state. The tables are filled first and
// handed to the windows last, so no window meets them half filled. Extra rows are merged after the
// seed rows.
TSeedTables::TSeedTables(const std::string& language, const std::string& extra) {
  state_.SetLanguage(language);
  tables_ = std::make_unique<TAllData>(state_);
  tables_->StoreOpened = true;
  tables_->AddTable(ldTranslator);
  tables_->AddTable(ldInfo);
  Put(Translator(), SeedTranslatorRows(language));
  json::array info = SeedRows("info.json", language);
  for (const char* file : {"info.themes.json", "info.links.json"})
    for (auto& row : SeedRows(file, language)) info.push_back(row);
  Put(tables_->GetObject(ldInfo), json::serialize(info));
  if (!extra.empty()) PutTranslator(extra);
  SetUiTables(tables_.get());
}

// Runs before the members are destroyed, so the windows lose the pointer while the tables still
// exist. It sets null and not the previous tables, so the lifetimes of two such objects should not
// overlap.
TSeedTables::~TSeedTables() { SetUiTables(nullptr); }

TBasicData* TSeedTables::Translator() const { return tables_->GetObject(ldTranslator); }
void TSeedTables::PutTranslator(const std::string& rows) { Put(Translator(), rows); }
void TSeedTables::PutInfo(const std::string& rows) { Put(tables_->GetObject(ldInfo), rows); }

// Uses the language given to the constructor. A missing file adds no rows, but the table is there
// afterwards.
void TSeedTables::PutSeedFile(LoadData table, const std::string& file) {
  if (!tables_->GetObject(table)) tables_->AddTable(table);
  Put(tables_->GetObject(table), json::serialize(SeedRows(file, state_.GetLanguage())));
}

// Has to be called before the dialog is opened: a modal exec blocks the caller, and the timer then
// fires inside the dialog's own event loop. The action runs once, on the first visible modal
// widget the timer finds.
void WhenModalShows(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Stopped before the action, which may run an event loop of its own and would otherwise be
    // started again by the next tick. deleteLater is used because the timer is still emitting its
    // signal.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

void PressKey(QWidget* dialog, int key) {
  // A dialog in which nothing has the focus gets the key itself.
  QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
  QTest::keyClick(target, static_cast<Qt::Key>(key));
}

std::string ScreenshotFolder() {
  // The macro is joined with the text by the compiler, so it has to be a string literal. mkpath
  // also succeeds when the folder exists.
  const QString folder = QStringLiteral(TOLVA_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  return folder.toStdString();
}

TColumnInfo TestColumn(const char* field, const char* caption, std::uint8_t typeCode, bool visible) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = caption;
  c.TypeCode = typeCode;
  c.Visible = visible;
  c.Width = 150;
  return c;
}

// --- checks over a built window

namespace {

// Removes the ampersands that mark shortcut letters: "&File" becomes "File". Of a doubled one the
// first is kept and the second removed, so "A && B" becomes "A & B", as on the screen.
QString Shown(QString text) {
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

std::string Describe(const QObject* o) {
  return std::string(o->metaObject()->className()) + " \"" + o->objectName().toStdString() + "\"";
}

// The widest line of a text as the widget's font draws it.
int TextWidth(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

bool IsInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QCheckBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// An input inside another input (a combo's edit) is part of it.
bool InsideInput(const QWidget* w) {
  // Climbs through all the ancestors and not just the parent, since an edit may sit several levels
  // deep in its input.
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (IsInput(p)) return true;
  return false;
}

// Returns the fault of a text that is wider than its room, or nothing. The check box has to be
// tried before the general button, because it is a button too but needs room for its indicator.
std::optional<std::string> ElidedText(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // Wrapped and rich texts are left out: the width of their plain lines does not tell whether
    // they fit.
    if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) return std::nullopt;
    // The margin counts on both sides, the indent once. A negative indent means that Qt chooses it
    // and counts as 0: a width of 100 with margin 2 and indent -1 leaves 96.
    const int room = label->contentsRect().width() - 2 * std::max(0, label->margin()) - std::max(0, label->indent());
    const int need = TextWidth(label, Shown(label->text()));
    if (need > room) return Describe(w) + " text \"" + label->text().toStdString() + "\" needs " + std::to_string(need) +
                            " px, has " + std::to_string(room);
    return std::nullopt;
  }
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    if (box->text().isEmpty()) return std::nullopt;
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    // A text of 80 px beside an indicator of 13 and a spacing of 6 needs 99 px.
    const int need = TextWidth(box, Shown(box->text())) + indicator;
    if (need > box->width()) return Describe(w) + " text \"" + box->text().toStdString() + "\" needs " +
                                    std::to_string(need) + " px, has " + std::to_string(box->width());
    return std::nullopt;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // The buttons inside an edit show only their picture.
    if (button->text().isEmpty() || qobject_cast<QLineEdit*>(button->parentWidget())) return std::nullopt;
    // A button of two text lines or more (a ribbon button) breaks its text at words.
    const bool tall = button->height() >= 2 * button->fontMetrics().height() + 4;
    QString text = Shown(button->text());
    // Breaking at each space makes the longest word decide the width. With a font 16 px high this
    // applies from a button height of 36.
    if (tall) text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // Only in a one-line button does the icon take width from the text, with a gap of 4 px.
    const int icon = button->icon().isNull() || tall ? 0 : button->iconSize().width() + 4;
    const int need = TextWidth(button, text) + icon;
    if (need > button->contentsRect().width() - 4)
      return Describe(w) + " text \"" + button->text().toStdString() + "\" needs " + std::to_string(need) +
             " px, has " + std::to_string(button->contentsRect().width() - 4);
  }
  return std::nullopt;
}

// A widget the user sees: shown up to the window and not clipped away entirely.
bool Seen(QWidget* w, QWidget* window) {
  // isVisibleTo ignores whether the window itself is shown, but visibleRegion is empty for a
  // hidden window, so nothing counts as seen until it is shown. A widget scrolled wholly out of
  // its area is not seen either.
  return w->isVisibleTo(window) && !w->visibleRegion().isEmpty() && w->width() > 0 && w->height() > 0;
}

// One such letter is enough. Czech words written without accents pass here and are left to the
// comparison with the seed texts.
bool HasCzechLetters(const QString& text) {
  static const QString kLetters = QStringLiteral("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ");
  for (QChar c : text)
    if (kLetters.contains(c)) return true;
  return false;
}

// Texts of rows whose other-language row says something else: what stays
// in a window when its row was not applied.
std::set<QString> OwnTexts(const std::string& language, const std::string& other) {
  // Maps names to trimmed texts. Rows without a text are skipped, and a later row of the same name
  // replaces the earlier one.
  auto texts = [](const std::string& lang) {
    std::map<std::string, QString> out;
    const json::value rows = json::parse(SeedTranslatorRows(lang));
    for (const auto& row : rows.as_array()) {
      const auto& data = row.as_object().at("data").as_object();
      const auto* n = data.if_contains("n");
      const auto* t = data.if_contains("t");
      if (n && t && n->is_string() && t->is_string() && !t->as_string().empty())
        out[std::string(n->as_string())] = QString::fromUtf8(t->as_string().c_str()).trimmed();
    }
    return out;
  };
  const auto mine = texts(language);
  const auto theirs = texts(other);
  // A text that the other language uses under any name proves nothing. If "Export" is the Czech
  // text of one name and the English text of another, it is left out.
  std::set<QString> theirValues;
  for (const auto& [key, value] : theirs) theirValues.insert(value);
  std::set<QString> own;
  // A name has to have rows in both languages; without a counterpart, the text cannot be called
  // untranslated.
  for (const auto& [key, value] : mine)
    if (auto it = theirs.find(key); it != theirs.end() && it->second != value && !theirValues.count(value))
      own.insert(value);
  return own;
}

QString AccessibleName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// The caption a user reads on a control; nullopt for controls without one.
std::optional<QString> CaptionOf(QWidget* w) {
  // Line breaks become spaces, so a caption set in two lines reads as one. An empty caption is
  // still returned as a caption, which lets the caller report it; nullopt means the control has
  // none to check.
  if (auto* field = qobject_cast<TLabeledField*>(w)) return field->LabelText().replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return Shown(button->text()).trimmed();
  return std::nullopt;
}

}  // namespace

std::vector<std::string> LayoutFaults(QWidget* window) {
  std::vector<std::string> faults;
  std::vector<QWidget*> inputs;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!Seen(w, window)) continue;
    if (auto fault = ElidedText(w)) faults.push_back(*fault);
    // The edit inside a combo box lies over the box by design and would be reported as an overlap.
    if (IsInput(w) && !InsideInput(w)) inputs.push_back(w);
  }
  // Starting b after a compares each pair once and never an input with itself.
  for (std::size_t a = 0; a < inputs.size(); ++a)
    for (std::size_t b = a + 1; b < inputs.size(); ++b) {
      // Positions are relative to the parents, so both are mapped to the window before they are
      // compared. Inputs that only touch do not intersect: one covering 0 to 99 and one starting
      // at 100 are fine.
      const QRect ra(inputs[a]->mapTo(window, QPoint(0, 0)), inputs[a]->size());
      const QRect rb(inputs[b]->mapTo(window, QPoint(0, 0)), inputs[b]->size());
      if (ra.intersects(rb)) faults.push_back(Describe(inputs[a]) + " overlaps " + Describe(inputs[b]));
    }
  return faults;
}

std::vector<std::string> LanguageFaults(QWidget* window, const std::string& language) {
  const std::string other = language == "EN" ? "CZ" : "EN";
  // The arguments are swapped on purpose: wanted are the texts that belong to the other language
  // alone.
  const std::set<QString> foreign = OwnTexts(other, language);
  std::vector<std::string> faults;
  // An accessible name is enough for a control that shows only a picture. Caption and name are
  // compared separately, so a control with both in the wrong language gives two lines.
  auto check = [&](const QObject* o, const QString& caption, const QString& name, bool needsCaption) {
    const std::string what = Describe(o);
    if (needsCaption && caption.isEmpty() && name.isEmpty()) faults.push_back(what + ": no caption and no accessible name");
    for (const QString& text : {caption, name}) {
      if (text.isEmpty()) continue;
      if ((language == "EN" && HasCzechLetters(text)) || foreign.count(text))
        faults.push_back(what + ": \"" + text.toStdString() + "\" is not in " + language);
    }
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Only named widgets are checked; names starting with "qt_" belong to parts that Qt creates
    // itself.
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || !Seen(w, window)) continue;
    const std::optional<QString> caption = CaptionOf(w);
    // Buttons and labelled fields must have a caption or name. Labels and group boxes may be empty
    // and are checked for their language only.
    if (caption) check(w, *caption, AccessibleName(w), true);
    else if (auto* label = qobject_cast<QLabel*>(w)) check(w, Shown(label->text()).trimmed(), {}, false);
    else if (auto* group = qobject_cast<QGroupBox*>(w)) check(w, group->title().trimmed(), {}, false);
  }
  // Menus are usually closed during the check, so Seen is not asked; the action's own visible flag
  // decides.
  for (QMenu* menu : window->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && !action->objectName().isEmpty() && action->isVisible())
        check(action, Shown(action->text()).trimmed(), {}, true);
  // Tabs are read by their names also while their row is hidden: never an internal object name.
  std::set<QString> objectNames;
  // Empty names are left out, so that a tab with an empty text or name does not match one.
  for (QObject* o : window->findChildren<QObject*>())
    if (!o->objectName().isEmpty()) objectNames.insert(o->objectName());
  for (QTabBar* tabs : window->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i) {
      const QString text = Shown(tabs->tabText(i)).trimmed();
      const QString name = tabs->accessibleTabName(i);
      check(tabs, text, name, true);
      for (const QString& shown : {text, name})
        if (objectNames.count(shown))
          faults.push_back(Describe(tabs) + ": tab \"" + shown.toStdString() + "\" is an object name");
    }
  return faults;
}

// Returns up to steps + 1 entries: the first is the widget that really took the focus, which need
// not be start. A null entry means the focus was lost, and the chain ends there.
std::vector<QWidget*> TabChain(QWidget* start, int steps) {
  std::vector<QWidget*> chain;
  start->setFocus(Qt::TabFocusReason);
  chain.push_back(QApplication::focusWidget());
  for (int i = 0; i < steps; ++i) {
    QWidget* now = QApplication::focusWidget();
    if (!now) break;
    QTest::keyClick(now, Qt::Key_Tab);
    chain.push_back(QApplication::focusWidget());
  }
  return chain;
}

// Both widgets must be in the same window, since b is mapped to the window of a.
bool ReadsAfter(QWidget* a, QWidget* b) {
  QWidget* window = a->window();
  const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
  const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
  // Rows that share height are one row: left to right; else top to bottom.
  const bool sameRow = rb.top() < ra.bottom() && ra.top() < rb.bottom();
  // A widget at left 10 with width 100 has its right at 109, so b reads after it from 109 on. Of
  // two widgets at heights 10 to 39 and 20 to 49, which form one row, only the left and right
  // edges count.
  return sameRow ? rb.left() >= ra.right() : rb.top() >= ra.bottom();
}

void ShootAndCheck(QWidget* window, const QString& fileName) {
  QApplication::processEvents();  // pending layout requests first
  // ADD_FAILURE does not end the test, so all the faults are listed and the picture that shows
  // them is still saved.
  for (const std::string& fault : LayoutFaults(window)) ADD_FAILURE() << fileName.toStdString() << ": " << fault;
  EXPECT_TRUE(window->grab().save(QString::fromStdString(ScreenshotFolder()) + QLatin1Char('/') + fileName));
}
