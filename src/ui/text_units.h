// Sizes in units of the text a window shows, never in pixels (widths and
// whole sizes: FontUnits, SizeInFontUnits in measure_helpers.h): heights in lines of the font,
// and the margins a dialog's own layout has. Main thread.
#pragma once

class QLayout;
class QWidget;

// The height of lines lines of text in the widget's font.
int TextLines(const QWidget& widget, int lines);
// A title strip's height: two and a half lines of its font.
int TitleStripHeight(const QWidget& strip);
// The style's margins and spacing of a dialog's top layout, for a layout
// that starts at the window's edge.
void SetDialogMargins(QLayout& layout);
