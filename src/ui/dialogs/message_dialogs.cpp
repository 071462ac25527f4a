/*
 * Asks the user something through a TTolvaQueryDialog that lives only for the call, and turns the
 * dialog's return into a result number. The dialog's numbers start at kQueryFirstButton and count
 * positions, while callers think in mr numbers, so an answer is looked up by its position in the
 * caller's list. The numbered, info and text messages prepare their texts and end in
 * ShowTaskDialog; InputText and ShowPanelDialog run a dialog of their own. Translated captions and
 * numbered messages are read from the tables behind UiTables.
 */
#include "ui/dialogs/message_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include "foundation/text_conversion.h"
#include "foundation/variant_conversion.h"
#include "records/translator_rows.h"
#include "store/all_data.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"


namespace {

// The order the task dialog shows its buttons in, whatever the caller's order.
constexpr int kTaskOrder[] = {mrOk, mrYes, mrNo, mrOverwrite, mrCancel};
// The same for panel dialogs. A number that is not in this list gets no button but would still
// take a position in the caller's list, so callers must pass only numbers found here.
constexpr int kPanelOrder[] = {mrBack, mrForward, mrOk, mrYes, mrNo, mrCancel, mrTest};

bool Offers(const std::vector<int>& buttons, int result) {
  return std::find(buttons.begin(), buttons.end(), result) != buttons.end();
}

// Null means there is no row key for the number; TaskButtonText then gives an empty caption.
const char* TranslationKeyOf(int result) {
  switch (result) {
    case mrCancel: return "btn_cancel";
    case mrYes: return "yes";
    case mrNo: return "no";
    case mrOverwrite: return "overwrite";
    default: return nullptr;
  }
}

QString Translated(const char* key) { return UTF8ToStr(TranslatedText(UiTables(), key)); }

// Whether the task dialog's buttons come from the table: it exists and holds
// at least one of their rows.
bool TaskButtonsTranslated() {
  const TAllData* tables = UiTables();
  if (!tables || !tables->GetObject(ldTranslator)) return false;
  // One row found is enough to take these captions from the table, so built-in Czech and
  // translated ones are not mixed in one dialog.
  for (const char* key : {"btn_cancel", "yes", "no", "overwrite"})
    if (HasTranslation(tables, key)) return true;
  return false;
}

// A null owner or one that is no widget falls back to the active window, which may be null too.
QWidget* OwnerWidget(QObject* owner) {
  if (owner && owner->isWidgetType()) return static_cast<QWidget*>(owner);
  return QApplication::activeWindow();
}

void Beep(int iconKind) {
  // The kind makes no difference: the same system sound is played for each icon.
  Q_UNUSED(iconKind);
  QApplication::beep();
}

// The answer of a dialog's return: a button by position; a close without a
// button the last entry; a time-out never yes.
int AnswerOf(int returned, const std::vector<int>& buttons) {
  // Without a list there is nothing to map, so the dialog's own number goes back, even for a
  // time-out.
  if (buttons.empty()) return returned;
  if (returned == kQueryTimedOut) return TimedOutAnswer(buttons);
  // With buttons {6, 7}, a return of kQueryFirstButton + 1 is position 1 and gives 7; a return
  // outside both positions gives 7 as well, being the last entry.
  const int position = returned - kQueryFirstButton;
  if (position < 0 || position >= static_cast<int>(buttons.size())) return buttons.back();
  return buttons[position];
}

}  // namespace

// Examples: {6, 7} gives 7, {6, 15, 2} gives 2, {1} gives 1, and {6} alone gives 2 although cancel
// was not offered.
int TimedOutAnswer(const std::vector<int>& buttons) {
  if (Offers(buttons, mrCancel)) return mrCancel;
  if (Offers(buttons, mrNo)) return mrNo;
  if (!buttons.empty() && buttons.back() != mrYes && buttons.back() != mrVerified) return buttons.back();
  return mrCancel;
}

QString TaskButtonText(int result, bool translated) {
  if (result == mrOk) return QStringLiteral("Ok");
  if (translated) {
    const char* key = TranslationKeyOf(result);
    return key ? Translated(key) : QString();
  }
  switch (result) {
    case mrYes: return QStringLiteral("Ano");
    case mrNo: return QStringLiteral("Ne");
    case mrOverwrite: return QStringLiteral("Přepsat");
    case mrCancel: return QStringLiteral("Zrušit");
    default: return {};
  }
}

int ShowTaskDialog(const std::string& content, const std::string& instruction, const std::vector<int>& buttons,
                   QWidget* owner, const std::string& verificationText, int iconKind, const QString& iconName,
                   int defaultButton, int autoCloseSeconds) {
  Beep(iconKind);
  if (!owner) owner = QApplication::activeWindow();
  TTolvaQueryDialog dialog(owner);
  dialog.SetIcon(iconKind, iconName);
  // Negative seconds set no time-out; the dialog takes milliseconds.
  if (autoCloseSeconds >= 0) dialog.SetAutoClose(autoCloseSeconds * 1000);
  const bool translated = TaskButtonsTranslated();
  for (int result : kTaskOrder)
    if (Offers(buttons, result)) dialog.AddButton(TaskButtonText(result, translated));
  // defaultButton is a dialog number, kQueryFirstButton plus a position, not an mr number. With 0
  // the last button is taken: for {6, 7} that is kQueryFirstButton + 1, the no button.
  dialog.SetDefaultButton(defaultButton != 0 ? defaultButton
                                             : kQueryFirstButton + static_cast<int>(buttons.size()) - 1);
  dialog.SetInstruction(UTF8ToStr(instruction));
  dialog.SetContent(UTF8ToStr(content));
  dialog.SetVerificationText(UTF8ToStr(verificationText));
  const int returned = dialog.Execute();
  const int answer = AnswerOf(returned, buttons);
  // The time-out has to be ruled out here: {1} answers it with mrOk, and a ticked box would turn
  // that into mrVerified. With other answers the tick is not reported.
  if (returned != kQueryTimedOut && dialog.VerifyChecked() && (answer == mrOk || answer == mrYes)) return mrVerified;
  return answer;
}

std::string FillPlaceholders(const std::string& text, const std::vector<TVariant>& inserts) {
  if (inserts.empty()) return text;
  std::string out;
  std::size_t next = 0;
  // Inserts go straight to the output, so a "%" inside an insert is not filled again, and inserts
  // left over are ignored. Example: "%/%/%" with the single insert 7 becomes "7//%".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (next < inserts.size()) {
      out += VarToUTF8Safe(inserts[next++]);
      continue;
    }
    // Inserts ran out: this "%" goes, the rest stays as it is.
    out.append(text, i + 1, std::string::npos);
    break;
  }
  return out;
}

int ShowNumberedMessage(int number, const std::vector<TVariant>& inserts, const std::vector<int>& buttons,
                        QObject* owner, const std::string& fallback, int defaultButton) {
  QWidget* ownerWidget = owner && owner->isWidgetType() ? static_cast<QWidget*>(owner) : nullptr;
  const auto row = ReadNumberedMessage(UiTables(), number);
  // The fallback is shown as given; the inserts are not put into it.
  if (!row) return ShowTaskDialog(fallback, {}, buttons, ownerWidget, {}, qiQuestion, {}, defaultButton);
  return ShowTaskDialog(FillPlaceholders(row->t, inserts), row->c, buttons, ownerWidget, row->v, qiQuestion, {},
                        defaultButton);
}

int ShowInfoMessage(int number, QObject* owner, const std::string& insert) {
  QWidget* ownerWidget = owner && owner->isWidgetType() ? static_cast<QWidget*>(owner) : nullptr;
  const auto row = ReadNumberedMessage(UiTables(), number);
  // The list has one entry even when insert is empty, so the first "%" is still taken out of the
  // text. Without a row the insert itself is the message.
  const std::string text = row ? FillPlaceholders(row->t, {TVariant(insert)}) : insert;
  ShowTaskDialog(text, row ? row->c : std::string(), {mrOk}, ownerWidget, {}, qiInformation);
  return mrOk;
}

int ShowTextMessage(const QString& content, const QString& instruction, const QString& verificationText,
                    int iconKind, QWidget* owner) {
  // Answers mrOk, or mrVerified when the verification box was ticked.
  return ShowTaskDialog(StrToUTF8(content), StrToUTF8(instruction), {mrOk}, owner, StrToUTF8(verificationText),
                        iconKind);
}

std::string InputText(const std::string& prompt, const std::string& defaultText, QObject* owner,
                      const std::string& fallback) {
  TTolvaQueryDialog dialog(OwnerWidget(owner));
  dialog.SetInputType(TTolvaQueryDialog::InputType::Edit);
  dialog.SetInputText(UTF8ToStr(defaultText));
  dialog.AddButton(QStringLiteral("Ok"));
  dialog.AddButton(Translated("btn_cancel"));
  dialog.SetDefaultButton(kQueryFirstButton);
  dialog.SetInstruction(UTF8ToStr(prompt));
  // A line emptied by the user and confirmed with Ok comes back empty, not as fallback.
  if (dialog.Execute() == kQueryFirstButton) return StrToUTF8(dialog.InputText());
  return fallback;
}

namespace {

QString PanelButtonText(int result) {
  switch (result) {
    case mrBack: return QStringLiteral("< ") + Translated("btn_prev");
    case mrForward: return Translated("btn_next") + QStringLiteral(" >");
    case mrOk: return QStringLiteral("Ok");
    case mrYes: return Translated("yes");
    case mrNo: return Translated("no");
    case mrCancel: return Translated("btn_cancel");
    case mrTest: return QStringLiteral("Test");
    default: return {};
  }
}


}  // namespace

TPanelAnswer ShowPanelDialog(QObject* owner, const std::vector<int>& buttons, QWidget* panel,
                             const TPanelDialogOptions& options) {
  TTolvaQueryDialog dialog(OwnerWidget(owner));
  if (panel) {
    // The help number comes from the window the panel sits in now, so it is read before the panel
    // is handed to the dialog. A panel that is its own window sets none.
    if (QWidget* form = panel->window(); form && form != panel) dialog.SetHelpContext(form->property("helpContext").toInt());
    dialog.SetInputControl(panel);
  }
  dialog.SetInputType(TTolvaQueryDialog::InputType::Custom);
  dialog.SetIcon(options.iconKind, options.iconName);
  dialog.SetVerificationText(UTF8ToStr(options.verificationText));
  dialog.SetVerifyChecked(options.verifyChecked);
  dialog.SetInstruction(UTF8ToStr(options.instruction));
  if (!options.title.empty()) dialog.setWindowTitle(UTF8ToStr(options.title));
  for (int result : kPanelOrder)
    if (Offers(buttons, result)) dialog.AddButton(PanelButtonText(result));
  // With 0 the dialog keeps its own default button, unlike ShowTaskDialog, which picks the last
  // one.
  if (options.defaultButton != 0) dialog.SetDefaultButton(options.defaultButton);
  if (options.onShow) dialog.SetOnCreated(options.onShow);
  // A return that is no button position is let through without asking the caller. Capturing by
  // reference holds because the dialog runs and ends inside this call.
  if (options.onQueryClose)
    dialog.SetOnQueryClose([&dialog, &buttons, &options](int answer) {
      const int position = answer - kQueryFirstButton;
      if (position < 0 || position >= static_cast<int>(buttons.size())) return true;
      return options.onQueryClose(dialog, buttons[position]);
    });
  const int returned = dialog.Execute();
  int position = returned - kQueryFirstButton;
  const int last = static_cast<int>(buttons.size()) - 1;
  // Closing without a button counts as the last one. With an empty list last is -1, and the
  // dialog's own number becomes the result below.
  if (position < 0 || position > last) position = last;
  int result = last >= 0 ? buttons[position] : returned;
  // Overrides the clamped position; otherwise a time-out on a list ending in yes would answer yes.
  if (returned == kQueryTimedOut) result = TimedOutAnswer(buttons);
  TPanelAnswer answer;
  answer.result = result;
  // The tick is reported beside the result for any button; mrVerified is not used here.
  answer.verifyChecked = dialog.VerifyChecked();
  return answer;
}
