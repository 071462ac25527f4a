/*
 * Builds a window of four bands in one column: a title strip, a group box around a text browser, a
 * foot with two buttons and a status bar. The constructor adds the bands to the base's FormLayout
 * from top to bottom, so the order of its steps, BuildFoot included, is the order on screen. The
 * page itself is not filled here; it is reached through HtmlInfo. An event filter on the window,
 * the status bar and the foot's panels wipes the status bar's hint when the mouse moves over them.
 */
#include "ui/dialogs/html_view_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/measure_helpers.h"
#include "ui/theme/button_pictures.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"

THTMLViewForm::THTMLViewForm(QWidget* owner) : TAdvToolBarFormPatched(owner) {
  setObjectName(QStringLiteral("HTMLViewForm"));
  resize(SizeInFontUnits(*this, 49, 50));
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setText(QStringLiteral("Tolva Server"));
  panelTop_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelTop_->setIndent(16);
  panelTop_->setFixedHeight(BandHeight(*this));
  FormLayout()->addWidget(panelTop_);

  groupBox_ = new TOfficeGroupBox(this);
  groupBox_->setObjectName(QStringLiteral("gb"));
  auto* gbLayout = new QVBoxLayout(groupBox_);
  gbLayout->setContentsMargins(8, 8, 8, 8);
  htmlinfo_ = new QTextBrowser(groupBox_);
  htmlinfo_->setObjectName(QStringLiteral("htmlinfo"));
  htmlinfo_->setFrameShape(QFrame::NoFrame);
  htmlinfo_->setOpenExternalLinks(false);
  gbLayout->addWidget(htmlinfo_);
  auto* gbHolder = new QWidget(this);
  auto* holderLayout = new QVBoxLayout(gbHolder);
  holderLayout->setContentsMargins(16, 16, 16, 16);
  holderLayout->addWidget(groupBox_);
  // Stretch 1 gives the page the height that the other bands leave over.
  FormLayout()->addWidget(gbHolder, 1);

  TTolvaPanel* bottom = BuildFoot();

  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {0, 0, 0, 400, 50}) status->AddPanel(width);
  FormLayout()->addWidget(status);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("timer"));
  // Five seconds, but the timer is not started here; whoever needs it connects and starts it
  // through Timer().
  timer_->setInterval(5000);
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(status), static_cast<QWidget*>(bottom)})
    w->installEventFilter(this);
  // Has to come after BuildFoot, which creates the buttons of this class.
  AssignPicturesByClass({"TTolvaGlowButton"}, this);
}

// The foot: Export at the left, a text in the middle, Zavřít at the right.
TTolvaPanel* THTMLViewForm::BuildFoot() {
  auto* bottom = new TTolvaPanel(this);
  panelBottom_ = bottom;
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  bottom->setFixedHeight(BandHeight(*this));
  TLabelPanel* left = bottom->GetPanel(bottom->AddPanel());
  left->setObjectName(QStringLiteral("PanelBottomLeft"));
  auto* leftLayout = new QHBoxLayout(left);
  leftLayout->setContentsMargins(16, 0, 0, 0);
  // Captions before translation are the Czech rows' texts.
  btn_export_ = new TTolvaGlowButton(QStringLiteral("Export"), left);
  btn_export_->setObjectName(QStringLiteral("btn_export"));
  leftLayout->addWidget(btn_export_);
  TLabelPanel* label = bottom->GetPanel(bottom->AddPanel());
  label->setObjectName(QStringLiteral("LabelPanel2"));
  bottom->SetClientAligned(label);
  TLabelPanel* right = bottom->GetPanel(bottom->AddPanel());
  right->setObjectName(QStringLiteral("PanelBottomRight"));
  auto* rightLayout = new QHBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 16, 0);
  btn_close_ = new TTolvaGlowButton(QStringLiteral("Zavřít"), right);
  btn_close_->setObjectName(QStringLiteral("btn_close"));
  rightLayout->addWidget(btn_close_);
  // close() sends a close event, so a modal run watching the window ends just as when the user
  // shuts it. The export button is not connected here.
  connect(btn_close_, &QPushButton::clicked, this, &QWidget::close);
  FormLayout()->addWidget(bottom);
  // Their hints go to the status bar as the window's own do.
  left->installEventFilter(this);
  right->installEventFilter(this);
  return bottom;
}

THTMLViewForm::~THTMLViewForm() = default;

void THTMLViewForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  // Widgets and styles pair by position: close gets Dialog, export gets Report. Keep both lists in
  // the same order and length.
  ApplyThemeColours(CurrentTheme(), {btn_close_, btn_export_}, {TButtonStyle::Dialog, TButtonStyle::Report});
  ApplyThemeColours(CurrentTheme(), {groupBox_, panelBottom_}, {TPlainStyle::Standard, TStripStyle::Panel});
}

bool THTMLViewForm::eventFilter(QObject* watched, QEvent* event) {
  // The move is only looked at, not swallowed: the base still gets the event and decides the
  // return value. A negative index means there is no hint panel to clear.
  if (event->type() == QEvent::MouseMove && FormStatusBar() && HintPanelIndex() >= 0)
    if (QLabel* hint = FormStatusBar()->Panel(HintPanelIndex())) hint->clear();
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}
