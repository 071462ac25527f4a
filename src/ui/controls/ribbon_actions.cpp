/*
 * Creates controls at run time and returns them, each owned by its parent widget. The longer
 * AddRibbonButton builds on the shorter one, which makes, sizes and styles the button, and then
 * adds picture and click handler. A null panel or box gives null, and nothing is created.
 */
#include "ui/controls/ribbon_actions.h"

#include <QToolButton>

#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/theme/picture_store.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"

namespace {
constexpr int kRibbonLeft = 12;
constexpr int kRibbonWidth = 67;
constexpr int kRibbonHeight = 94;
constexpr int kRibbonPicture = 32;
}  // namespace

TTolvaGlowButton* AddRibbonButton(const QString& name, TLabelPanel* panel) {
  if (!panel) return nullptr;
  auto* button = new TTolvaGlowButton(panel);
  button->setObjectName(name);
  button->setFlat(false);
  button->setGlyphAbove(true);
  button->setIconSize({kRibbonPicture, kRibbonPicture});
  // Only the left edge and the size are chosen here; y stays as the new button has it. The fixed
  // size below then keeps a layout from stretching the button.
  button->setGeometry(kRibbonLeft, button->y(), kRibbonWidth, kRibbonHeight);
  button->setFixedSize(kRibbonWidth, kRibbonHeight);
  ApplyStyle(button, TButtonStyle::Dialog, CurrentTheme());
  button->show();
  return button;
}

TTolvaGlowButton* AddRibbonButton(TLabelPanel* panel, const QString& name, const QString& pictureName,
                                  std::function<void()> onClick) {
  TTolvaGlowButton* button = AddRibbonButton(name, panel);
  if (!button) return nullptr;
  button->setIcon(PictureIcon(pictureName));
  // An empty function is not connected, since calling it would throw std::bad_function_call.
  if (onClick) QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
  return button;
}

TEditBtn* AddRibbonEdit(const QString& name, const QString& text, TLabelPanel* panel) {
  if (!panel) return nullptr;
  auto* edit = new TEditBtn(panel);
  edit->setObjectName(name);
  edit->Button()->setAutoRaise(true);
  edit->Label();
  edit->SetLabelPosition(TLabeledField::LabelPosition::Top);
  edit->SetLabelMargin(2);
  edit->setText(text);
  SetupEditBtn(edit, ekText, 0);
  edit->show();
  return edit;
}

TOfficeGroupBox* CloneGroupBox(const TOfficeGroupBox* box) {
  if (!box) return nullptr;
  // Only the box itself is copied, not the fields inside it or its object name.
  auto* clone = new TOfficeGroupBox(box->title(), box->parentWidget());
  clone->setMinimumSize(box->minimumSize());
  clone->setMaximumSize(box->maximumSize());
  clone->setSizePolicy(box->sizePolicy());
  // Set after the size limits, because setGeometry clamps to them.
  clone->setGeometry(box->geometry());
  // A child added to a visible parent stays hidden until it is shown; under a parent not yet shown
  // it appears together with it.
  if (box->parentWidget() && box->parentWidget()->isVisible()) clone->show();
  return clone;
}
