/*
 * Gives controls their look by style kind. ApplyThemeColours walks two parallel lists and sends
 * labels to ApplyLabelStyle and the rest to ApplyStyle, which picks a helper by the control's
 * class. Controls drawn by the style sheet end in SetKind, which stores the number and makes Qt
 * match the sheet's rules again. Strips and label panels get their colours through setters
 * instead, so they have to be styled again after a theme change, while sheet colours follow the
 * new sheet.
 */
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
  // An unset property also converts to 0, so without the validity test kind 0 would never be
  // stored and StyleKindOf would go on answering -1.
  if (control->property("styleKind").toInt() == kind && control->property("styleKind").isValid()) return;
  control->setProperty("styleKind", kind);
  // Property selectors of the style sheet are read when a widget is polished:
  // one not polished yet reads it when it is.
  if (!control->testAttribute(Qt::WA_WState_Polished)) return;
  // Changing a dynamic property does not make Qt match the sheet's selectors again; taking the
  // style off and putting it back does.
  control->style()->unpolish(control);
  control->style()->polish(control);
  control->update();
}

// Its own font: the UI family and size, whatever the parent's is.
void SetUiFont(QWidget* control) {
  // Starts from the control's present font so that weight and slant survive.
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

// An unknown number such as 3 leaves by the default case before font and property are set, so the
// panel keeps its earlier look and kind.
void StyleLabelPanel(TLabelPanel* panel, int kind, const TTolvaColors& t) {
  QFont font = UiFont();
  switch (static_cast<TLabelPanelStyle>(kind)) {
    case TLabelPanelStyle::Filter: panel->setFontColor(t.FontHeader); panel->setColor(t.PanelFilter); break;
    case TLabelPanelStyle::Title:
      panel->setFontColor(t.Font);
      panel->setColor(t.Panel);
      font.setPointSize(StandardDPI() ? 12 : 11);
      break;
    case TLabelPanelStyle::Metro: panel->setFontColor(t.Font); panel->setColor(t.PanelMetro); break;
    case TLabelPanelStyle::Bordered:
      panel->setFontColor(t.Font);
      panel->setColor(t.Panel);
      panel->setBorderColor(t.vtLine);
      break;
    default: return;
  }
  panel->setFont(font);
  panel->setProperty("styleKind", kind);
}

// The numbers run from 0 to 10 with a gap at 5, which a plain range test would let through.
bool IsButtonStyle(int kind) {
  return kind >= static_cast<int>(TButtonStyle::Edit) && kind <= static_cast<int>(TButtonStyle::PanelBordered) &&
         kind != 5;
}

// The colour a button of the kind is drawn in.
TColor ButtonColour(TButtonStyle kind, const TTolvaColors& t) {
  // These choices match the normal column of the table in ButtonRules, because the check glyph
  // must suit the face the sheet paints; change both together. Strip, Link and Plain take the
  // default, the form colour.
  switch (kind) {
    case TButtonStyle::Edit: return t.ButtonEdit;
    case TButtonStyle::Dialog: return t.Button;
    case TButtonStyle::Menu: return t.ButtonMenu;
    case TButtonStyle::Report: return t.ButtonReport;
    case TButtonStyle::GroupBox: return t.GroupBox;
    case TButtonStyle::Panel:
    case TButtonStyle::PanelBordered: return t.ButtonPanel;
    default: return t.Form;
  }
}

void StyleGlowButton(QPushButton* button, int number, const TTolvaColors& t) {
  if (!IsButtonStyle(number)) return;
  SetKind(button, number);
  auto* glow = qobject_cast<TTolvaGlowButton*>(button);
  if (!glow) return;
  const bool out = glow->dropDownOutSide();
  const auto kind = static_cast<TButtonStyle>(number);
  // For Dialog the colour is Button when out is true and ButtonFont when not. GroupBox, Strip,
  // Panel and Plain keep the drop-down colour they had.
  switch (kind) {
    case TButtonStyle::Edit: glow->setDropDownColor(out ? t.GroupBox : t.Font); break;
    case TButtonStyle::Dialog: glow->setDropDownColor(out ? t.Button : t.ButtonFont); break;
    case TButtonStyle::Menu: glow->setDropDownColor(out ? t.ButtonMenu : t.GroupBox); break;
    case TButtonStyle::Report: glow->setDropDownColor(t.ButtonReportFont); break;
    case TButtonStyle::Link: glow->setDropDownColor(out ? t.ButtonReport : t.GroupBox); break;
    case TButtonStyle::PanelBordered: glow->setDropDownColor(out ? t.GroupBox : t.Font); break;
    default: break;
  }
  // The test uses the face colour darkened by 20, not the face itself, to choose between the two
  // glyphs.
  if (glow->useCheckGlyph()) {
    const TColor normal = ButtonColour(kind, t);
    glow->setCheckGlyph(PictureByName(IsLightColor(DarkerColor(normal, 20)) ? "CHECK" : "CHECKWHITE", 16));
  }
}

void StyleTolvaPanel(TTolvaPanel* strip, int number, const TTolvaColors& t) {
  if (number < static_cast<int>(TStripStyle::Panel) || number > static_cast<int>(TStripStyle::FlatButtons)) return;
  const auto kind = static_cast<TStripStyle>(number);
  strip->setColor(t.GroupBox);
  const TColor inner = kind == TStripStyle::Panel ? t.Panel : t.Form;
  strip->setColorPanel(inner);
  strip->setColorMargin(inner);
  strip->setProperty("styleKind", number);
  // Buttons on Panel and Form strips keep the kinds they were given singly. On the other two the
  // loop below overwrites them, so a button that should differ has to be styled after its strip.
  if (kind == TStripStyle::Panel || kind == TStripStyle::Form) return;
  for (int i = 0; i < strip->PanelCount(); ++i) {
    TLabelPanel* panel = strip->GetPanel(i);
    panel->setFontColor(t.FontHeader);
    panel->setFont(UiFont());
    // The search goes down through nested widgets. On a MenuButtons strip a flat button becomes
    // Link (8) and another one Menu (2); on FlatButtons both become Strip (6).
    for (auto* button : panel->findChildren<QPushButton*>()) {
      const TButtonStyle style = kind == TStripStyle::FlatButtons ? TButtonStyle::Strip
                                 : button->isFlat()               ? TButtonStyle::Link
                                                                  : TButtonStyle::Menu;
      StyleGlowButton(button, static_cast<int>(style), t);
    }
  }
}

}  // namespace

int StyleKindOf(const QWidget* control) {
  const QVariant kind = control ? control->property("styleKind") : QVariant();
  return kind.isValid() ? kind.toInt() : -1;
}

// qobject_cast also accepts subclasses, so the order of the tests matters: a class derived from
// another one in this chain has to be tested before it.
void ApplyStyle(QWidget* control, TStyleKind styleKind, const TTolvaColors& theme) {
  if (!control) return;
  const int kind = styleKind.Value();
  if (auto* bar = qobject_cast<TFormStatusBar*>(control)) return SetKind(bar, kind);
  if (auto* search = qobject_cast<TSearchEdit*>(control)) {
    SetUiFont(search);
    return SetKind(search, kind);
  }
  if (auto* strip = qobject_cast<TTolvaPanel*>(control)) return StyleTolvaPanel(strip, kind, theme);
  if (auto* panel = qobject_cast<TLabelPanel*>(control)) return StyleLabelPanel(panel, kind, theme);
  if (qobject_cast<TAdvToolBarFormPatched*>(control)) return SetKind(control, kind);
  if (auto* button = qobject_cast<QPushButton*>(control)) return StyleGlowButton(button, kind, theme);
  // Unlike buttons and strips, a tab set does not ignore a number outside 0 to 2: 5 is stored as
  // 0.
  if (qobject_cast<TOfficeTabSet*>(control))
    return SetKind(control, kind >= 0 && kind <= static_cast<int>(TTabSetStyle::Items) ? kind : 0);
  if (qobject_cast<TOfficeGroupBox*>(control) || qobject_cast<TEditBtn*>(control) ||
      qobject_cast<TListCombo*>(control))
    return SetKind(control, kind);
  if (qobject_cast<TSpinEdit*>(control) || qobject_cast<TOfficeFontSelector*>(control)) {
    SetUiFont(control);
    return SetKind(control, kind);
  }
  if (auto* viewer = qobject_cast<THTMLViewer*>(control)) return StyleHtmlViewer(viewer, kind, theme);
}

void ApplyLabelStyle(QLabel* label, TLabelStyle style, const TTolvaColors& theme) {
  (void)theme;
  const int kind = static_cast<int>(style);
  if (!label || (style != TLabelStyle::Text && style != TLabelStyle::Heading)) return;
  QFont font = label->font();
  font.setFamily(UiFont().family());
  // Heading keeps the size the label already has.
  if (style == TLabelStyle::Text) font.setPointSizeF(UiFont().pointSizeF());
  label->setFont(font);
  SetKind(label, kind);
}

void ApplyThemeColours(const TTolvaColors& theme, const QList<QWidget*>& controls, const QList<TStyleKind>& kinds) {
  // Stops at the end of the shorter list. A null entry fails the label cast and is then ignored by
  // ApplyStyle.
  for (int i = 0; i < controls.size() && i < kinds.size(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(controls[i]))
      ApplyLabelStyle(label, static_cast<TLabelStyle>(kinds[i].Value()), theme);
    else
      ApplyStyle(controls[i], kinds[i], theme);
  }
}
