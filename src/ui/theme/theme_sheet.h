// The theme as Qt sees it: one palette and one generated style sheet for the
// whole application. Rules that depend on a control's style kind select on
// its "styleKind" property, which ApplyStyle sets. Main thread.
#pragma once

#include <QPalette>
#include <QString>

#include "ui/theme/tolva_colors.h"

QPalette ThemePalette(const TTolvaColors& theme);
QString ThemeStyleSheet(const TTolvaColors& theme);
// Makes the theme current: palette and style sheet of the application.
void InstallTheme(const TTolvaColors& theme);
// The theme installed last (the built-in one before any).
const TTolvaColors& CurrentTheme();
