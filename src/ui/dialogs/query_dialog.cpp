/*
 * Lays out the dialog and runs it to an answer. The constructor creates the parts, most of the
 * optional ones hidden, and the setters fill and reveal them. Execute then calls Build, which
 * places a hosted panel and picks the default button, arms the auto-close timer and passes the
 * dialog to RunModal. Buttons, the timer, Esc and the close box all end in done, and the result
 * given there becomes Execute's answer. Build works only once, so buttons, default answer and
 * input type have to be set before the first Execute. Progress messages arrive beside this through
 * the dialog's own message window and move the bar.
 */
#include "ui/dialogs/query_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "ui/control_registry.h"
#include "ui/dialogs/modal_run.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/controls/glow_button.h"
#include "ui/measure_helpers.h"
#include "ui/theme/picture_store.h"
#include "ui/controls/status_marquee.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

constexpr int kIconSize = 40;
constexpr int kMinimisedAutoCloseMs = 5000;

// Kinds without a fixed picture, qiNone and qiWarning among them, give an empty name; SetIcon then
// falls back to the caller's picture.
QString IconPictureOf(int kind) {
  switch (kind) {
    case qiQuestion: return QStringLiteral("question");
    case qiError: return QStringLiteral("error");
    case qiInformation: return QStringLiteral("info");
    case qiShield: return QStringLiteral("ushield");
    default: return {};
  }
}

// Found by object name among the top-level windows; null when there is none, which the constructor
// checks before it asks for the minimised state.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("MainForm")) return w;
  return nullptr;
}

}  // namespace

// The Qt parent is the owner's whole window, not the owner itself, so the dialog is freed with
// that window and Execute centres on it. Without an owner it has no parent and is not centred.
TTolvaQueryDialog::TTolvaQueryDialog(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
  setObjectName(QStringLiteral("QueryDialog"));
  // A dialog has a title and a close box, never minimise or maximise buttons.
  // Without the customise hint the window system is told "all decorations" and adds them anyway.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QApplication::applicationName());
  setAttribute(Qt::WA_StyledBackground);
  setSizeGripEnabled(false);

  iconLabel_ = new QLabel(this);
  iconLabel_->setObjectName(QStringLiteral("Icon"));
  iconLabel_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  iconLabel_->hide();
  instruction_ = new QLabel(this);
  instruction_->setObjectName(QStringLiteral("Instr"));
  instruction_->setWordWrap(true);
  QFont big = instruction_->font();
  // A quarter larger than the dialog's font: 12 points become 15. The extra label gets the same
  // font, as it stands in the instruction's place.
  big.setPointSizeF(big.pointSizeF() * 1.25);
  instruction_->setFont(big);
  content_ = new QLabel(this);
  content_->setObjectName(QStringLiteral("Content"));
  content_->setWordWrap(true);
  content_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Short messages keep one comfortable line length instead of wrapping early.
  content_->setMinimumWidth(FontUnits(*content_, 21));
  instruction_->setMinimumWidth(FontUnits(*instruction_, 21));
  extraLabel_ = new QLabel(this);
  extraLabel_->setObjectName(QStringLiteral("ExtraLabel"));
  extraLabel_->setFont(big);
  extraLabel_->setWordWrap(true);
  extraLabel_->hide();
  extraEdit_ = new TEditBtn(this);
  extraEdit_->setObjectName(QStringLiteral("ExtraEdit"));
  SetupEditBtn(extraEdit_, ekText, 0);
  extraEdit_->setFixedWidth(FontUnits(*extraEdit_, 19));
  extraEdit_->hide();
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("InputEdit"));
  edit_->hide();
  verify_ = new QCheckBox(this);
  verify_->setObjectName(QStringLiteral("Verification"));
  verify_->hide();

  auto* main = new QWidget(this);
  main->setObjectName(QStringLiteral("DialogBody"));
  main->setAttribute(Qt::WA_StyledBackground);
  auto* mainRow = new QHBoxLayout(main);
  mainRow->setContentsMargins(16, 16, 20, 12);
  mainRow->setSpacing(14);
  mainRow->addWidget(iconLabel_, 0, Qt::AlignTop);
  body_ = new QVBoxLayout();
  body_->setSpacing(10);
  body_->addWidget(instruction_);
  body_->addWidget(extraLabel_);
  body_->addWidget(extraEdit_, 0, Qt::AlignLeft);
  body_->addWidget(content_);
  body_->addWidget(edit_);
  mainRow->addLayout(body_, 1);

  footer_ = new QWidget(this);
  footer_->setObjectName(QStringLiteral("DialogFooter"));
  footer_->setAttribute(Qt::WA_StyledBackground);
  auto* footerColumn = new QVBoxLayout(footer_);
  footerColumn_ = footerColumn;
  footerColumn->setContentsMargins(16, 8, kFooterRight, kButtonBottom);
  footerColumn->setSpacing(6);
  progress_ = new QProgressBar(footer_);
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(1);
  progress_->setFixedHeight(progress_->fontMetrics().height());
  progress_->hide();
  footerColumn->addWidget(progress_);
  statusLabel_ = new QLabel(footer_);
  statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
  statusLabel_->setTextFormat(Qt::RichText);
  statusLabel_->hide();
  marquee_ = new TStatusMarquee(footer_);
  marquee_->setObjectName(QStringLiteral("StatusMarquee"));
  marquee_->setFixedHeight(marquee_->fontMetrics().height() * 3 / 2);
  marquee_->hide();
  footerColumn->addWidget(statusLabel_);
  footerColumn->addWidget(marquee_);
  footerColumn->addWidget(verify_);
  auto* row = new QHBoxLayout();
  buttonLine_ = row;
  row->setSpacing(8);
  row->addStretch(1);
  // The buttons have a row widget of their own, so AddButton can append and AddHelpButton insert
  // at the front while the stretch before the row keeps all of it to the right.
  buttonRow_ = new QWidget(footer_);
  auto* buttons = new QHBoxLayout(buttonRow_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(6);
  row->addWidget(buttonRow_, 0, Qt::AlignRight);
  footerColumn->addLayout(row);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(main, 1);
  column->addWidget(footer_);
  // The window cannot become smaller than its contents need, even when parts are shown later.
  // SetSizeable replaces this constraint.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  // The handler may hold a plain this, because the dialog owns the message window and frees it
  // with its other members.
  messages_ = std::make_unique<TMessageWindow>([this](TWindowMessage& m) { OnProgress(m); });

  // A question asked while the main window is minimised goes away by itself.
  if (QWidget* mainWindow = MainWindow(); mainWindow && mainWindow->isMinimized()) autoCloseMs_ = kMinimisedAutoCloseMs;
}

TTolvaQueryDialog::~TTolvaQueryDialog() {
  // A hosted panel belongs to its own window: hand it back before the dialog goes.
  if (inputControl_ && inputControl_->window() == this) {
    // Left as a child, the panel would be deleted by the dialog's destructor while its home still
    // points to it. A panel that was never taken over, or has moved to another window since, fails
    // the test and stays where it is.
    inputControl_->hide();
    inputControl_->setParent(inputHome_);
  }
  AllControls().Unregister({this});
}

// Text of nothing but blanks counts as none, so Build hides the label; other text keeps its
// blanks.
void TTolvaQueryDialog::SetInstruction(const QString& text) { instruction_->setText(text.trimmed().isEmpty() ? QString() : text); }
void TTolvaQueryDialog::SetContent(const QString& text) { content_->setText(text); }
QString TTolvaQueryDialog::Instruction() const { return instruction_->text(); }
QString TTolvaQueryDialog::Content() const { return content_->text(); }

// The kind's own picture wins over pictureName, and the stock warning picture comes last: qiError
// with a name still shows "error", qiWarning shows the name if given and "warning" if not. When no
// picture is found, the icon is hidden and its room goes to the text.
void TTolvaQueryDialog::SetIcon(int kind, const QString& pictureName) {
  QString name = IconPictureOf(kind);
  if (name.isEmpty()) name = pictureName;
  if (name.isEmpty() && kind == qiWarning) name = QStringLiteral("warning");
  const QPixmap picture = PictureByName(name, kIconSize);
  iconLabel_->setPixmap(picture);
  iconLabel_->setVisible(!picture.isNull());
}

// The answer follows from the number of buttons added before: the third one is named Button2 and
// answers 102. It is stored as a property for getButton and captured by value for the click, which
// goes through done so that the close handler can refuse it.
QPushButton* TTolvaQueryDialog::AddButton(const QString& text) {
  auto* button = new TTolvaGlowButton(text, buttonRow_);
  const int result = kQueryFirstButton + static_cast<int>(buttons_.size());
  button->setObjectName(QStringLiteral("Button%1").arg(buttons_.size()));
  button->setProperty("modalResult", result);
  // Return presses the button with the focus; the default one while the focus is elsewhere.
  button->setAutoDefault(true);
  buttonRow_->layout()->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  buttons_.append(button);
  ApplyStyle(button, TButtonStyle::Dialog, CurrentTheme());
  return button;
}

// Searches the answer buttons only; the help button is not in the list and has no answer.
QPushButton* TTolvaQueryDialog::getButton(int modalResult) const {
  for (QPushButton* button : buttons_)
    if (button->property("modalResult").toInt() == modalResult) return button;
  return nullptr;
}

// Only remembers the answer, so the button itself may be added later; Build looks it up.
void TTolvaQueryDialog::SetDefaultButton(int modalResult) { defaultResult_ = modalResult; }

void TTolvaQueryDialog::SetVerificationText(const QString& text) {
  verify_->setText(text);
  verify_->setVisible(!text.isEmpty());
}

void TTolvaQueryDialog::SetVerifyChecked(bool checked) { verify_->setChecked(checked); }
// An empty text means the check box was not offered, and a tick set in advance then counts for
// nothing.
bool TTolvaQueryDialog::VerifyChecked() const { return !verify_->text().isEmpty() && verify_->isChecked(); }

void TTolvaQueryDialog::SetInputText(const QString& text) { edit_->setText(text); }
QString TTolvaQueryDialog::InputText() const { return edit_->text(); }

// A second call only changes the context, which the click handler reads at the moment of the
// click. The button stands before the answer buttons but outside buttons_, so it shifts no answer.
void TTolvaQueryDialog::AddHelpButton(int context) {
  helpContext_ = context;
  if (!helpButton_) {
    helpButton_ = new QPushButton(PictureIcon(QStringLiteral("HELP")), QString(), footer_);
    helpButton_->setObjectName(QStringLiteral("HelpButton"));
    helpButton_->setFlat(true);
    helpButton_->setFocusPolicy(Qt::NoFocus);
    static_cast<QHBoxLayout*>(buttonRow_->layout())->insertWidget(0, helpButton_);
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelp(this, helpContext_); });
  }
  helpButton_->setVisible(HelpAvailable());
}

// The layout constraint has to go first, since it would replace the minimum size set by hand at
// the next layout pass. Qt hides a window whose flags change, so a dialog already on screen has to
// be shown again by the caller.
void TTolvaQueryDialog::SetSizeable(bool on) {
  if (sizeable_ == on) return;
  sizeable_ = on;
  if (on) {
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->setSizeConstraint(QLayout::SetDefaultConstraint);
    // A size hint of 300 by 150 gives a minimum of 316 by 190.
    setMinimumSize(sizeHint() + QSize(16, 40));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  } else {
    setMinimumSize(0, 0);
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->setSizeConstraint(QLayout::SetMinimumSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  }
  setSizeGripEnabled(on);
}

// Horizontal moves add up over the calls, and both right margins are worked out from the sum. A
// sum of 5 cuts the footer's margin from 12 to 7; a sum of -20 leaves it at 12 and adds 20 to the
// button line; a sum of 30 stops at the window's edge.
void TTolvaQueryDialog::MoveControls(int dx, int dy, int bottomDistance) {
  // The buttons sit at the footer's right and bottom edge: moving them is
  // moving those edges.
  buttonShift_ += dx;
  // Without a bottomDistance a positive dy moves down: 8 pixels and a dy of 3 leave 5, and the
  // edge at 0 is the limit.
  buttonBottom_ = bottomDistance >= 0 ? bottomDistance : std::max(0, buttonBottom_ - dy);
  footerColumn_->setContentsMargins(16, 8, std::clamp(kFooterRight - buttonShift_, 0, kFooterRight), buttonBottom_);
  buttonLine_->setContentsMargins(0, 0, std::max(0, -buttonShift_), 0);
  // The window's layout places the footer, the footer's own the buttons.
  layout()->activate();
  footerColumn_->activate();
}

void TTolvaQueryDialog::SetStatusText(const QString& text) {
  // Repeating the same text must not start a running marquee from the beginning.
  if (text == statusText_) return;
  statusText_ = text;
  // Markup takes no room on screen, so the width is measured on the plain text.
  QTextDocument plain;
  plain.setHtml(text);
  const int needed = QFontMetrics(instruction_->font()).horizontalAdvance(plain.toPlainText());
  // The line spans the footer; before the dialog shows, its width is not known yet.
  const int room = std::max(360, footer_->isVisible() ? footer_->width() - 32 : sizeHint().width() - 32);
  // A visible footer 500 wide leaves 468, so a text of 480 scrolls and one of 468 stands still. Up
  // to 360 nothing scrolls, however narrow the dialog.
  if (needed > room) {
    marquee_->setText(plain.toPlainText());
    statusLabel_->hide();
    marquee_->show();
    marquee_->Start(90);
    return;
  }
  marquee_->Stop();
  marquee_->hide();
  statusLabel_->setText(text);
  statusLabel_->show();
}


// The handle exists from construction on, so it can be given to a thread before Execute.
TWindowHandle TTolvaQueryDialog::Handle() const { return messages_->Handle(); }

// Percent is a step added to the bar, not a position: at 40 a step of 10 gives 50, at 95 it is
// held at 99, and the next one starts from 0 and gives 10. pkDone hides the bar but keeps its
// value.
void TTolvaQueryDialog::OnProgress(TWindowMessage& message) {
  if (message.message != WM_SERVICE_PROGRESS) return;
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (info.Kind == pkDone) {
    progress_->hide();
    return;
  }
  progress_->show();
  // A busy indicator, not a share: it starts again near the end and never fills.
  int position = progress_->value();
  if (position > 98) position = 0;
  progress_->setValue(std::min(99, position + info.Percent));
}

void TTolvaQueryDialog::Build() {
  if (built_) return;
  built_ = true;
  if (inputType_ == InputType::Edit) edit_->show();
  if (inputType_ == InputType::Custom && inputControl_) {
    // The old parent has to be noted before setParent, which replaces it; the destructor gives the
    // panel back to it.
    inputHome_ = inputControl_->parentWidget();
    inputControl_->setParent(this);
    body_->addWidget(inputControl_);
    // Qt hides a widget that changes its parent, so it has to be shown again.
    inputControl_->show();
  }
  content_->setVisible(!content_->text().isEmpty());
  instruction_->setVisible(!instruction_->text().isEmpty());
  QPushButton* byDefault = getButton(defaultResult_);
  // defaultResult_ is -1 unless set and then matches no button: of the buttons 100 and 101, the
  // last one, 101, becomes the default.
  if (!byDefault && !buttons_.isEmpty()) byDefault = buttons_.last();
  if (byDefault) {
    byDefault->setDefault(true);
    byDefault->setFocus();
  }
  // Comes after the default button's setFocus so that the edit keeps the focus; Enter typed there
  // still presses the default button.
  if (inputType_ == InputType::Edit) edit_->setFocus();
}

// A missing panel, or one freed since it was set, throws before anything is built. onCreated_ runs
// after Build, so it finds the layout complete and can move the focus, and before adjustSize, so
// what it shows is counted in the size.
int TTolvaQueryDialog::Execute() {
  if (inputType_ == InputType::Custom && !inputControl_)
    throw ETolvaException(TError::Err_invalid_value, {"No custom input control assigned"});
  Build();
  if (onCreated_) onCreated_(*this);
  QTimer autoClose;
  if (autoCloseMs_ >= 0) {
    autoClose.setSingleShot(true);
    // The time-out is below kQueryFirstButton, so onQueryClose_ is not asked. With this as the
    // context, the connection ends if the dialog is freed during the run.
    connect(&autoClose, &QTimer::timeout, this, [this] { done(kQueryTimedOut); });
    autoClose.start(autoCloseMs_);
  }
  if (parentWidget()) {
    // The size has to be settled before the move, which sets the top left corner: a dialog of 400
    // by 200 over a centre at 960, 540 goes to 761, 441.
    adjustSize();
    move(parentWidget()->window()->geometry().center() - rect().center());
  }
  // Freed with its owner while it ran: cancelled, and nothing of it is touched.
  const TModalAnswer answer = RunModal(*this, nullptr);
  return answer.Answered() ? answer.result : kQueryCancelled;  // Esc and the close box: kModalCancel
}

// F1 stops here; the other keys go on to QDialog, which turns Esc into a rejection and Enter into
// a press of the default button.
void TTolvaQueryDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelp(this, helpContext_);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Only answers from 100 up can be refused, so Esc, the close box and the time-out end the dialog
// whatever the handler thinks. A refusal returns before QDialog::done: the dialog stays visible
// and its nested loop goes on.
void TTolvaQueryDialog::done(int answer) {
  if (onQueryClose_ && answer >= kQueryFirstButton && !onQueryClose_(answer)) return;
  QDialog::done(answer);
}
