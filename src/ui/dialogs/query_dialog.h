// TTolvaQueryDialog: the program's one modal dialog for messages, questions,
// one-line input and panels hosted in a dialog. Buttons are added in order
// and answer 100, 101, ...; Esc and the close box answer kQueryCancelled, a
// time-out kQueryTimedOut. Progress records (WM_SERVICE_PROGRESS) sent to Handle() drive
// a busy bar. Main thread, except messages posted to the handle.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/window_messages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QHBoxLayout;
class QVBoxLayout;
class TEditBtn;
class TStatusMarquee;

inline constexpr int kQueryFirstButton = 100;
inline constexpr int kQueryCancelled = 2;
inline constexpr int kQueryTimedOut = -1;

// Icon kinds of the dialog.
enum TQueryIcon : int { qiNone = 0, qiWarning = 1, qiQuestion = 2, qiError = 3, qiInformation = 4, qiShield = 6 };

class TTolvaQueryDialog : public QDialog {
  Q_OBJECT
 public:
  enum class InputType { None, Edit, Custom };

  explicit TTolvaQueryDialog(QWidget* owner = nullptr);
  ~TTolvaQueryDialog() override;

  void SetInstruction(const QString& text);
  void SetContent(const QString& text);
  QString Instruction() const;
  QString Content() const;
  // A named picture (kinds 2, 3, 4 and 6 name their own) or the kind's own icon.
  void SetIcon(int kind, const QString& pictureName = {});
  // Adds a button; its answer is 100 + its position.
  QPushButton* AddButton(const QString& text);
  // The button of an answer (100 + position); null when none.
  QPushButton* getButton(int modalResult) const;
  QList<QPushButton*> Buttons() const { return buttons_; }
  // The button Enter presses; by answer.
  void SetDefaultButton(int modalResult);
  void SetVerificationText(const QString& text);
  void SetVerifyChecked(bool checked);
  bool VerifyChecked() const;
  QCheckBox* VerifyCheckBox() const { return verify_; }
  void SetInputType(InputType type) { inputType_ = type; }
  void SetInputText(const QString& text);
  QString InputText() const;
  // The hosted panel (the dialog takes it over while shown).
  void SetInputControl(QWidget* control) { inputControl_ = control; }
  QWidget* InputControl() const { return inputControl_; }
  // Closes by itself after ms (answer kQueryTimedOut); negative: never.
  void SetAutoClose(int ms) { autoCloseMs_ = ms; }
  int AutoCloseMs() const { return autoCloseMs_; }
  // Called once the dialog is built, before it shows.
  void SetOnCreated(std::function<void(TTolvaQueryDialog&)> handler) { onCreated_ = std::move(handler); }
  // Asked before a button closes the dialog (with its answer); false keeps it open.
  void SetOnQueryClose(std::function<bool(int answer)> handler) { onQueryClose_ = std::move(handler); }
  void done(int answer) override;
  void SetHelpContext(int context) { helpContext_ = context; }
  void AddHelpButton(int context);
  void SetSizeable(bool on);
  bool Sizeable() const { return sizeable_; }
  // Moves every button by dx; vertically by dy when bottomDistance is -1,
  // else so that the buttons' bottom is that many pixels above the window's.
  void MoveControls(int dx, int dy, int bottomDistance);
  // A label in the instruction's font and a plain edit 300 wide, both in the
  // instruction's place and hidden until a caller shows them.
  QLabel* ExtraLabel() const { return extraLabel_; }
  TEditBtn* ExtraEdit() const { return extraEdit_; }
  // The footer status line; too long a text scrolls.
  void SetStatusText(const QString& text);
  QString StatusText() const { return statusText_; }
  QProgressBar* ProgressBar() const { return progress_; }
  // Where threads send their progress records.
  TWindowHandle Handle() const;

  // Builds and shows the dialog modally; the answer as above. Raises "No
  // custom input control assigned" for custom input without a control.
  int Execute();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr int kButtonBottom = 8;
  static constexpr int kFooterRight = 12;
  void Build();
  std::function<bool(int)> onQueryClose_;
  void OnProgress(TWindowMessage& message);

  QLabel* iconLabel_;
  QLabel* instruction_;
  QLabel* content_;
  QLabel* extraLabel_;
  TEditBtn* extraEdit_;
  QLineEdit* edit_;
  QCheckBox* verify_;
  QVBoxLayout* body_;
  QWidget* footer_;
  QVBoxLayout* footerColumn_;
  QHBoxLayout* buttonLine_;
  int buttonShift_ = 0;    // pixels the buttons were moved right (negative: left)
  int buttonBottom_ = kButtonBottom;
  QProgressBar* progress_;
  QLabel* statusLabel_;
  TStatusMarquee* marquee_;
  QWidget* buttonRow_;
  QPushButton* helpButton_ = nullptr;
  QList<QPushButton*> buttons_;
  QPointer<QWidget> inputControl_;
  QPointer<QWidget> inputHome_;  // the hosted panel's own parent, given back at the end
  InputType inputType_ = InputType::None;
  int autoCloseMs_ = -1;
  int defaultResult_ = -1;
  int helpContext_ = 0;
  bool sizeable_ = false;
  bool built_ = false;
  QString statusText_;
  std::function<void(TTolvaQueryDialog&)> onCreated_;
  std::unique_ptr<TMessageWindow> messages_;
};
