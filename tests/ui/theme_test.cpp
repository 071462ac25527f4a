// The colour theme: its fifty colours, loading by number, and the colours
// each control class gets for its style kind, read back from the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <memory>

#include "ui/base_form.h"
#include "ui/controls/font_selector.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/html_viewer.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/search_edit.h"
#include "ui/controls/spin_edit.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/theme/tolva_colors.h"
#include "ui/controls/tolva_panel.h"
#include "ui/ui_context.h"
#include "ui_test_support.h"

namespace {

// Draws the widget off screen, so it works on widgets that were never shown. The point is in
// logical pixels while the grabbed image is in device pixels: at a ratio of 2, the point (10, 10)
// is read from image pixel (20, 20).
TColor PixelAt(QWidget* w, QPoint at) {
  w->ensurePolished();
  const QImage image = w->grab().toImage();
  return FromQColor(image.pixelColor(at * image.devicePixelRatio()));
}

}  // namespace

// The first, middle and last names pin the order of the field list. The derived colours are
// compared by their rule and not by number, so a change of Form has to carry ButtonEdit and
// ButtonEditHot with it.
TEST(Theme, FiftyColoursInTheirOrderWithDerivedValues) {
  const auto& fields = ThemeFields();
  EXPECT_EQ(fields.front().name, "Caption");
  EXPECT_EQ(fields[25].name, "Form");
  EXPECT_EQ(fields.back().name, "PopupSelect");
  const TTolvaColors c = BuiltInColors();
  EXPECT_EQ(c.name, "Color0");
  EXPECT_EQ(c.Caption, 9072971u);
  EXPECT_EQ(c.ButtonEdit, c.Form);
  EXPECT_EQ(c.ButtonEditHot, DarkerColor(c.Form, 10));
  EXPECT_EQ(c.ButtonReportHot, LighterColor(c.ButtonReport, 10));
  EXPECT_EQ(c.ButtonMenuHot, LighterColor(c.ButtonMenu, 20));
  EXPECT_EQ(c.vtSelectedFont, DarkerColor(9533019, 20));
  EXPECT_EQ(c.Button, c.Font);
  // Reads each field through its member pointer. A built-in colour may therefore not be 0, and one
  // left unset is reported by its name.
  for (const auto& field : fields) EXPECT_NE(c.*field.member, 0u) << field.name;
}

// One theme object goes through the loads one after another, so what an earlier load left behind
// must be replaced by the next.
TEST(Theme, LoadedByNumberWithTheBuiltInAsFallback) {
  TSeedTables tables("CZ");
  TTolvaColors theme;
  LoadColorTheme(theme, 1, &tables.Tables());
  EXPECT_EQ(theme.name, "Color1");
  // The name alone would not show that the row's colours were taken too.
  EXPECT_NE(theme.Form, BuiltInColors().Form);
  // A stored setting is first turned into a theme number. Setting 5 has to end at Color0,
  // replacing the Color1 loaded before.
  LoadColorTheme(theme, ThemeNumberOfSetting(5), &tables.Tables());
  EXPECT_EQ(theme.name, "Color0");
  LoadColorTheme(theme, 7, &tables.Tables());  // no such row
  EXPECT_EQ(theme.Form, BuiltInColors().Form);
  // Number 1 has a row in the seed, but without tables the built-in theme is the answer.
  LoadColorTheme(theme, 1, nullptr);
  EXPECT_EQ(theme.name, "Color0");
  // A row lacking fields keeps the built-in values for them.
  ReadThemeJSON(theme, R"({"name":"Color9","Form":255})");
  EXPECT_EQ(theme.name, "Color9");
  EXPECT_EQ(theme.Form, 255u);
  EXPECT_EQ(theme.Font, BuiltInColors().Font);
}

// Each case names a control class, a style kind and one pixel whose colour tells whether the right
// theme field was used. Class and kind decide together: a glow button turns ButtonMenu or
// ButtonReport by its kind alone.
TEST(Theme, AppliedByControlClassAndKind) {
  const TTolvaColors t = BuiltInColors();
  InstallTheme(t);
  struct Case {
    const char* what;
    // A factory instead of a widget, so that each control is made inside the loop, after the theme
    // is installed, and freed at the end of its own case.
    std::function<QWidget*()> make;
    TStyleKind kind;
    TColor expected;
    // Lies on the body or on the frame, in a widget of 120 by 30: for the search edit (100, 15) is
    // inside and (60, 0) is on the top edge.
    QPoint at;
  } cases[] = {
      {"button edit", [] { return new QPushButton(); }, TButtonStyle::Edit, t.ButtonEdit, {10, 10}},
      {"button normal", [] { return new QPushButton(); }, TButtonStyle::Dialog, t.Button, {10, 10}},
      {"button menu", [] { return new TTolvaGlowButton(); }, TButtonStyle::Menu, t.ButtonMenu, {10, 10}},
      {"button report", [] { return new TTolvaGlowButton(); }, TButtonStyle::Report, t.ButtonReport, {10, 10}},
      {"button header", [] { return new TTolvaGlowButton(); }, TButtonStyle::GroupBox, t.GroupBox, {10, 10}},
      {"button on panel", [] { return new TTolvaGlowButton(); }, TButtonStyle::Panel, t.ButtonPanel, {10, 10}},
      {"button panel border", [] { return new TTolvaGlowButton(); }, TButtonStyle::PanelBordered, t.ButtonPanelBorder, {0, 12}},
      {"label panel filter", [] { return new TLabelPanel(); }, TLabelPanelStyle::Filter, t.PanelFilter, {10, 10}},
      {"label panel plain", [] { return new TLabelPanel(); }, TLabelPanelStyle::Title, t.Panel, {10, 10}},
      {"label panel metro", [] { return new TLabelPanel(); }, TLabelPanelStyle::Metro, t.PanelMetro, {10, 10}},
      {"label panel frame", [] { return new TLabelPanel(); }, TLabelPanelStyle::Bordered, t.vtLine, {0, 0}},
      {"status bar", [] { return new TFormStatusBar(); }, TPlainStyle::Standard, t.StatusBar, {10, 10}},
      {"form", [] { return new TAdvToolBarFormPatched(); }, TPlainStyle::Standard, t.Form, {10, 10}},
      {"search edit", [] { return new TSearchEdit(); }, TPlainStyle::Standard, t.Panel, {100, 15}},
      {"search edit frame", [] { return new TSearchEdit(); }, TPlainStyle::Standard, t.GroupBox, {60, 0}},
      {"spin edit", [] { return new TSpinEdit(); }, TPlainStyle::Standard, t.Panel, {10, 15}},
      {"font selector button", [] { return new TOfficeFontSelector(); }, TPlainStyle::Standard, t.ButtonReport, {105, 5}},
      {"font selector frame", [] { return new TOfficeFontSelector(); }, TPlainStyle::Standard, t.Font, {40, 0}},
      {"html viewer", [] { return new THTMLViewer(); }, TPlainStyle::Standard, t.Form, {10, 10}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QWidget> w(c.make());
    // The points of the table count on this size; (105, 5) of the font selector would miss its
    // button at another width.
    w->resize(120, 30);
    ApplyStyle(w.get(), c.kind, t);
    EXPECT_EQ(StyleKindOf(w.get()), c.kind.Value()) << c.what;
    // Compared as HTML colour text, so that a failure prints readable colours instead of plain
    // integers.
    EXPECT_EQ(ColorToHtml(PixelAt(w.get(), c.at)).toStdString(), ColorToHtml(c.expected).toStdString()) << c.what;
  }
}

// A kind set before the first polish is read by it; one changed afterwards polishes again.
TEST(Theme, KindChangedBeforeAndAfterThePolish) {
  const TTolvaColors t = BuiltInColors();
  InstallTheme(t);
  TTolvaGlowButton button;
  button.resize(120, 30);
  ApplyStyle(&button, TButtonStyle::Menu, t);
  // ApplyStyle must only store the kind here. The polish comes with PixelAt, which then has to
  // find Menu.
  EXPECT_FALSE(button.testAttribute(Qt::WA_WState_Polished));
  EXPECT_EQ(PixelAt(&button, {10, 10}), t.ButtonMenu);
  // The button is polished by now, and ensurePolished does nothing a second time, so ApplyStyle
  // itself has to bring the new kind to the screen.
  ApplyStyle(&button, TButtonStyle::Report, t);
  EXPECT_EQ(PixelAt(&button, {10, 10}), t.ButtonReport);
}

TEST(Theme, UnknownKindsLeaveControlsAlone) {
  const TTolvaColors t = BuiltInColors();
  TTolvaGlowButton button;
  // Numbers no button kind has (a stored kind read back, a newer program's kind).
  ApplyStyle(&button, TStyleKind::FromNumber(5), t);
  ApplyStyle(&button, TStyleKind::FromNumber(11), t);
  // -1 is what a button without a kind reads back, so neither number was stored.
  EXPECT_EQ(StyleKindOf(&button), -1);
  TLabelPanel panel;
  // A colour set by hand, which would be lost if the unknown kind fell through to some default
  // styling.
  panel.setColor(0x123456);
  ApplyStyle(&panel, TStyleKind::FromNumber(7), t);
  EXPECT_EQ(panel.color(), 0x123456u);
}

TEST(Theme, LabelsAndStripButtons) {
  const TTolvaColors t = BuiltInColors();
  InstallTheme(t);
  QLabel label("text");
  ApplyThemeColours(t, {&label}, {TLabelStyle::Text});
  // The label is never shown, so it has to be polished by hand before its palette is read.
  label.ensurePolished();
  EXPECT_EQ(FromQColor(label.palette().color(QPalette::WindowText)), t.Font);
  ApplyThemeColours(t, {&label}, {TLabelStyle::Heading});
  label.ensurePolished();
  EXPECT_EQ(FromQColor(label.palette().color(QPalette::WindowText)), t.FontHeader);

  // A strip of flat buttons restyles the glow buttons of its panels as strip buttons.
  TTolvaPanel strip;
  TLabelPanel* panel = strip.GetPanel(strip.AddPanel());
  // A child of the panel: the strip has to reach it through its panels, and the panel deletes it.
  auto* button = new TTolvaGlowButton("b", panel);
  ApplyStyle(&strip, TStripStyle::FlatButtons, t);
  EXPECT_EQ(StyleKindOf(button), TStyleKind(TButtonStyle::Strip).Value());
  EXPECT_EQ(panel->fontColor(), t.FontHeader);
  ApplyStyle(&strip, TStripStyle::MenuButtons, t);
  EXPECT_EQ(StyleKindOf(button), TStyleKind(TButtonStyle::Menu).Value());
  // The same strip kind now gives another result: an ordinary button becomes Menu, a flat one
  // Link. The strip is styled again because the kind is chosen during ApplyStyle.
  button->setFlat(true);
  ApplyStyle(&strip, TStripStyle::MenuButtons, t);
  EXPECT_EQ(StyleKindOf(button), TStyleKind(TButtonStyle::Link).Value());
}

TEST(Theme, HtmlViewerLinksAndFontsOfTheInputs) {
  // The link of a text loaded after the styling is drawn in the caption colour.
  auto linkPixels = [](const TTolvaColors& t) {
    InstallTheme(t);
    THTMLViewer viewer;
    viewer.resize(300, 80);
    ApplyStyle(&viewer, TPlainStyle::Standard, t);
    // Big and bold, so that the strokes have solid insides: only pixels of exactly the caption
    // colour are counted, and the smoothed edges are not.
    viewer.setHtml("<p style='font-size:28pt; font-weight:bold'><a href='web'>WWWW</a></p>");
    const QImage image = viewer.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (FromQColor(image.pixelColor(x, y)) == t.Caption) ++count;
    EXPECT_EQ(viewer.document()->defaultFont().family(), UiFont().family());
    return count;
  };
  TTolvaColors t = BuiltInColors();
  EXPECT_GT(linkPixels(t), 50);
  // A second, different caption colour shows that the link follows the theme and not a fixed
  // colour.
  t.Caption = 0x0000FF;
  EXPECT_GT(linkPixels(t), 50);
  // The theme stays installed after the lambda returns, so the changed caption would otherwise
  // reach the checks that follow.
  InstallTheme(BuiltInColors());

  // The inputs take the UI size even inside a window with a bigger font.
  QWidget window;
  QFont big = window.font();
  // Child widgets inherit the window's font, so the window must differ clearly: with a UI size of
  // 9 points it gets 15, and an input that merely inherited would show 15.
  big.setPointSizeF(UiFont().pointSizeF() + 6);
  window.setFont(big);
  auto* search = new TSearchEdit(&window);
  auto* spin = new TSpinEdit(&window);
  auto* fonts = new TOfficeFontSelector(&window);
  // The casts give the list one element type, which the loop needs to deduce it.
  for (QWidget* input : {static_cast<QWidget*>(search), static_cast<QWidget*>(spin), static_cast<QWidget*>(fonts)}) {
    ApplyStyle(input, TPlainStyle::Standard, BuiltInColors());
    EXPECT_EQ(input->font().pointSizeF(), UiFont().pointSizeF()) << input->metaObject()->className();
  }
}
