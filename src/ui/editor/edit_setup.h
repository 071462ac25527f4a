// Preparing the input controls of a window by kind: edits for picking,
// integers, numbers and ranges, passwords, file paths and more; date edits
// and drop-down lists. Prepared edits share one key handler (arrows move
// between fields, Enter acts as Tab, Backspace clears a pick, Space opens
// it), the paste check and, for numbers and ranges, the value check.
// Main thread.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tolva_error.h"

class QChar;
class QWidget;
class TDateEdit;
class TEditBtn;
class TListCombo;
struct TNumericLimits;

// Kinds of an edit with button.
enum TEditKind : int {
  ekPick = 0, ekInteger = 1, ekRange = 2, ekDecimal = 3, ekReadOnly = 4, ekText = 5, ekTextButton = 6,
  ekTextPick = 7, ekPassword = 8, ekTranslated = 9, ekSignedRange = 10, ekCalculator = 11, ekFormula = 12,
  ekFilePath = 13,
};

// Prepares the edit for its kind; a maximum length of 0 or less keeps the edit's.
void SetupEditBtn(TEditBtn* edit, int kind, int maxLength);
// A new edit of the kind on parent, named for its translation row; label (UTF-8)
// is the built-in caption.
TEditBtn* MakeEditBtn(QWidget* parent, const char* name, const char* label, int kind);
void SetupDateEdit(TDateEdit* edit);
void SetupListCombo(TListCombo* combo);

// The outcome of the value check of a number or range edit.
struct TNumberCheck {
  QString text;                     // the text the edit gets
  std::optional<TError> error;      // the error to show, if any
  std::vector<std::string> args;    // its texts
};
// Checks a number or range text: separators made uniform, ends rounded to the
// decimals and written shortest, a reversed range refused (the upper end
// stays), limits checked (the minimum stays). A decimal may be negative, a
// range only when signed.
enum class TNumberEdit { Decimal, Range, SignedRange };
TNumberCheck CheckNumberText(const QString& text, TNumberEdit edit, QChar decimalSeparator,
                             const TNumericLimits& limits, const QString& labelCaption, int maxLength);
// Whether a range edit takes the key ("," "." "-"; other keys always pass).
bool RangeKeyAccepted(const QString& text, int cursor, bool allSelected, QChar key, TNumberEdit edit);
// The paste of pasted into text (with selected characters replaced) passes maxLength:
// the error's texts; nothing when it fits or there is no maximum.
std::optional<std::vector<std::string>> PasteOverflow(const QString& text, int selectedLength,
                                                      const QString& pasted, int maxLength);
// A date text that does not read in the format, or a year before 1900, is refused.
bool DateTextValid(const QString& text, const QString& format);
