/*
 * Prepares the program's edits, date edits and list combos and checks what is typed into them.
 * SetupEditBtn gives an edit its button and validator and stores kind and length limit as
 * properties on it, where the shared event filter reads them back. That filter, one TEditKeys
 * object, turns arrow and Enter keys into Tab, watches pasting and range keys, and checks numbers
 * and dates when the focus leaves. The rules themselves are in PasteOverflow, RangeKeyAccepted,
 * CheckNumberText and DateTextValid, which touch no widget: they return a verdict, and the filter
 * shows the error.
 */
#include "ui/editor/edit_setup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/base_form.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/theme/picture_store.h"
#include "ui/ui_context.h"

namespace {

// CheckValue asks only for the three kinds it checks, so what is left over here is ekRange.
TNumberEdit NumberEditOf(int editKind) {
  if (editKind == ekDecimal) return TNumberEdit::Decimal;
  return editKind == ekSignedRange ? TNumberEdit::SignedRange : TNumberEdit::Range;
}


// Comes from the program's display format; a comma while there are no tables.
QChar DecimalSeparator() {
  const TAllData* tables = UiTables();
  return QLatin1Char(tables ? tables->State().DisplayFormat.decimalSeparator : ',');
}

QString Shortest(double value, int decimals) {
  const double factor = std::pow(10.0, decimals);
  return QString::number(std::round(value * factor) / factor, 'g', 15);
}

void ShowError(TError code, const std::vector<std::string>& args, QObject* owner) {
  ETolvaException::Create(args, owner, UiTables(), code).ShowError();
}

// The filter watches the inner line edit, so the search climbs from there; null for a line edit
// that is not in a TEditBtn, as in a date edit.
TEditBtn* EditOf(QObject* o) {
  for (QObject* p = o; p; p = p->parent())
    if (auto* edit = qobject_cast<TEditBtn*>(p)) return edit;
  return nullptr;
}

// Moves the focus as Tab (forward) or Shift+Tab would.
void SendTab(QWidget* from, bool forward) {
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack. It
  // passes the key filter again, which lets Tab through.
  QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                forward ? Qt::NoModifier : Qt::ShiftModifier);
  QApplication::sendEvent(from, &tab);
}

// The key handler, paste check and value check of every prepared edit.
class TEditKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  // True swallows an event, false lets it reach the control. A loss of focus is checked but passed
  // on, because the line edit needs it too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      if (TEditBtn* edit = EditOf(watched)) CheckValue(edit);
      if (auto* date = qobject_cast<TDateEdit*>(watched->parent())) CheckDate(date);
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* line = qobject_cast<QLineEdit*>(watched);
    // List combos are watched as well; they are no line edits, so their keys keep their usual
    // meaning.
    if (!line) return false;
    QWidget* field = line->parentWidget();
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
        SendTab(line, key->key() == Qt::Key_Down);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter is swallowed after the move, so it does not press the dialog's default button.
        SendTab(line, true);
        return true;
      case Qt::Key_Escape:
        if (qobject_cast<TDateEdit*>(field)) {
          field->window()->close();
          return true;
        }
        return false;
      default: break;
    }
    TEditBtn* edit = EditOf(watched);
    if (!edit) return false;
    // A read-only field with a button holds a picked value: Backspace or Delete clears it as a
    // whole, and a plain Space clicks the button.
    if (line->isReadOnly() && edit->ButtonVisible()) {
      if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        line->clear();
        TControlData* entry = AllControls().GetObject(edit);
        // The registry entry holds a value besides the shown text. Both are emptied before
        // OnValueChanged runs, so the handler finds them in agreement.
        entry->Value.clear();
        entry->ResultCode = 3;
        if (entry->OnValueChanged) entry->OnValueChanged(edit);
        return true;
      }
      if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        edit->Button()->click();
        return true;
      }
    }
    if (key->matches(QKeySequence::Paste)) return !PasteAllowed(edit);
    const int kind = edit->property("editKind").toInt();
    // Cursor keys carry no text and pass. The whole text being selected matters because the key
    // then replaces it.
    if ((kind == ekRange || kind == ekSignedRange) && !key->text().isEmpty() &&
        !RangeKeyAccepted(line->text(), line->cursorPosition(), line->hasSelectedText() && line->selectedText() == line->text(),
                          key->text().at(0), kind == ekSignedRange ? TNumberEdit::SignedRange : TNumberEdit::Range))
      return true;
    return false;
  }

 private:
  // Only a read-only line refuses the paste. Too long a text is reported and still goes on to the
  // line, whose own maximum length cuts it.
  static bool PasteAllowed(TEditBtn* edit) {
    QLineEdit* line = edit->Edit();
    if (line->isReadOnly()) return false;
    const QString pasted = QApplication::clipboard()->text();
    if (auto overflow = PasteOverflow(line->text(), static_cast<int>(line->selectedText().size()), pasted,
                                      edit->property("maxLength").toInt()))
      ShowError(TError::Err_paste, *overflow, edit);
    MarkEdited(edit);
    return true;
  }

  // Writes the text back in its normal form even when nothing is wrong. Kinds without number rules
  // are left alone, ekInteger among them, which has only its validator.
  static void CheckValue(TEditBtn* edit) {
    const int kind = edit->property("editKind").toInt();
    if (kind != ekRange && kind != ekSignedRange && kind != ekDecimal) return;
    // setText resets the line's modified flag, so it is read before and put back after.
    const bool wasModified = edit->Edit()->isModified();
    const TControlData* entry = AllControls().GetObject(edit);
    const TNumberCheck check =
        CheckNumberText(edit->text(), NumberEditOf(kind), DecimalSeparator(), entry->Numeric, edit->LabelText(),
                        edit->property("maxLength").toInt());
    edit->setText(check.text);
    if (UiSettings().Modified) edit->Edit()->setModified(wasModified);
    if (check.error) {
      // The corrected text is already in place when the error shows; the focus then returns for
      // another try.
      ShowError(*check.error, check.args, edit);
      edit->Edit()->setFocus();
    }
  }

  static void CheckDate(TDateEdit* date) {
    QString text = date->Edit()->text();
    // An input mask keeps its dots in an empty field, so they are dropped with the blanks before
    // the test for an entry.
    if (text.remove(QLatin1Char(' ')).remove(date->Edit()->inputMask().isEmpty() ? QString() : QStringLiteral(".")).isEmpty())
      return;  // nothing entered
    // Leaving through the cancel button checks nothing.
    if (QWidget* cancel = date->window()->findChild<QWidget*>(QStringLiteral("btn_cancel")); cancel && cancel->underMouse())
      return;
    if (DateTextValid(date->Edit()->text(), date->dateFormat())) return;
    ShowError(TError::Err_date, {StrToUTF8(date->Edit()->text())}, date);
    date->Edit()->setFocus();
  }

 public:
  // Only a TAdvToolBarFormPatched window is told of the change; in other windows this does
  // nothing.
  static void MarkEdited(QWidget* edit) {
    if (auto* form = qobject_cast<TAdvToolBarFormPatched*>(edit->window())) form->MarkModified(edit, true);
  }
};

// Owned by the application; a later application (tests run several in one
// process) gets a filter of its own instead of the freed one.
TEditKeys& Keys() {
  static QPointer<TEditKeys> keys;
  if (!keys) keys = new TEditKeys(qApp);
  return *keys;
}

// The zero width also tells the ekTextPick branch of SetupEditBtn that it has to set a width
// again.
void HideButton(TEditBtn* edit) {
  edit->SetButtonVisible(false);
  edit->Button()->setFixedWidth(0);
}

// A width of 0 or an empty picture leaves what the button has.
void ShowButton(TEditBtn* edit, int width, const QString& picture) {
  edit->SetButtonVisible(true);
  if (width > 0) edit->Button()->setFixedWidth(width);
  if (!picture.isEmpty()) edit->Button()->setIcon(PictureIcon(picture));
}

}  // namespace

// The selection counts as replaced: 8 characters with 3 selected and 7 pasted make 12. With a
// limit of 10 the result is the pasted text and "(12/10)"; a limit of 0 or less means none.
std::optional<std::vector<std::string>> PasteOverflow(const QString& text, int selectedLength, const QString& pasted,
                                                      int maxLength) {
  if (maxLength <= 0) return std::nullopt;
  const int length = static_cast<int>(text.size()) - selectedLength + static_cast<int>(pasted.size());
  if (length <= maxLength) return std::nullopt;
  return std::vector<std::string>{StrToUTF8(pasted) + "\r\n(" + std::to_string(length) + "/" +
                                  std::to_string(maxLength) + ")"};
}

// Judges only comma, point and dash, and leaves other characters to the validator. An empty text
// takes just a dash, and only in a signed field.
bool RangeKeyAccepted(const QString& text, int cursor, bool allSelected, QChar key, TNumberEdit edit) {
  const bool isSigned = edit != TNumberEdit::Range;
  if (key != QLatin1Char(',') && key != QLatin1Char('.') && key != QLatin1Char('-')) return true;
  if (text.isEmpty()) return key == QLatin1Char('-') && isSigned;
  if (allSelected) return true;
  const bool atStart = cursor == 0 || text.startsWith(key);
  if (key != QLatin1Char('-')) {
    // Two separators at most, one for each end of a range: "1,5-2" takes another, "1,5-2,5" does
    // not.
    const int separators = static_cast<int>(text.count(QLatin1Char('.')) + text.count(QLatin1Char(',')));
    return !atStart && separators < 2;
  }
  const int dashes = static_cast<int>(text.count(QLatin1Char('-')));
  // A signed range holds up to two dashes, sign and range: "5" and "-5" take one more at the end,
  // "5-3" only at its start, "-5-3" none. Unsigned, "5" takes one at the end but never at the
  // start.
  if (isSigned) return !((!atStart && dashes >= 1) || dashes >= 2);
  return !(atStart || dashes >= 1);
}

namespace {

// The parts of a typed number or range, rounded to decimals; an unreadable part is 0.
std::vector<double> RoundedParts(const QStringList& parts, QChar separator, bool negative, int decimals) {
  std::vector<double> values;
  for (int i = 0; i < parts.size(); ++i) {
    QString part = parts[i].trimmed();
    part.replace(separator, QLatin1Char('.'));
    bool ok = false;
    double v = part.toDouble(&ok);
    if (!ok) v = 0;
    // The caller has cut off the leading minus; it belongs to the first part alone, so "-5-3"
    // means -5 to 3.
    if (i == 0 && negative) v = -v;
    const double factor = std::pow(10.0, decimals);
    values.push_back(std::round(v * factor) / factor);
  }
  return values;
}

// A number field: right-aligned, only what the pattern lets through.
void MakeNumberInput(QLineEdit* line, const QString& pattern) {
  line->setAlignment(Qt::AlignRight);
  line->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), line));
}

// The button shows and hides the password.
void AddPasswordToggle(TEditBtn* edit, QLineEdit* line) {
  // The setup may run again for the same edit. A second connection would switch the echo mode
  // twice per click and show no change.
  if (edit->property("passwordToggle").toBool()) return;
  edit->setProperty("passwordToggle", true);
  QObject::connect(edit->Button(), &QToolButton::clicked, line, [line] {
    line->setEchoMode(line->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  });
}

}  // namespace

// Returns the text to show and, if need be, an error with its arguments. With a comma as separator
// and two decimals, the range "1.234-5" becomes "1,23 - 5".
TNumberCheck CheckNumberText(const QString& input, TNumberEdit edit, QChar separator, const TNumericLimits& limits,
                             const QString& labelCaption, int maxLength) {
  const bool isRange = edit != TNumberEdit::Decimal;
  const bool isSigned = edit != TNumberEdit::Range;
  TNumberCheck result;
  // An unknown value stays unknown: an empty field must not become 0.
  if (input.trimmed().isEmpty()) return result;
  // Both marks are accepted and brought to the configured one; neither is read as a thousands
  // mark.
  const QChar other = separator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
  QString text = input;
  text.replace(other, separator);
  bool negative = false;
  if (isSigned && text.trimmed().startsWith(QLatin1Char('-'))) {
    // The sign has to go before the split at the dashes, or "-5-3" would fall into three parts and
    // be refused.
    negative = true;
    text = text.trimmed().mid(1);
  }
  const QStringList parts = text.trimmed().split(QLatin1Char('-'));
  // With the sign gone one dash is left at most: "1-2-3" is an error, and the input is handed back
  // as typed.
  if (parts.size() > 2) {
    result.text = input;
    result.error = TError::Err_invalid_EditFormat;
    result.args = {StrToUTF8(input)};
    return result;
  }
  const bool range = isRange && parts.size() == 2;
  int decimals = range ? limits.DecimalsRange : limits.DecimalsSingle;
  // Zero decimals counts as not set and gives two.
  if (decimals == 0) decimals = 2;
  const std::vector<double> values = RoundedParts(parts, separator, negative, decimals);
  auto written = [&](double v) {
    QString s = Shortest(v, decimals);
    s.replace(QLatin1Char('.'), separator);
    return s;
  };
  const QString caption = labelCaption;
  // "5-3" is reported as "3 < 5", and the smaller value alone stays in the field.
  if (range && values[1] < values[0]) {
    result.text = written(values[1]);
    result.error = TError::Err_Invalid_range;
    result.args = {StrToUTF8(caption) + "\r\n" + StrToUTF8(input) + "\r\n" + StrToUTF8(written(values[1])) + " < " +
                   StrToUTF8(written(values[0]))};
    return result;
  }
  QString joined = written(values[0]);
  // A range with equal ends is written as one number, "4-4" as "4".
  if (range && values[1] != values[0]) joined += QStringLiteral(" - ") + written(values[1]);
  // A bound of 0 counts as not set unless Force is on: limits of 0 to 10 are checked only with
  // Force.
  if (limits.Active && ((limits.Minimum != 0 && limits.Maximum != 0) || limits.Force)) {
    const double low = values[0], high = values.back();
    if (low < limits.Minimum || high > limits.Maximum) {
      // The minimum replaces the entry. With limits of 1 to 10, "0,5-20" becomes "1", and the
      // message names 0,5, since the low end is looked at first.
      result.text = written(limits.Minimum);
      result.error = TError::Err_Limit_range;
      result.args = {StrToUTF8(caption) + "\r\n" + StrToUTF8(input) + "\r\n(" + StrToUTF8(written(limits.Minimum)) +
                     " - " + StrToUTF8(written(limits.Maximum)) + ")\r\n" +
                     StrToUTF8(written(low < limits.Minimum ? low : high))};
      return result;
    }
  }
  // Blanks go only when room is short: with a limit of 10, "1,25 - 2,75" with its 11 characters
  // becomes "1,25-2,75" with 9.
  if (maxLength > 0 && joined.size() > maxLength) joined.remove(QLatin1Char(' '));
  result.text = joined;
  return result;
}

// The text has to fit the format without its blanks, and years before 1900 are refused even when
// the date exists.
bool DateTextValid(const QString& text, const QString& format) {
  QString compact = text;
  compact.remove(QLatin1Char(' '));
  const QDate date = QDate::fromString(compact, format);
  return date.isValid() && date.year() >= 1900;
}

TEditBtn* MakeEditBtn(QWidget* parent, const char* name, const char* label, int kind) {
  auto* edit = new TEditBtn(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetLabelText(QString::fromUtf8(label));
  SetupEditBtn(edit, kind, 0);
  return edit;
}

// May be called again for the same edit: Qt keeps a filter installed once, and the "prepared"
// property guards the connection. Each branch sets what its kind needs and resets nothing else.
void SetupEditBtn(TEditBtn* edit, int kind, int maxLength) {
  if (!edit) return;
  QLineEdit* line = edit->Edit();
  line->installEventFilter(&Keys());
  edit->setProperty("editKind", kind);
  // Zero leaves an earlier limit in place. A property never set reads as 0, which the checks take
  // as no limit.
  if (maxLength > 0) {
    line->setMaxLength(maxLength);
    edit->setProperty("maxLength", maxLength);
  }
  if (!edit->property("prepared").toBool()) {
    edit->setProperty("prepared", true);
    QObject::connect(line, &QLineEdit::textEdited, edit, [edit] { TEditKeys::MarkEdited(edit); });
  }
  const QString selectPicture = QStringLiteral("SELECTBTN");
  switch (kind) {
    case ekPick: ShowButton(edit, 16, selectPicture); line->setReadOnly(true); break;
    case ekInteger:
      HideButton(edit);
      MakeNumberInput(line, QStringLiteral("-?[0-9]*"));
      break;
    case ekRange:
    case ekSignedRange:
      ShowButton(edit, 20, QStringLiteral("RANGE"));
      // The pattern only limits the characters; their order is left to RangeKeyAccepted while
      // typing and to CheckNumberText when the focus leaves.
      MakeNumberInput(line, QStringLiteral("[0-9.,\\- ]*"));
      edit->setProperty("tag", 3);
      break;
    case ekDecimal:
      HideButton(edit);
      MakeNumberInput(line, QStringLiteral("-?[0-9]*[.,]?[0-9]*"));
      break;
    case ekReadOnly: HideButton(edit); line->setReadOnly(true); line->setFocusPolicy(Qt::NoFocus); break;
    case ekText: HideButton(edit); break;
    case ekTextButton: ShowButton(edit, 0, {}); break;
    // Gives a width of 20 only after HideButton had set it to zero; otherwise the button keeps its
    // own.
    case ekTextPick: ShowButton(edit, edit->Button()->width() == 0 ? 20 : 0, selectPicture); break;
    case ekPassword:
      ShowButton(edit, 24, QStringLiteral("PASSWORD"));
      line->setEchoMode(QLineEdit::Password);
      AddPasswordToggle(edit, line);
      break;
    case ekTranslated: ShowButton(edit, 24, QStringLiteral("TRANSLATOR")); break;
    case ekCalculator: {
      ShowButton(edit, 20, QStringLiteral("CALCULATOR"));
      // The menu starts empty and belongs to the button; with InstantPopup a press opens it
      // directly.
      auto* menu = new QMenu(edit->Button());
      edit->Button()->setMenu(menu);
      edit->Button()->setPopupMode(QToolButton::InstantPopup);
      break;
    }
    case ekFormula: ShowButton(edit, 17, QStringLiteral("FCEBUTTON")); line->setReadOnly(true); break;
    case ekFilePath: {
      ShowButton(edit, 24, QStringLiteral("FILEPATH"));
      line->setReadOnly(true);
      QFont font = line->font();
      font.setPointSize(9);
      line->setFont(font);
      break;
    }
    default: break;
  }
}

// Without tables the edit keeps the date format it has. CheckDate later reads that same format
// from the edit.
void SetupDateEdit(TDateEdit* edit) {
  if (!edit) return;
  const TAllData* tables = UiTables();
  if (tables) edit->setDateFormat(UTF8ToStr(tables->State().DisplayFormat.shortDateFormat));
  edit->Edit()->installEventFilter(&Keys());
  if (!edit->property("prepared").toBool()) {
    edit->setProperty("prepared", true);
    QObject::connect(edit->Edit(), &QLineEdit::textEdited, edit, [edit] { TEditKeys::MarkEdited(edit); });
  }
}

// A combo that is not editable has no line edit, so the filter sits on the combo itself.
void SetupListCombo(TListCombo* combo) {
  if (!combo) return;
  combo->Combo()->setEditable(false);
  combo->Combo()->installEventFilter(&Keys());
}
