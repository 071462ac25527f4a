// Measuring texts in a font, fitting fonts and drop-down lists to texts,
// wrapping texts, drawing a text centred in a box, greying a picture, and a
// few control questions. Main thread (they use fonts and controls).
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QVariant>
#include <string_view>

class QComboBox;
class QMenu;
class QPainter;
class QWidget;

// Window sizes are counted in font units: the width of "XX" in the widget's
// font, and for heights its lines (fontMetrics().height()).
int FontUnits(const QWidget& widget, int units);
// A size of units font units across and lines text lines down.
QSize SizeInFontUnits(const QWidget& widget, int units, int lines);
// The height of a window's header or foot band: three text lines, room for a
// glow button and its air.
int BandHeight(const QWidget& widget);
// Width in pixels of text in that font; size and pixel height apply only from -499 on.
int TextWidthInFont(const QString& text, const QString& family, QFont::Style style, bool bold, int pointSize,
                    int pixelHeight);
// The widest item of a JSON array of texts in the font, at least 30.
int MaxTextWidth(std::string_view jsonArray, const QFont& font);
// The start size when the text fits, else the next size down that does; 5 at the least.
int FitFontSize(const QString& text, int width, const QString& family, bool bold, int startSize);
// The text with line breaks after the word that passes the width (in the interface font).
QString WrapTextToWidth(const QString& text, int width);
// The text wrapped to at most maxChars characters per line, and the line count.
struct TWrappedText {
  QString text;
  int lines = 1;
};
TWrappedText WrapTextCountLines(const QString& text, const QString& lineBreak, const QString& breakChars,
                                int maxChars);
// Draws the text word-wrapped and centred (also vertically) in the box; the characters drawn.
int DrawTextCentered(QPainter& painter, const QRect& box, const QString& text);
// Replaces the items by the texts of a JSON array and selects by index or by
// text (case-insensitive; the first of a JSON array; item 0 when not found).
void FillComboFromJSON(QComboBox* combo, std::string_view jsonArray, const QVariant& selection);
// Widens the drop-down list to the longest item (see the steps in the source).
void FitComboDropDown(QComboBox* combo);
// 20 pixels per visible item that is no separator.
int PopupMenuHeight(const QMenu* menu);
// The height with the top and bottom margins of the layout it sits in.
int HeightWithMargins(const QWidget* control);
// The pointer inside the control (left and top edges in, right and bottom out).
bool IsMouseOverControl(const QWidget* control);
// Gives the focus when the control is there, visible, focusable and its parent visible.
void SetFocusSafe(QWidget* control);
// Turns the colours towards grey by amount (0-255; 255 is fully grey).
QImage PngToGray(const QImage& picture, int amount);
// The error beep and a modal system box with the error icon, for errors no window can show.
void ShowErrorBox(const QString& text, const QString& caption);
