// TAdvToolBarFormPatched: the base of the program's windows. A window builds
// its controls in its constructor (with object names as the translation rows
// know them) and is made through MakeForm, which then finishes the base
// part: finds the header panel, panel strip, tab set and status bar among the
// direct children, adds the help button, translates, routes hints to the
// status bar and applies the theme. Main thread.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <cstdint>
#include <QWidget>
#include <memory>
#include <functional>
#include <utility>

#include "ui/controls/form_status_bar.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/status_marquee.h"
#include "ui/theme/style_kinds.h"
#include "ui/controls/tolva_panel.h"
#include "ui/form_ptr.h"

class QVBoxLayout;

class TAdvToolBarFormPatched : public QWidget {
  Q_OBJECT
 public:
  explicit TAdvToolBarFormPatched(QWidget* parent = nullptr);
  ~TAdvToolBarFormPatched() override;

  // The base part of the creation; MakeForm calls it once the window is built.
  void AfterConstruction();

  // --- The four operations windows override, in this order ---
  // Styles the window, its status bar, header panel and panel strip; a
  // descendant styles its own controls after calling this.
  virtual void ApplyColours();
  // Data shown by the window changed elsewhere.
  virtual void RemoteUpdate() {}
  // (The translating constructor is MakeFormTranslated below.)
  // A register file was opened or closed.
  virtual void RegisterOpenChanged(bool open) { Q_UNUSED(open); }

  // Translates the whole window; the result is kept in Translated().
  void Translate();
  // Translates controls made after the window, then routes their hints.
  void TranslateControls(const QList<QObject*>& controls);
  void HookStatusHint(QWidget* control);
  // Routes the hints of every child control to the status bar (with one).
  void HookStatusHints();

  // Shows a hint in the status panel index; scrolls it when it is too long.
  void ShowStatusMarquee(const QString& text, int index);
  // Clears the listed panels of bar (the window's own when null); with
  // TStatusHint::Clear the hint panel too, stopping the marquee.
  enum class TStatusHint : std::uint8_t { Keep, Clear };
  void ClearStatusPanels(const QList<int>& panels, TFormStatusBar* bar, TStatusHint hint);

  // A button in the window's top bar at left, in the help button's row.
  QToolButton* AddCaptionButton(int left, int width, const QString& picture);

  // Colours the label of an edited value (when the user's setting asks for it).
  void MarkModified(QWidget* control, bool modified);
  void MarkModifiedAll(const QList<QWidget*>& controls, bool modified);
  // A tab set with these captions (or the items of a JSON array given as
  // the only caption); nothing when the list is empty or a tab set exists.
  void BuildTabSet(const QStringList& captions, std::function<void(int)> onChange);

  bool IsMainForm() const { return objectName() == QLatin1String("MainForm"); }
  bool Translated() const { return translated_; }
  bool Usable() const { return usable_; }
  void SetUsable(bool usable) { usable_ = usable; }
  QWidget* HeaderPanel() const { return headerPanel_; }
  TFormStatusBar* FormStatusBar() const { return statusBar_; }
  TTolvaPanel* PanelStrip() const { return panelStrip_; }
  TOfficeTabSet* OfficeTabSet() const { return tabSet_; }
  QToolButton* HelpButton() const { return helpButton_; }
  TStatusMarquee* Marquee() const { return marquee_; }
  int HintPanelIndex() const { return hintPanelIndex_; }
  void SetHintPanelIndex(int index) { hintPanelIndex_ = index; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  // The vertical layout the window's parts stack in.
  QVBoxLayout* FormLayout() const { return layout_; }

  // Whether the next window translates itself on creation.
  static bool TranslateOnCreate();
  static void SetTranslateOnCreate(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Opens inside the screen, centred on the owner unless a stored placement applies.
  void PlaceOnScreen(bool stored);
  // The name its placement is stored under: its object name, unless one
  // window sized differently per use keeps a placement for each.
  virtual QString PlacementName() const { return objectName(); }
  void closeEvent(QCloseEvent* event) override;

 private:
  void FindParts();
  void AddHelpButton();
  // At the top right, as wide as its text (at least kHelpButtonWidth).
  void PlaceHelpButton();
  void ShowHint(QObject* control);
  void HideHintOf(QObject* control);

  QVBoxLayout* layout_;
  QPointer<QWidget> headerPanel_;
  QPointer<TFormStatusBar> statusBar_;
  QPointer<TTolvaPanel> panelStrip_;
  QPointer<TOfficeTabSet> tabSet_;
  QPointer<QToolButton> helpButton_;
  QPointer<TStatusMarquee> marquee_;
  // The panels' texts the running marquee covers, given back when it stops.
  QStringList coveredPanels_;
  int hintPanelIndex_ = 2;
  int helpContext_ = 0;
  bool translated_ = false;
  bool usable_ = false;
  bool constructed_ = false;
  bool placementRestored_ = false;
};

// Makes a window and finishes its base part. The handle is the window's one
// owner; its Qt parent only places it (form_ptr.h). Run it with RunModal
// (dialog_form.h).
template <class T, class... Args>
TFormPtr<T> MakeForm(Args&&... args) {
  TFormPtr<T> form(new T(std::forward<Args>(args)...));
  form->AfterConstruction();
  return form;
}

// The same, translating the window only when translate is set; the next
// window translates again.
template <class T, class... Args>
TFormPtr<T> MakeFormTranslated(bool translate, Args&&... args) {
  TAdvToolBarFormPatched::SetTranslateOnCreate(translate);
  return MakeForm<T>(std::forward<Args>(args)...);
}
