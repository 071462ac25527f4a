// One style sheet for the whole program, generated from the theme: every
// window gets the same look without styling its controls one by one.
#include "ui/theme/theme_sheet.h"

#include <QApplication>

namespace {

// The one installed theme, built from the built-in colours at the first call. InstallTheme assigns
// into this object, so a reference from CurrentTheme stays valid and shows the new colours after a
// change; take a copy to keep the old ones.
TTolvaColors& Current() {
  static TTolvaColors theme = BuiltInColors();
  return theme;
}

// Substitutes {Name} with the colour of that theme field.
QString Fill(QString sheet, const TTolvaColors& theme) {
  // The braces belong to the searched text, so {Button} does not touch {ButtonEdit} and the order
  // of the fields does not matter. A name that is no theme field stays in the sheet as written.
  for (const auto& field : ThemeFields())
    sheet.replace(QStringLiteral("{%1}").arg(QLatin1String(field.name.data(), field.name.size())),
                  ColorToHtml(theme.*field.member));
  return sheet;
}

// One row of the button table. The member pointers are read from the theme when the rules are
// written; hot, border and disabledText are finished colours, since hot may be a shade that no
// theme field stores.
struct TButtonKind {
  int kind;
  TColor TTolvaColors::*normal;
  TColor hot;  // computed where the table derives it
  TColor TTolvaColors::*text;
  TColor TTolvaColors::*disabled;
  TColor border;
  TColor disabledText;
};

QString ButtonRules(const TTolvaColors& t) {
  // The numbers must stay equal to those of TButtonStyle; 5 is absent here as there. Kind 7, for
  // example, uses ButtonPanel for face, border and disabled face, and DarkerColor by 3 of it under
  // the mouse.
  const TButtonKind kinds[] = {
      {0, &TTolvaColors::ButtonEdit, t.ButtonEditHot, &TTolvaColors::ButtonEditFont, &TTolvaColors::ButtonEditFont,
       t.ButtonEditBorder, t.FontHeader},
      {1, &TTolvaColors::Button, t.ButtonHot, &TTolvaColors::ButtonFont, &TTolvaColors::ButtonDisabled, t.Button,
       t.FontHeader},
      {2, &TTolvaColors::ButtonMenu, t.ButtonMenuHot, &TTolvaColors::ButtonMenuFont,
       &TTolvaColors::ButtonMenuDisabled, t.ButtonMenu, t.PanelMetro},
      {3, &TTolvaColors::ButtonReport, t.ButtonReportHot, &TTolvaColors::ButtonReportFont,
       &TTolvaColors::ButtonDisabled, t.ButtonReport, t.FontHeader},
      {4, &TTolvaColors::GroupBox, LighterColor(t.GroupBox, 1), &TTolvaColors::FontHeader,
       &TTolvaColors::ButtonDisabled, t.GroupBox, t.FontHeader},
      {6, &TTolvaColors::Form, DarkerColor(t.Form, 8), &TTolvaColors::ButtonPanelFont, &TTolvaColors::ButtonPanel,
       t.Form, t.FontHeader},
      {7, &TTolvaColors::ButtonPanel, DarkerColor(t.ButtonPanel, 3), &TTolvaColors::ButtonPanelFont,
       &TTolvaColors::ButtonPanel, t.ButtonPanel, t.FontHeader},
      {8, &TTolvaColors::Form, LighterColor(t.Form, 3), &TTolvaColors::ButtonReport, &TTolvaColors::Form, t.Form,
       t.FontHeader},
      {9, &TTolvaColors::Form, t.Form, &TTolvaColors::Font, &TTolvaColors::Font, t.Form, t.FontHeader},
      {10, &TTolvaColors::ButtonPanel, t.ButtonPanelHot, &TTolvaColors::ButtonPanelFont, &TTolvaColors::Form,
       t.ButtonPanelBorder, t.FontHeader},
  };
  QString rules;
  // Kinds 0 and 10 have a border field of their own and keep it when hovered, checked or disabled.
  // In the other kinds the border has the colour of the face and must follow it to stay unseen:
  // for kind 1 both turn to ButtonHot on hover and to ButtonDisabled when disabled.
  for (const auto& k : kinds) {
    const QString sel = QStringLiteral("QPushButton[styleKind=\"%1\"]").arg(k.kind);
    // Among rules of equal weight the last one wins, so their order counts: a button both checked
    // and disabled takes its text colour from the disabled rule, and focus decides the border of a
    // hovered button. The first arg call fills %1 to %9, and the second fills the marker still
    // left, %10.
    rules += QStringLiteral(
                 "%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: 3px;"
                 " padding: 4px 12px; }\n"
                 "%1:hover, %1:pressed { background-color: %5; border-color: %6; }\n"
                 "%1:focus { border-color: %3; }\n"
                 "%1:checked { background-color: %7; color: %8; border-color: %9; }\n"
                 "%1:disabled { background-color: %7; color: %10; border-color: %9; }\n")
                 .arg(sel, ColorToHtml(t.*k.normal), ColorToHtml(t.*k.text), ColorToHtml(k.border),
                      ColorToHtml(k.hot), ColorToHtml(k.kind == 0 || k.kind == 10 ? k.border : k.hot),
                      ColorToHtml(t.*k.disabled), ColorToHtml(t.FontHeader),
                      ColorToHtml(k.kind == 0 || k.kind == 10 ? k.border : t.*k.disabled))
                 .arg(ColorToHtml(k.disabledText));
  }
  return rules;
}

// Tab sets: 0 main tabs, 1 data-file tabs, 2 item tabs.
QString TabRules(const TTolvaColors& t) {
  // The background lies behind the tabs. In kind 0 it equals the inactive tabs, which merge into
  // it, and in kind 2 the active one; kind 1 takes PanelMetro. The numbers are those of
  // TTabSetStyle.
  struct {
    int kind;
    TColor active, inactive, background;
  } kinds[] = {{0, t.TabSetActive, t.TabSetInactive, t.TabSetInactive},
               {1, t.TabSetActive, t.TabSetInactive, t.PanelMetro},
               {2, t.TabSetItemActive, t.TabSetItemInactive, t.TabSetItemActive}};
  QString rules;
  for (const auto& k : kinds) {
    const QString sel = QStringLiteral("TOfficeTabSet[styleKind=\"%1\"]").arg(k.kind);
    // {Font} is left for Fill, so this text has to pass through it. The active colour serves as
    // both outline and selected face, and the right margin of -1 lets neighbouring tabs share one
    // border line instead of showing two.
    rules += QStringLiteral(
                 "%1 { background-color: %2; }\n"
                 "%1::tab { background-color: %3; color: {Font}; border: 1px solid %4; border-bottom: none;"
                 " padding: 0px 14px; height: 25px; margin-right: -1px; }\n"
                 "%1::tab:selected { background-color: %4; }\n"
                 "%1::tab:hover:!selected { background-color: %5; }\n")
                 .arg(sel, ColorToHtml(k.background), ColorToHtml(k.inactive), ColorToHtml(k.active),
                      ColorToHtml(LighterColor(k.active, 5)));
  }
  return rules;
}

// Names in braces must be spelled as in ThemeFields, with no spaces inside, or Fill leaves them
// and Qt gets no valid colour. Type selectors go by the class name in the meta-object and cover
// subclasses, so a renamed control class loses its rules without any error. The QLabel numbers 0
// and 1 are those of TLabelStyle. Properties such as queryLook and squareButtons are matched when
// a widget is polished; changing one later needs a new polish, as in SetKind.
const char* const kSheet = R"(
TAdvToolBarFormPatched, TTolvaQueryDialog { background-color: {Form}; color: {Font}; }
QToolTip { background-color: {Panel}; color: {Font}; border: 1px solid {GroupBox}; }
TFormStatusBar { background-color: {StatusBar}; color: {Font}; border-top: 1px solid {GroupBox}; }
TFormStatusBar QLabel { color: {Font}; border-right: 1px solid {GroupBox}; }
TOfficeGroupBox { border: 1px solid {GroupBox}; border-radius: 3px; margin-top: 14px; padding-top: 6px;
  color: {Font}; font-weight: bold; }
TOfficeGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0px 2px; color: {Font}; }
TOfficeCheckBox { color: {Font}; spacing: 6px; }
TOfficePager > QTabBar { background-color: {TabSetInactive}; }
TOfficePager > QTabBar::tab { background-color: {TabSetInactive}; color: {Font}; border: 1px solid {TabSetActive};
  border-bottom: none; padding: 0px 14px; margin-right: -1px; }
TOfficePager > QTabBar::tab:first { margin-left: 16px; }
TOfficePager > QTabBar::tab:selected { background-color: {TabSetActive}; }
TEditBtn QLabel, TListCombo QLabel, TDateEdit QLabel, TSpinEdit QLabel { color: {FontHeader}; }
TEditBtn QLineEdit, TDateEdit QLineEdit, TListCombo QComboBox, TSpinEdit QSpinBox {
  background-color: {Panel}; color: {Font}; border: 1px solid {GroupBox}; border-radius: 2px;
  padding: 2px 4px; min-height: 18px; }
TEditBtn QLineEdit:focus, TDateEdit QLineEdit:focus, TListCombo QComboBox:focus, TSpinEdit QSpinBox:focus {
  border-color: {Caption}; }
TEditBtn QLineEdit:disabled, TDateEdit QLineEdit:disabled, TListCombo QComboBox:disabled,
  TSpinEdit QSpinBox:disabled { background-color: {Form}; }
TSearchEdit { background-color: {Panel}; color: {Font}; border: 1px solid {GroupBox}; border-radius: 2px;
  padding: 2px 4px; min-height: 18px; }
TSearchEdit:focus { border-color: {Font}; }
TOfficeFontSelector { background-color: {Panel}; color: {Font}; border: 1px solid {Font}; border-radius: 2px;
  padding: 2px 4px; min-height: 18px; }
TOfficeFontSelector:hover, TOfficeFontSelector:disabled { border-color: {FontHeader}; }
TOfficeFontSelector::drop-down { background-color: {ButtonReport}; border: none; width: 18px; }
TOfficeFontSelector::drop-down:hover { background-color: {ButtonReportHot}; }
TOfficeFontSelector::down-arrow { image: url(:/pictures/DROPWHITE.svg); width: 10px; height: 10px; }
THTMLViewer { background-color: {Form}; color: {Font}; border: none; }
TOfficeTabSet QToolButton { background-color: {TabSetInactive}; border: 1px solid {TabSetActive}; border-radius: 3px; }
TOfficeTabSet[squareButtons="true"] QToolButton { border-radius: 0px; }
TEditBtn QLineEdit[readOnly="true"] { background-color: {vtSecondLine}; }
TEditBtn QToolButton, TDateEdit QToolButton { border: none; background: transparent; padding: 0px 2px; }
TEditBtn QToolButton:hover, TDateEdit QToolButton:hover { background-color: {ButtonEditHot}; }
TListCombo QComboBox::drop-down { border: none; width: 18px; }
TListCombo QComboBox::down-arrow { image: url(:/pictures/SPINDOWN.svg); width: 10px; height: 10px; }
TSpinEdit QSpinBox { padding-right: 18px; }
TSpinEdit QSpinBox::up-button, TSpinEdit QSpinBox::down-button { subcontrol-origin: border; width: 16px;
  border: none; border-left: 1px solid {GroupBox}; background-color: {ButtonEdit}; }
TSpinEdit QSpinBox::up-button { subcontrol-position: top right; }
TSpinEdit QSpinBox::down-button { subcontrol-position: bottom right; }
TSpinEdit QSpinBox::up-button:hover, TSpinEdit QSpinBox::down-button:hover { background-color: {ButtonEditHot}; }
TSpinEdit QSpinBox::up-arrow { image: url(:/pictures/SPINUP.svg); width: 10px; height: 10px; }
TSpinEdit QSpinBox::down-arrow { image: url(:/pictures/SPINDOWN.svg); width: 10px; height: 10px; }
QLabel[styleKind="0"] { color: {Font}; }
QLabel[styleKind="1"] { color: {FontHeader}; }
QMenu { background-color: {PopupItem}; border: 1px solid {PopupSelect}; padding: 1px; }
QMenu::item { background-color: transparent; color: {FontHeader}; padding: 4px 24px 4px 8px; }
QMenu::item:selected { background-color: {PopupSelect}; color: {Font}; }
QMenu::item:disabled { color: {GroupBox}; }
QMenu::separator { height: 1px; background: {GroupBox}; margin: 3px 6px; }
QMenu::icon { padding-left: 6px; }
QProgressBar { border: 1px solid {GroupBox}; background-color: {Panel}; max-height: 12px; }
TTolvaQueryDialog #DialogBody, [queryLook="true"] #DialogBody { background-color: {Panel}; }
TTolvaQueryDialog #DialogFooter, [queryLook="true"] #DialogFooter { background-color: {Form};
  border-top: 1px solid {GroupBox}; }
TTolvaQueryDialog #Instr, TTolvaQueryDialog #ExtraLabel, [queryLook="true"] #Instr { color: {Font}; }
TTolvaQueryDialog QPushButton[styleKind="1"], [queryLook="true"] QPushButton[styleKind="1"] { border-radius: 0px;
  min-width: 64px; }
TTolvaQueryDialog QLineEdit, [queryLook="true"] QLineEdit { background-color: {Panel}; color: {Font};
  border: 1px solid {GroupBox}; border-radius: 2px; padding: 3px 4px; }
TTolvaQueryDialog QLineEdit:focus, [queryLook="true"] QLineEdit:focus { border-color: {Caption}; }
QProgressBar::chunk { background-color: {vtHeader}; }
)";

}  // namespace

// The palette serves widgets that the sheet has no rule for and code that paints with palette
// colours. Highlighted text is white in every theme.
QPalette ThemePalette(const TTolvaColors& t) {
  QPalette p;
  p.setColor(QPalette::Window, ToQColor(t.Form));
  p.setColor(QPalette::WindowText, ToQColor(t.Font));
  p.setColor(QPalette::Base, ToQColor(t.Panel));
  p.setColor(QPalette::AlternateBase, ToQColor(t.vtSecondLine));
  p.setColor(QPalette::Text, ToQColor(t.Font));
  p.setColor(QPalette::Button, ToQColor(t.Form));
  p.setColor(QPalette::ButtonText, ToQColor(t.Font));
  p.setColor(QPalette::Highlight, ToQColor(t.ButtonHot));
  p.setColor(QPalette::HighlightedText, QColor(Qt::white));
  p.setColor(QPalette::ToolTipBase, ToQColor(t.Panel));
  p.setColor(QPalette::ToolTipText, ToQColor(t.Font));
  p.setColor(QPalette::Link, ToQColor(t.vtSearchFont));
  p.setColor(QPalette::PlaceholderText, ToQColor(LighterColor(t.FontHeader, 40)));
  // setColor without a group writes the role for all groups, so the disabled colours have to come
  // after the general ones, which would overwrite them otherwise.
  p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(t.FontHeader));
  p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(t.FontHeader));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(t.FontHeader));
  return p;
}

QString ThemeStyleSheet(const TTolvaColors& theme) {
  // TabRules goes through Fill because it still holds {Font}; ButtonRules is finished and joins
  // afterwards. Though the button rules come last, the query dialog's rule for kind 1 still gets
  // its square corners, because its longer selector weighs more.
  return Fill(QString::fromLatin1(kSheet) + TabRules(theme), theme) + ButtonRules(theme);
}

void InstallTheme(const TTolvaColors& theme) {
  // Stored first, because setting the palette and sheet sends change events to widgets, and a
  // handler that asks CurrentTheme must already get the new colours.
  Current() = theme;
  QApplication::setPalette(ThemePalette(theme));
  // Without a QApplication the theme is current but no sheet is set. Colours that ApplyStyle
  // passed through setters are not changed by the new sheet; those controls need ApplyStyle again.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setStyleSheet(ThemeStyleSheet(theme));
}

const TTolvaColors& CurrentTheme() { return Current(); }
