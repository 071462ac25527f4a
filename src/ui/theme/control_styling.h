// Small styling routines for the program's controls: label colours of edits,
// lining labels up, the greyed picture of a disabled button, flat edit
// buttons, the chosen text of a combo box. Main thread.
#pragma once

#include <QString>

#include "ui/theme/color_utils.h"

class QComboBox;
class QPushButton;
class TEditBtn;
class TLabeledField;

// The field's attached label (made with " " when missing) in its own colour.
void StyleEditLabel(TLabeledField* field, TColor color);
// The same for a combo box; its label one point smaller off a 96-dpi screen.
void StyleComboLabel(TLabeledField* combo, TColor color);
// Moves the label so that its left edge is at a + b pixels.
void AlignEditLabelMargin(TLabeledField* field, int a, int b);
// Enables or disables; a disabled button with a picture shows a grey copy of it.
void SetGlowButtonEnabled(QPushButton* button, bool enabled);
bool IsButtonEnabled(const QPushButton* button);
// The embedded button of the edit: flat, transparent, never focused.
void StyleEditButtonFlat(TEditBtn* edit);
// The text of the selected item; empty when none.
QString GetComboItemText(const QComboBox* combo);
