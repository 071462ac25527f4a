#include "ui/theme/theme_apply.h"

#include <QLabel>
#include <QStyle>

#include "ui/base_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/font_selector.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/html_viewer.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/office_controls.h"
#include "ui/theme/picture_store.h"
#include "ui/controls/search_edit.h"
#include "ui/controls/spin_edit.h"
#include "ui/controls/tolva_panel.h"
#include "ui/ui_context.h"

namespace {

void SetKind(QWidget* control, int kind) {
  if (control->property("styleKind").toInt() == kind && control->property("styleKind").isValid()) return;
  control->setProperty("styleKind", kind);
  // Property selectors of the style sheet are read when a widget is polished.
  control->style()->unpolish(control);
  control->style()->polish(control);
  control->update();
}

// Its own font: the UI family and size, whatever the parent's is.
void SetUiFont(QWidget* control) {
  QFont font = control->font();
  font.setFamily(UiFont().family());
  font.setPointSizeF(UiFont().pointSizeF());
  control->setFont(font);
}

// Link colours are no part of the program's style sheet (and the widget's
// palette gives way to it): the document's own style sheet carries them, for
// the text loaded after this.
void StyleHtmlViewer(THTMLViewer* viewer, int kind, const TTolvaColors& t) {
  SetKind(viewer, kind);
  viewer->document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(ColorToHtml(t.Caption)));
  QFont font = viewer->document()->defaultFont();
  font.setFamily(UiFont().family());
  viewer->document()->setDefaultFont(font);
}

void StyleLabelPanel(TLabelPanel* panel, int kind, const TTolvaColors& t) {
  QFont font = UiFont();
  switch (kind) {
    case 0: panel->setFontColor(t.FontHeader); panel->setColor(t.PanelFilter); break;
    case 1:
      panel->setFontColor(t.Font);
      panel->setColor(t.Panel);
      font.setPointSize(StandardDPI() ? 12 : 11);
      break;
    case 2: panel->setFontColor(t.Font); panel->setColor(t.PanelMetro); break;
    case 10:
      panel->setFontColor(t.Font);
      panel->setColor(t.Panel);
      panel->setBorderColor(t.vtLine);
      break;
    default: return;
  }
  panel->setFont(font);
  panel->setProperty("styleKind", kind);
}

void StyleGlowButton(QPushButton* button, int kind, const TTolvaColors& t) {
  if (kind < 0 || kind == 5 || kind > 10) return;
  SetKind(button, kind);
  auto* glow = qobject_cast<TTolvaGlowButton*>(button);
  if (!glow) return;
  const bool out = glow->dropDownOutSide();
  switch (kind) {
    case 0: glow->setDropDownColor(out ? t.GroupBox : t.Font); break;
    case 1: glow->setDropDownColor(out ? t.Button : t.ButtonFont); break;
    case 2: glow->setDropDownColor(out ? t.ButtonMenu : t.GroupBox); break;
    case 3: glow->setDropDownColor(t.ButtonReportFont); break;
    case 8: glow->setDropDownColor(out ? t.ButtonReport : t.GroupBox); break;
    case 10: glow->setDropDownColor(out ? t.GroupBox : t.Font); break;
    default: break;
  }
  if (glow->useCheckGlyph()) {
    const TColor normal = kind == 0 ? t.ButtonEdit : kind == 1 ? t.Button : kind == 2 ? t.ButtonMenu
                        : kind == 3 ? t.ButtonReport : kind == 4 ? t.GroupBox
                        : kind == 7 || kind == 10 ? t.ButtonPanel : t.Form;
    glow->setCheckGlyph(PictureByName(IsLightColor(DarkerColor(normal, 20)) ? "CHECK" : "CHECKWHITE", 16));
  }
}

void StyleTolvaPanel(TTolvaPanel* strip, int kind, const TTolvaColors& t) {
  if (kind < 0 || kind > 3) return;
  strip->setColor(t.GroupBox);
  const TColor inner = kind == 0 ? t.Panel : t.Form;
  strip->setColorPanel(inner);
  strip->setColorMargin(inner);
  strip->setProperty("styleKind", kind);
  if (kind < 2) return;
  for (int i = 0; i < strip->PanelCount(); ++i) {
    TLabelPanel* panel = strip->GetPanel(i);
    panel->setFontColor(t.FontHeader);
    panel->setFont(UiFont());
    for (auto* button : panel->findChildren<QPushButton*>())
      StyleGlowButton(button, kind == 3 ? 6 : (button->isFlat() ? 8 : 2), t);
  }
}

}  // namespace

int StyleKindOf(const QWidget* control) {
  const QVariant kind = control ? control->property("styleKind") : QVariant();
  return kind.isValid() ? kind.toInt() : -1;
}

void ApplyStyle(QWidget* control, int kind, const TTolvaColors& theme) {
  if (!control) return;
  if (auto* bar = qobject_cast<TFormStatusBar*>(control)) return SetKind(bar, kind);
  if (auto* search = qobject_cast<TSearchEdit*>(control)) {
    SetUiFont(search);
    return SetKind(search, kind);
  }
  if (auto* strip = qobject_cast<TTolvaPanel*>(control)) return StyleTolvaPanel(strip, kind, theme);
  if (auto* panel = qobject_cast<TLabelPanel*>(control)) return StyleLabelPanel(panel, kind, theme);
  if (qobject_cast<TAdvToolBarFormPatched*>(control)) return SetKind(control, kind);
  if (auto* button = qobject_cast<QPushButton*>(control)) return StyleGlowButton(button, kind, theme);
  if (qobject_cast<TOfficeTabSet*>(control)) return SetKind(control, kind >= 0 && kind <= 2 ? kind : 0);
  if (qobject_cast<TOfficeGroupBox*>(control) || qobject_cast<TEditBtn*>(control) ||
      qobject_cast<TListCombo*>(control))
    return SetKind(control, kind);
  if (qobject_cast<TSpinEdit*>(control) || qobject_cast<TOfficeFontSelector*>(control)) {
    SetUiFont(control);
    return SetKind(control, kind);
  }
  if (auto* viewer = qobject_cast<THTMLViewer*>(control)) return StyleHtmlViewer(viewer, kind, theme);
}

void ApplyLabelStyle(QLabel* label, int kind, const TTolvaColors& theme) {
  if (!label || kind < 0 || kind > 1) return;
  QFont font = label->font();
  font.setFamily(UiFont().family());
  if (kind == 0) font.setPointSizeF(UiFont().pointSizeF());
  label->setFont(font);
  SetKind(label, kind);
}

void ApplyThemeColours(const TTolvaColors& theme, const QList<QWidget*>& controls, const QList<int>& kinds) {
  for (int i = 0; i < controls.size() && i < kinds.size(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(controls[i]))
      ApplyLabelStyle(label, kinds[i], theme);
    else
      ApplyStyle(controls[i], kinds[i], theme);
  }
}
