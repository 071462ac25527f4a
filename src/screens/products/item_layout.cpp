// The product editor's colours by control group and the composition's
// response to the width of its box.
#include "screens/products/item_layout.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QTabBar>
#include <cmath>
#include <cstdlib>

#include "screens/products/item_form.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"

// The comparison is with the last width laid out, not the last one seen, so small steps add up:
// after a layout at 625, 632 keeps it and 633 is due.
bool CompositionRelayoutDue(int width, int remembered) {
  return std::abs(width - remembered) > kCompositionRelayoutSlack;
}

// The step factor e is multiplied by the width ratio d, so the gap also grows within a step. At
// 749 pixels d is about 1.198 and e is 4, giving 5; at 750 d reaches 1.2 and e is 8, so 9.6 rounds
// to 10. Below the design width e stays 4 and the gap shrinks: 500 gives 3.
std::optional<int> CompositionColumnGap(int width) {
  if (width <= 0 || width == kItemDesignWidth) return std::nullopt;
  const double d = static_cast<double>(width) / kItemDesignWidth;
  const int e = d < 1.2 ? 4 : d < 1.5 ? 8 : d < 1.8 ? 12 : d < 2.2 ? 15 : 18;
  return static_cast<int>(std::lround(e * d));
}

void TItemForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  const TTolvaColors& theme = CurrentTheme();
  QList<QWidget*> controls;
  QList<TStyleKind> kinds;
  // Appends to both lists or to neither, which keeps control and kind at the same index. A name
  // this mode did not build, such as btn_mixture in item mode, is skipped.
  const auto add = [&](const char* name, TStyleKind kind) {
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) {
      controls.append(w);
      kinds.append(kind);
    }
  };
  for (const char* name : {"btn_add", "btn_edt", "btn_del", "btn_showfile1"}) add(name, TButtonStyle::Edit);
  for (const char* name : {"btn_ok", "btn_cancel", "btn_use"}) add(name, TButtonStyle::Dialog);
  for (const char* name : {"btn_exportfast", "btn_export", "btn_classm", "btn_mixture"}) add(name, TButtonStyle::Report);
  add("PanelTop", TLabelPanelStyle::Title);
  add("PanelBottom", TStripStyle::Panel);
  add("PanelEdit", TStripStyle::Form);
  for (const char* name : {"html_sl", "html_info", "html_url", "dt_datum_bl", "dt_datum_uziti", "dt_datum_expirace",
                           "cmb_jn", "cmb_urceni", "cmb_trida_horlavosti", "cmb_skupenstvi"})
    add(name, TPlainStyle::Standard);
  add("TabSetItems", TTabSetStyle::Items);
  add("btn_substance", TButtonStyle::Strip);
  add("btnvoc", TButtonStyle::Plain);
  // The group boxes of the tabs share the form's plain colours.
  for (const TBox& b : boxes_) {
    controls.append(b.box);
    kinds.append(TPlainStyle::Standard);
  }
  ApplyThemeColours(theme, controls, kinds);
}

void TItemForm::CompositionResized() {
  if (loading_ || !compositionBox_) return;
  const int width = compositionBox_->width();
  if (!CompositionRelayoutDue(width, compositionWidth_)) return;
  compositionWidth_ = width;
  auto* grid = qobject_cast<QGridLayout*>(compositionBox_->layout());
  if (!grid) return;
  // At exactly 625 the function returns nothing, so the design gap is set again here; otherwise a
  // box shrunk back would keep its wider gap.
  grid->setHorizontalSpacing(CompositionColumnGap(width).value_or(kCompositionDesignGap));
}
