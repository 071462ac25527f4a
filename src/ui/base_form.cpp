/*
 * Common behaviour of the program's windows: a help button, translation, theme colours, hints in
 * the status bar, marks on modified fields, and a remembered position on screen. AfterConstruction
 * must run once the window's children exist, because it finds the parts by type or object name and
 * the later steps work on what it found. Hints flow from the event filter and action signals
 * through ShowHint to a status panel, and a text too long for the bar goes on to a marquee that
 * covers the panels. The first show restores the stored placement and closing saves it.
 */
#include "ui/base_form.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/json_arrays.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/label_panel.h"
#include "ui/form_translation.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/office_controls.h"
#include "ui/theme/picture_store.h"
#include "ui/controls/status_marquee.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"
#include "ui/window_placement.h"

namespace {

// Shared by all windows and good for one of them: AfterConstruction puts it back to true when it
// ends, so it has to be cleared anew before each window that is to stay untranslated.
bool g_translateOnCreate = true;

constexpr int kMarqueeStartOffset = 90;
constexpr int kHelpButtonWidth = 80;

// Gives the first top-level window that reports itself as the main form, or nullptr while there is
// none.
TAdvToolBarFormPatched* MainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TAdvToolBarFormPatched*>(w); form && form->IsMainForm()) return form;
  return nullptr;
}

void SetTextColor(QWidget* w, TColor color) {
  w->setStyleSheet(QStringLiteral("color: %1;").arg(ColorToHtml(color)));
}

}  // namespace

bool TAdvToolBarFormPatched::TranslateOnCreate() { return g_translateOnCreate; }
void TAdvToolBarFormPatched::SetTranslateOnCreate(bool on) { g_translateOnCreate = on; }

TAdvToolBarFormPatched::TAdvToolBarFormPatched(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Without this attribute a QWidget subclass does not paint the background its style sheet gives
  // it.
  setAttribute(Qt::WA_StyledBackground);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

TAdvToolBarFormPatched::~TAdvToolBarFormPatched() {
  try {
    AllControls().Unregister({this});
  } catch (...) {
    // Closing a window never fails on its registry entries.
    LogCaughtException(TLogLevel::Error, "TAdvToolBarFormPatched.Unregister");
  }
}

// Runs once; later calls return at the flag. The order matters: FindParts sets the status bar and
// panels that hint hooking and colouring need, and hints are hooked after translation because a
// control with an empty tooltip is passed over.
void TAdvToolBarFormPatched::AfterConstruction() {
  if (constructed_) return;
  constructed_ = true;
  FindParts();
  // A frameless window gets no help button, so helpButton_ stays null there and its users test it.
  if (!(windowFlags() & Qt::FramelessWindowHint)) AddHelpButton();
  hintPanelIndex_ = 2;
  if (g_translateOnCreate) {
    Translate();
  } else if (TAdvToolBarFormPatched* main = MainForm(); main && main != this && main->HelpButton() && helpButton_) {
    // The window skips translation, so the button's text is borrowed from the main window's
    // button.
    helpButton_->setText(main->HelpButton()->text());
  }
  HookStatusHints();
  ApplyColours();
  g_translateOnCreate = true;
}

// Looks at direct children only, so a part nested in another panel is not found. When two children
// fit the same part, the later one wins.
void TAdvToolBarFormPatched::FindParts() {
  for (QObject* child : children()) {
    if (auto* strip = qobject_cast<TTolvaPanel*>(child); strip && strip->objectName() == QLatin1String("TolvaPanel"))
      panelStrip_ = strip;
    else if (auto* tabs = qobject_cast<TOfficeTabSet*>(child))
      tabSet_ = tabs;
    else if (child->objectName() == QLatin1String("PanelTop") && child->isWidgetType())
      headerPanel_ = static_cast<QWidget*>(child);
    else if (auto* bar = qobject_cast<TFormStatusBar*>(child))
      statusBar_ = bar;
  }
  // The marquee is a child of the status bar, so its geometry is in the bar's coordinates and it
  // is destroyed with the bar. The second test keeps a repeated call from making another.
  if (statusBar_ && !marquee_) {
    marquee_ = new TStatusMarquee(statusBar_);
    marquee_->setObjectName(QStringLiteral("Marquee"));
    marquee_->hide();
  }
}

void TAdvToolBarFormPatched::AddHelpButton() {
  helpButton_ = new QToolButton(this);
  helpButton_->setObjectName(QStringLiteral("HelpButton"));
  helpButton_->setText(QStringLiteral("Nápověda"));
  helpButton_->setIcon(PictureIcon(QStringLiteral("HELP")));
  helpButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  helpButton_->setAutoRaise(true);
  helpButton_->setFocusPolicy(Qt::NoFocus);
  PlaceHelpButton();
  // The help context is read at the click, not here, so a value set after construction still
  // counts.
  connect(helpButton_, &QToolButton::clicked, this, [this] { ShowHelp(this, helpContext_); });
  // Without help to show the button would do nothing.
  helpButton_->setVisible(HelpAvailable());
  helpButton_->raise();
}

void TAdvToolBarFormPatched::ApplyColours() {
  QList<QWidget*> controls;
  QList<TStyleKind> kinds;
  // ApplyThemeColours gets two lists matched by position; adding to both here, and skipping a null
  // part in both, keeps them in step.
  auto add = [&](QWidget* w, TStyleKind kind) {
    if (!w) return;
    controls.append(w);
    kinds.append(kind);
  };
  add(this, TPlainStyle::Standard);
  add(statusBar_, TPlainStyle::Standard);
  // Only a title panel takes the title look: for a plain label heading the
  // same number is the paler header colour, and it keeps the window's text colour.
  if (qobject_cast<TLabelPanel*>(headerPanel_)) add(headerPanel_, TLabelPanelStyle::Title);
  add(panelStrip_, TStripStyle::MenuButtons);
  ApplyThemeColours(CurrentTheme(), controls, kinds);
}

void TAdvToolBarFormPatched::Translate() {
  TAllData* tables = UiTables();
  translated_ = TranslateForm(this, tables ? tables->GetObject(ldTranslator) : nullptr);
}

// Serves controls added after construction: they are translated first and hooked afterwards, with
// no check for an empty tooltip.
void TAdvToolBarFormPatched::TranslateControls(const QList<QObject*>& controls) {
  TAllData* tables = UiTables();
  TranslateForm(this, tables ? tables->GetObject(ldTranslator) : nullptr, controls);
  for (QObject* o : controls)
    if (o && o->isWidgetType()) HookStatusHint(static_cast<QWidget*>(o));
}

void TAdvToolBarFormPatched::HookStatusHint(QWidget* control) {
  // The property marks a control as hooked and is also what eventFilter tests, so a control
  // without it keeps its ordinary tooltip.
  if (!control || control->property("statusHint").toBool()) return;
  control->setProperty("statusHint", true);
  control->installEventFilter(this);
}

void TAdvToolBarFormPatched::HookStatusHints() {
  if (!statusBar_) return;
  for (QWidget* w : findChildren<QWidget*>())
    if (!w->toolTip().isEmpty()) HookStatusHint(w);
  // A QAction is no widget and gets no enter event, so its hovered signal stands in. The property
  // matters more here than for widgets: a second connection would run ShowHint twice for each
  // hover.
  for (QAction* action : findChildren<QAction*>())
    if (!action->property("statusHint").toBool()) {
      action->setProperty("statusHint", true);
      connect(action, &QAction::hovered, this, [this, action] { ShowHint(action); });
    }
  // A menu item's hint goes with its menu.
  for (QMenu* menu : findChildren<QMenu*>())
    if (!menu->property("statusHint").toBool()) {
      menu->setProperty("statusHint", true);
      connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        for (QAction* action : menu->actions()) HideHintOf(action);
      });
    }
}

bool TAdvToolBarFormPatched::eventFilter(QObject* watched, QEvent* event) {
  // The property is asked only for the four events it changes: every event of the window passes here.
  const QEvent::Type type = event->type();
  const bool hintEvent =
      type == QEvent::ToolTip || type == QEvent::Enter || type == QEvent::MouseMove || type == QEvent::Leave;
  if (hintEvent && watched->property("statusHint").toBool()) {
    switch (type) {
      case QEvent::ToolTip: return true;  // the hint goes to the status bar instead
      case QEvent::Enter:
      case QEvent::MouseMove: ShowHint(watched); break;
      case QEvent::Leave: HideHintOf(watched); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace {
QString StatusHintTextOf(QObject* control) {
  if (auto* action = qobject_cast<QAction*>(control)) return action->toolTip();
  // The percentage is filled into the literal alone, so a percent sign in the tooltip is left as
  // it is. A tooltip "Zoom" at value 80 gives "Zoom 80%".
  if (auto* slider = qobject_cast<QSlider*>(control))
    return slider->toolTip() + QStringLiteral(" %1%").arg(slider->value());
  if (control->isWidgetType()) return static_cast<QWidget*>(control)->toolTip();
  return {};
}
}  // namespace

// The panel text is set before the marquee is considered, since ShowStatusMarquee clears the
// panels itself when the text does not fit.
void TAdvToolBarFormPatched::ShowHint(QObject* control) {
  if (!statusBar_) return;
  QLabel* panel = statusBar_->Panel(hintPanelIndex_);
  const QString text = StatusHintTextOf(control);
  if (panel) panel->setText(text);
  ShowStatusMarquee(text, hintPanelIndex_);
}

// The hint goes with the pointer, but only the leaving control's own text:
// a message put there since stays.
void TAdvToolBarFormPatched::HideHintOf(QObject* control) {
  if (!statusBar_) return;
  QLabel* panel = statusBar_->Panel(hintPanelIndex_);
  const QString own = StatusHintTextOf(control);
  if (!panel || own.isEmpty() || panel->text() != own) return;
  panel->clear();
  ShowStatusMarquee(QString(), hintPanelIndex_);
}

// Decides between plain panel text and the marquee by the room right of the panel. In a bar 800
// pixels wide with the panel at 200, the room is 800 - 200 - 50 = 550; a wider text runs as a
// marquee, and a shorter one ends a marquee that is running.
void TAdvToolBarFormPatched::ShowStatusMarquee(const QString& text, int index) {
  if (!statusBar_ || !marquee_) return;
  const int offset = std::max(8, statusBar_->PanelLeft(index));
  const int room = statusBar_->width() - offset - 50;
  if (room < fontMetrics().horizontalAdvance(text)) {
    // Mouse moves bring the same hint again and again; without this return the marquee would start
    // over at each move.
    if (marquee_->IsRunning() && marquee_->text() == text) return;
    // The panel texts are saved only when no marquee is running. Going from one long hint to the
    // next, the panels are already cleared, and saving again would replace the kept texts with
    // blanks.
    if (!marquee_->IsRunning()) {
      coveredPanels_.clear();
      for (int i = 0; i < statusBar_->PanelCount(); ++i)
        coveredPanels_ << (i == index ? QString() : statusBar_->Panel(i)->text());
    }
    marquee_->Stop();
    statusBar_->ClearPanels();
    marquee_->setText(text);
    const int frame = statusBar_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, statusBar_);
    marquee_->setGeometry(offset, frame, room, statusBar_->height() - 2 * frame);
    // The filled background in the bar's own palette keeps whatever lies under the marquee from
    // showing through.
    marquee_->setAutoFillBackground(true);
    marquee_->setPalette(statusBar_->palette());
    marquee_->show();
    marquee_->raise();
    marquee_->Start(kMarqueeStartOffset);
    return;
  }
  // Leaves the panel at index alone, because the caller has just set or cleared it.
  if (marquee_->IsRunning()) {
    marquee_->Stop();
    marquee_->hide();
    // Counts and states shown before the long hint come back; a text set since stays.
    for (int i = 0; i < coveredPanels_.size() && i < statusBar_->PanelCount(); ++i)
      if (i != index && statusBar_->Panel(i)->text().isEmpty()) statusBar_->Panel(i)->setText(coveredPanels_[i]);
    coveredPanels_.clear();
  }
}

// Clears the listed panels of the given bar, or of the window's own when bar is null. Unless the
// hint is to be kept, the hint panel is emptied too, and the empty text passed on ends a running
// marquee.
void TAdvToolBarFormPatched::ClearStatusPanels(const QList<int>& panels, TFormStatusBar* bar, TStatusHint hint) {
  if (!bar) bar = statusBar_;
  if (!bar) return;
  for (int index : panels)
    if (QLabel* panel = bar->Panel(index)) panel->clear();
  if (hint == TStatusHint::Keep) return;
  if (QLabel* hintPanel = bar->Panel(hintPanelIndex_)) hintPanel->clear();
  ShowStatusMarquee(QString(), hintPanelIndex_);
}

QToolButton* TAdvToolBarFormPatched::AddCaptionButton(int left, int width, const QString& picture) {
  auto* button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(PictureIcon(picture));
  // In the help button's row and as high (the button's own height without it).
  const QRect row = helpButton_ ? helpButton_->geometry() : QRect(QPoint(), button->sizeHint());
  button->setGeometry(left, row.top(), width, row.height());
  button->setProperty("tag", width);
  button->show();
  button->raise();
  return button;
}

void TAdvToolBarFormPatched::MarkModified(QWidget* control, bool modified) {
  // With marking switched off in the settings nothing is recoloured, and that includes taking a
  // mark away.
  if (!control || !UiSettings().Modified) return;
  const TTolvaColors& theme = CurrentTheme();
  // Edits and labelled fields show the mark on their label, whose normal colour is the theme's
  // header font. A check box carries its own text, so below it returns to the ordinary font colour
  // instead.
  const TColor color = modified ? static_cast<TColor>(UiSettings().ModColor) : theme.FontHeader;
  if (auto* edit = qobject_cast<TEditBtn*>(control)) {
    SetTextColor(edit->Label(), color);
    edit->Edit()->setModified(modified);
    edit->update();
  } else if (auto* field = qobject_cast<TLabeledField*>(control)) {
    SetTextColor(field->Label(), color);
  } else if (auto* check = qobject_cast<TOfficeCheckBox*>(control)) {
    SetTextColor(check, modified ? color : theme.Font);
  }
}

void TAdvToolBarFormPatched::MarkModifiedAll(const QList<QWidget*>& controls, bool modified) {
  for (QWidget* control : controls) MarkModified(control, modified);
}

// Does nothing when the window already has a tab set, whether built here or found by FindParts. A
// first caption that is a JSON array replaces the whole list: the single caption ["A","B"] gives
// two tabs, A and B.
void TAdvToolBarFormPatched::BuildTabSet(const QStringList& captions, std::function<void(int)> onChange) {
  if (tabSet_ || captions.isEmpty()) return;
  QStringList items = captions;
  if (IsJSONArrayText(StrToUTF8(captions.first()))) items = JSONToStringList(StrToUTF8(captions.first()));
  tabSet_ = new TOfficeTabSet(this);
  tabSet_->setObjectName(QStringLiteral("TabSet"));
  tabSet_->setDrawBase(false);
  tabSet_->setExpanding(false);
  // One tab row: its height is the style sheet's tab rule, as for every tab set.
  for (const QString& caption : items) tabSet_->addTab(caption);
  // Goes right below the header panel: a header at layout index 0 puts the tabs at 1, and without
  // a header they come first.
  layout_->insertWidget(headerPanel_ ? layout_->indexOf(headerPanel_) + 1 : 0, tabSet_);
  // Connected after the tabs are added because QTabBar emits currentChanged for the first tab
  // added; onChange therefore hears only later changes.
  if (onChange) connect(tabSet_, &QTabBar::currentChanged, this, std::move(onChange));
  ApplyStyle(tabSet_, TTabSetStyle::Main, CurrentTheme());
  // The tab set is the newer child and would otherwise lie over the button.
  if (helpButton_) helpButton_->raise();
}

void TAdvToolBarFormPatched::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The help button stays at the top right, where the caption bar's buttons are.
  if (helpButton_) PlaceHelpButton();
}

void TAdvToolBarFormPatched::PlaceHelpButton() {
  const QSize hint = helpButton_->sizeHint();
  // The button grows with a longer translated text but keeps its minimum. With a size hint of 95
  // in a window 1000 wide, it is 95 wide and starts at 1000 - 95 - 8 = 897.
  helpButton_->resize(std::max(kHelpButtonWidth, hint.width()), hint.height());
  helpButton_->move(width() - helpButton_->width() - 8, 4);  // pixels: beside the caption bar's buttons
}

void TAdvToolBarFormPatched::showEvent(QShowEvent* event) {
  // Placement is handled at the first show only, so a window hidden and shown again stays where
  // the user left it.
  if (!placementRestored_) {
    placementRestored_ = true;
    // A window embedded in another keeps no placement of its own.
    const QRect before = geometry();
    if (!PlacementName().isEmpty() && isWindow())
      if (auto geometry = WindowPlacementStore().LoadPlacement(PlacementName())) restoreGeometry(*geometry);
    // A changed geometry is the sign that a stored placement was restored; one equal to the
    // current geometry counts as a new window.
    if (isWindow()) PlaceOnScreen(geometry() != before);
  }
  QWidget::showEvent(event);
}

namespace {

// The window system's frame of a window; before its first show it is not
// known yet, and a shown window's frame stands for it (the same decorations).
QMargins FrameMarginsOf(const QWidget* window) {
  // Null margins mean the frame is not known yet, so the search goes on to another visible window
  // that has a frame. If none is found, the frame counts as zero.
  if (const QWindow* own = window->windowHandle(); own && !own->frameMargins().isNull()) return own->frameMargins();
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != window && other->isVisible() && other->windowHandle() &&
        !other->windowFlags().testFlag(Qt::FramelessWindowHint) && !other->windowHandle()->frameMargins().isNull())
      return other->windowHandle()->frameMargins();
  return {};
}

}  // namespace

void TAdvToolBarFormPatched::PlaceOnScreen(bool stored) {
  // A maximized or full-screen window gets its geometry from the window system, so fitting it
  // would work against that state.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
  // The active window can be this one, and a hidden owner gives no useful position; either way the
  // window is placed without an owner.
  if (owner == this || (owner && !owner->isVisible())) owner = nullptr;
  // A stored placement stays on the screen it was put on; a new window opens on its owner's.
  QScreen* where = stored ? QGuiApplication::screenAt(geometry().center()) : nullptr;
  // Also reached when a stored centre lies on no present screen, for example after a monitor was
  // unplugged.
  if (!where) where = owner ? owner->screen() : screen();
  if (!where) return;
  TWindowFit fit;
  fit.window = geometry();
  fit.minimum = minimumSize();
  fit.available = where->availableGeometry();
  if (owner) fit.owner = owner->frameGeometry();
  fit.stored = stored;
  fit.frame = FrameMarginsOf(this);
  const QRect placed = FitWindowIntoScreen(fit);
  // The geometry is set only when the fit changed it, which spares a needless move or resize.
  if (placed != fit.window) setGeometry(placed);
}

void TAdvToolBarFormPatched::closeEvent(QCloseEvent* event) {
  // Uses the same two conditions as showEvent, so a placement is saved just for windows that would
  // load it again.
  if (!PlacementName().isEmpty() && isWindow()) WindowPlacementStore().SavePlacement(PlacementName(), saveGeometry());
  QWidget::closeEvent(event);
}
