// The theme record, its built-in values and its loading from the info table.
#include "ui/theme/tolva_colors.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

// The macro spells a field once for both name and member, so JSON keys and the {Name} marks in the
// sheet must follow a renamed field. The list must have exactly kThemeColorCount entries: more do
// not compile, and fewer would leave rows with a null member pointer, which the loops here and in
// Fill would use.
const std::array<TThemeField, kThemeColorCount>& ThemeFields() {
#define F(x) TThemeField{#x, &TTolvaColors::x}
  static const std::array<TThemeField, kThemeColorCount> fields = {
      F(Caption), F(StatusBar), F(ButtonEdit), F(ButtonEditHot), F(ButtonEditFont), F(ButtonEditBorder),
      F(Button), F(ButtonHot), F(ButtonFont), F(ButtonDisabled), F(ButtonReport), F(ButtonReportHot),
      F(ButtonReportFont), F(ButtonMenu), F(ButtonMenuHot), F(ButtonMenuFont), F(ButtonMenuDisabled),
      F(ButtonPanel), F(ButtonPanelHot), F(ButtonPanelFont), F(ButtonPanelBorder), F(TabSetActive),
      F(TabSetInactive), F(TabSetItemActive), F(TabSetItemInactive), F(Form), F(GroupBox), F(Ribbon),
      F(RibbonHeader), F(Panel), F(PanelFilter), F(PanelMetro), F(Font), F(FontHeader), F(vtFirstLine),
      F(vtSecondLine), F(vtHeader), F(vtHeaderFont), F(vtLine), F(vtSelected), F(vtFont),
      F(vtSelectedFont), F(vtSearchFont), F(vtSearch), F(vtFixed), F(vtMarked), F(vtMarkedFont),
      F(PopupIcon), F(PopupItem), F(PopupSelect)};
#undef F
  return fields;
}

TTolvaColors BuiltInColors() {
  TTolvaColors c;
  c.name = "Color0";
  // Base values first: the others are copies or shades of them.
  c.Caption = 9072971;
  c.StatusBar = 15459546;
  c.Form = 15459546;
  c.GroupBox = 13878447;
  c.Font = 5191442;
  c.FontHeader = 9072970;
  c.PanelMetro = 16513268;
  c.ButtonHot = 7491610;
  c.ButtonFont = 16777215;
  c.ButtonReport = 1461884;
  c.ButtonReportFont = 11459583;
  c.ButtonMenu = 11245175;
  c.ButtonMenuFont = 13232106;
  c.ButtonMenuDisabled = 9998727;
  c.ButtonPanel = 16777215;
  c.TabSetInactive = 16777215;
  c.TabSetItemActive = 11245175;
  c.TabSetItemInactive = 13878447;
  c.RibbonHeader = 16777215;
  c.Panel = 16777215;
  c.PanelFilter = 13232126;
  c.vtFirstLine = 16777215;
  c.vtSecondLine = 16513268;
  c.vtSearchFont = 1461884;
  c.vtSearch = 7259351;
  c.vtFixed = 13878447;
  c.vtMarked = 9533019;
  c.vtMarkedFont = 16777215;
  c.PopupItem = 16777215;

  // Copies and shades are taken once, so each source must be set above. A later change to Form
  // does not carry over to ButtonEdit or Ribbon.
  c.ButtonEdit = c.Form;
  c.ButtonEditHot = DarkerColor(c.Form, 10);
  c.ButtonEditFont = c.Font;
  c.ButtonEditBorder = c.GroupBox;
  c.Button = c.Font;
  c.ButtonDisabled = c.Form;
  c.ButtonReportHot = LighterColor(c.ButtonReport, 10);
  c.ButtonMenuHot = LighterColor(c.ButtonMenu, 20);
  c.ButtonPanelHot = c.PanelMetro;
  c.ButtonPanelFont = c.Font;
  c.ButtonPanelBorder = c.Font;
  c.TabSetActive = c.Form;
  c.Ribbon = c.Form;
  c.vtHeader = c.GroupBox;
  c.vtHeaderFont = c.Font;
  c.vtLine = c.GroupBox;
  c.vtSelected = c.Form;
  c.vtFont = c.Font;
  // Repeats the number of vtMarked, so changing one leaves the other as it was.
  c.vtSelectedFont = DarkerColor(9533019, 20);
  c.PopupIcon = c.Form;
  c.PopupSelect = c.Form;
  return c;
}

void ReadThemeJSON(TTolvaColors& theme, std::string_view text) {
  json::error_code ec;
  const json::value doc = json::parse(text, ec);
  // Text that does not parse, or whose top level is no object, leaves the theme as given.
  if (ec || !doc.is_object()) return;
  const json::object& o = doc.as_object();
  if (const auto* n = o.if_contains("name"); n && n->is_string()) theme.name = std::string(n->as_string());
  for (const auto& field : ThemeFields()) {
    const auto* v = o.if_contains(field.name);
    if (!v) continue;
    // The parser holds whole numbers as int64 and takes uint64 for those above its range. A value
    // of another type, such as 1.5 or a string, is skipped and the field keeps its colour.
    if (v->is_int64())
      theme.*field.member = static_cast<TColor>(v->as_int64());
    else if (v->is_uint64())
      theme.*field.member = static_cast<TColor>(v->as_uint64());
  }
}

void LoadColorTheme(TTolvaColors& theme, int number, const TAllData* tables) {
  // Starting from the built-in values keeps a previous theme's colours from surviving where the
  // row lacks a field. A row that gives just Form still leaves ButtonEdit at its built-in colour.
  theme = BuiltInColors();
  if (!tables) return;
  if (const auto data = InfoRowField(*tables, "name", "Color" + std::to_string(number), "data"))
    ReadThemeJSON(theme, *data);
}

// So 1 stays 1, while 2 and -1 both give 0.
int ThemeNumberOfSetting(int number) { return number == 1 ? 1 : 0; }
