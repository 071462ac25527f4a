// TTolvaColors: the program's colour theme, fifty named colours in a fixed
// order, read from the info table or taken from the built-in values.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/theme/color_utils.h"

class TAllData;

struct TTolvaColors {
  std::string name = "Color0";
  TColor Caption = 0, StatusBar = 0, ButtonEdit = 0, ButtonEditHot = 0, ButtonEditFont = 0,
         ButtonEditBorder = 0, Button = 0, ButtonHot = 0, ButtonFont = 0, ButtonDisabled = 0,
         ButtonReport = 0, ButtonReportHot = 0, ButtonReportFont = 0, ButtonMenu = 0, ButtonMenuHot = 0,
         ButtonMenuFont = 0, ButtonMenuDisabled = 0, ButtonPanel = 0, ButtonPanelHot = 0,
         ButtonPanelFont = 0, ButtonPanelBorder = 0, TabSetActive = 0, TabSetInactive = 0,
         TabSetItemActive = 0, TabSetItemInactive = 0, Form = 0, GroupBox = 0, Ribbon = 0,
         RibbonHeader = 0, Panel = 0, PanelFilter = 0, PanelMetro = 0, Font = 0, FontHeader = 0,
         vtFirstLine = 0, vtSecondLine = 0, vtHeader = 0, vtHeaderFont = 0, vtLine = 0, vtSelected = 0,
         vtFont = 0, vtSelectedFont = 0, vtSearchFont = 0, vtSearch = 0, vtFixed = 0, vtMarked = 0,
         vtMarkedFont = 0, PopupIcon = 0, PopupItem = 0, PopupSelect = 0;
};

inline constexpr int kThemeColorCount = 50;

// The colour fields in their order with their JSON names.
struct TThemeField {
  std::string_view name;
  TColor TTolvaColors::*member;
};
const std::array<TThemeField, kThemeColorCount>& ThemeFields();

// The built-in theme "Color0".
TTolvaColors BuiltInColors();
// Theme n: the JSON object in "data" of the info row whose "name" is "Color<n>";
// without such a row (or without tables) the built-in theme. Fields that the
// row lacks keep the built-in values. Main thread.
void LoadColorTheme(TTolvaColors& theme, int number, const TAllData* tables);
// The theme number the settings may ask for: only 0 and 1, anything else 0.
int ThemeNumberOfSetting(int number);
// Reads a theme object ({"name":..., "Caption":...}) over the given values.
void ReadThemeJSON(TTolvaColors& theme, std::string_view json);
