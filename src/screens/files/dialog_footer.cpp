/*
 * Adds a button row and then a status bar to the end of the form's layout and returns the row and
 * its buttons, with no click connected. Call it after the form's own content has been added, since
 * the layout keeps the order of the calls.
 */
#include "screens/files/dialog_footer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/base_form.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/theme/button_pictures.h"

TDialogFooter AddOkCancelFooter(TAdvToolBarFormPatched& form) {
  TDialogFooter footer;
  // The buttons take their translated widths: a plain row, not fixed panels.
  footer.bottom = new QWidget(&form);
  footer.bottom->setObjectName(QStringLiteral("PanelBottom"));
  auto* bottomLayout = new QHBoxLayout(footer.bottom);
  bottomLayout->setContentsMargins(16, 6, 16, 6);
  // The stretch comes first and takes the spare width, which pushes both buttons to the right.
  bottomLayout->addStretch(1);
  footer.ok = new TTolvaGlowButton(QStringLiteral("&Ok"), footer.bottom);
  footer.ok->setObjectName(QStringLiteral("btn_ok"));
  footer.ok->setDefault(true);
  footer.cancel = new TTolvaGlowButton(QStringLiteral("Zrušit"), footer.bottom);
  footer.cancel->setObjectName(QStringLiteral("btn_cancel"));
  bottomLayout->addWidget(footer.ok);
  bottomLayout->addWidget(footer.cancel);
  form.FormLayout()->addWidget(footer.bottom);

  auto* status = new TFormStatusBar(&form);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {0, 300, 0}) status->AddPanel(width);
  form.FormLayout()->addWidget(status);
  // Runs once both buttons exist, as it picks them by class name.
  AssignPicturesByClass({"TTolvaGlowButton"}, &form);
  return footer;
}
