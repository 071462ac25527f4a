// Controls added to button strips and panels at run time: ribbon buttons with
// the picture above the caption, plain edits with a label, and copies of a
// group box that windows fill with further fields. Main thread.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class TEditBtn;
class TLabelPanel;
class TOfficeGroupBox;
class TTolvaGlowButton;

// A glow button on the panel: 67 x 94 at left 12, solid, picture above the caption.
TTolvaGlowButton* AddRibbonButton(const QString& name, TLabelPanel* panel);
// The same with its picture and what a click does.
TTolvaGlowButton* AddRibbonButton(TLabelPanel* panel, const QString& name, const QString& pictureName,
                                  std::function<void()> onClick);
// A plain text edit on the panel, its label at the top left 2 pixels away.
TEditBtn* AddRibbonEdit(const QString& name, const QString& text, TLabelPanel* panel);
// A new group box beside the given one: same parent, size limits, size
// policy, caption and bounds; null for none.
TOfficeGroupBox* CloneGroupBox(const TOfficeGroupBox* box);
