// Styling of single controls by class and style kind: the windows call this
// from their ApplyColours. Colours that a rule of the style sheet can give
// come from there (the control only gets its "styleKind"); the program's own
// painted controls get their colours set directly. A kind that a class does
// not know leaves the control unchanged. Main thread.
#pragma once

#include <QList>

#include "ui/theme/style_kinds.h"
#include "ui/theme/tolva_colors.h"

class QLabel;
class QWidget;

// Each control with the kind at the same position; labels go to ApplyLabelStyle.
void ApplyThemeColours(const TTolvaColors& theme, const QList<QWidget*>& controls, const QList<TStyleKind>& kinds);
// One control by the first matching class; nothing for null or an unknown class.
void ApplyStyle(QWidget* control, TStyleKind kind, const TTolvaColors& theme);
void ApplyLabelStyle(QLabel* label, TLabelStyle kind, const TTolvaColors& theme);
// The number of the style kind last applied to the control; -1 when none.
int StyleKindOf(const QWidget* control);
