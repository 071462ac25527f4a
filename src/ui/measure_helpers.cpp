/*
 * Measures texts with Qt font metrics and uses the widths to choose font sizes, break lines and
 * widen drop-down lists. Window sizes come from the same source: FontUnits supplies the width unit
 * and remembers recent results in a static list, which ties it to one thread. The other functions
 * keep no state between calls and work on what they are given. Several of them accept a null
 * control and then do nothing or return zero or false.
 */
#include "ui/measure_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>
#include <vector>

#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "ui/dialogs/modal_run.h"
#include "ui/ui_context.h"

// A size of zero or less leaves the font's default, which is how callers pass "not set" (-500).
// When both sizes are given the pixel height wins, because it is set last and Qt keeps one of the
// two.
int TextWidthInFont(const QString& text, const QString& family, QFont::Style style, bool bold, int pointSize,
                    int pixelHeight) {
  QFont font(family);
  font.setStyle(style);
  font.setBold(bold);
  if (pointSize >= -499 && pointSize > 0) font.setPointSize(pointSize);
  if (pixelHeight >= -499 && pixelHeight > 0) font.setPixelSize(pixelHeight);
  return QFontMetrics(font).horizontalAdvance(text);
}

int MaxTextWidth(std::string_view jsonArray, const QFont& font) {
  const QFontMetrics metrics(font);
  // The starting value is also the result for an empty array.
  int widest = 30;
  for (const QString& item : JSONToStringList(jsonArray)) widest = std::max(widest, metrics.horizontalAdvance(item));
  return widest;
}

// Tries one size after another downwards. From 8 it measures 8, 7 and 6 and then returns 5 without
// measuring, so at 5 the text may still be too wide. A start size of 5 or less gives 5 at once.
int FitFontSize(const QString& text, int width, const QString& family, bool bold, int startSize) {
  for (int size = startSize; size > 5; --size)
    if (TextWidthInFont(text, family, QFont::StyleNormal, bold, size, -500) <= width) return size;
  return 5;
}

// Splits at spaces and breaks after the word that takes the sum past the width. With width 100 and
// words of 40 pixels including their space, the third word brings 120, so three words share the
// line.
QString WrapTextToWidth(const QString& text, int width) {
  const QFontMetrics metrics(UiFont());
  if (metrics.horizontalAdvance(text) < width) return text;
  QString result;
  int sum = 0;
  // Each line is a word with its trailing space; a line may end up wider than width.
  for (const QString& word : text.split(QLatin1Char(' '))) {
    const QString piece = word + QLatin1Char(' ');
    result += piece;
    sum += metrics.horizontalAdvance(piece);
    if (sum > width) {
      result = result.trimmed() + QLatin1Char('\n');
      sum = 0;
    }
  }
  // Also drops the line break left behind when the last word passed the width.
  return result.trimmed();
}

// Cuts at the last break character within maxChars. "aaa bbb ccc" with a space as break character
// and maxChars 5 is cut after positions 3 and 7, giving three lines. A text shorter than maxChars
// comes back unchanged and counts as one line.
TWrappedText WrapTextCountLines(const QString& text, const QString& lineBreak, const QString& breakChars,
                                int maxChars) {
  if (text.size() < maxChars) return {text, 1};
  QString flat = text;
  flat.remove(QStringLiteral("\r\n")).remove(QLatin1Char('\n'));
  QString out;
  int lineStart = 0;
  while (flat.size() - lineStart > maxChars) {
    // The last break character that keeps the line within maxChars, outside apostrophes.
    int cut = -1;
    // Starts afresh for each line, so apostrophes are paired from the line's first character.
    bool quoted = false;
    for (int i = lineStart; i < lineStart + maxChars && i < flat.size(); ++i) {
      if (flat[i] == QLatin1Char('\'')) quoted = !quoted;
      if (!quoted && breakChars.contains(flat[i])) cut = i;
    }
    if (cut < 0) {
      // A word longer than a line stays whole: break after it.
      cut = lineStart + maxChars;
      while (cut < flat.size() && !breakChars.contains(flat[cut])) ++cut;
      // No break character is left, so the rest goes out as one last long line.
      if (cut >= flat.size()) break;
    }
    // The break character stays at the end of its line.
    out += flat.mid(lineStart, cut - lineStart + 1) + lineBreak;
    lineStart = cut + 1;
  }
  out += flat.mid(lineStart);
  return {out, static_cast<int>(out.count(lineBreak)) + 1};
}

// Measures the wrapped text, then moves it down by half the free height: with the box bottom at 99
// and the text bottom at 39 it moves 30 pixels. Text too tall for the box starts at the top, with
// its rectangle cut to the box.
int DrawTextCentered(QPainter& painter, const QRect& box, const QString& text) {
  const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
  QRect measured = painter.boundingRect(box, flags, text);
  if (measured.bottom() < box.bottom())
    measured.translate(0, (box.bottom() - measured.bottom()) / 2);
  else
    measured.setBottom(box.bottom());
  // The box's full width is restored so that the horizontal centring refers to the box.
  measured.setLeft(box.left());
  measured.setRight(box.right());
  painter.drawText(measured, flags, text);
  return static_cast<int>(text.size());
}

void FillComboFromJSON(QComboBox* combo, std::string_view jsonArray, const QVariant& selection) {
  if (!combo) return;
  combo->clear();
  combo->addItems(JSONToStringList(jsonArray));
  // A number is taken as an index, and one out of range selects nothing, unlike an unknown text,
  // which falls back to item 0.
  if (selection.typeId() == QMetaType::Int || selection.typeId() == QMetaType::LongLong) {
    const int index = selection.toInt();
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    return;
  }
  QString wanted = selection.toString();
  if (IsJSONArrayText(StrToUTF8(wanted))) wanted = UTF8ToStr(JSONArrayItem(0, StrToUTF8(wanted)));
  const int found = combo->findText(wanted, Qt::MatchFixedString);
  combo->setCurrentIndex(found >= 0 ? found : 0);
}

void FitComboDropDown(QComboBox* combo) {
  if (!combo || !combo->view()) return;
  const QFontMetrics metrics(combo->font());
  int w = 0;
  for (int i = 0; i < combo->count(); ++i) w = std::max(w, metrics.horizontalAdvance(combo->itemText(i)) + 8);
  // The list already fits with 50 pixels to spare; a minimum width set by an earlier call stays.
  if (w + 50 <= combo->width()) return;
  // The steps add up, because each tests the width already widened: 290 becomes 310 and then,
  // being over 300, 330.
  if (w > 130) w += 20;
  if (w > 300) w += 20;
  if (w > 600) w += 10;
  if (w > 800) w += 60;
  if (combo->count() > combo->maxVisibleItems()) w += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  combo->view()->setMinimumWidth(w);
}

// An entry whose text is "-" counts as a separator too.
int PopupMenuHeight(const QMenu* menu) {
  int height = 0;
  if (!menu) return 0;
  for (const QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator() && a->text() != QLatin1String("-")) height += 20;
  return height;
}

int FontUnits(const QWidget& widget, int units) {
  // Measuring shapes the text each time; a window asks for the same few fonts
  // again and again. Main thread.
  struct TKnown {
    QFont font;
    int dpi;
    int advance;
  };
  static std::vector<TKnown> known;
  const QFont font = widget.font();
  const int dpi = widget.logicalDpiX();
  for (const TKnown& k : known)
    if (k.dpi == dpi && k.font == font) return k.advance * units;
  const int advance = widget.fontMetrics().horizontalAdvance(QStringLiteral("XX"));
  // At 16 entries the oldest one makes room, which keeps the linear search short.
  if (known.size() >= 16) known.erase(known.begin());
  known.push_back({font, dpi, advance});
  return advance * units;
}

QSize SizeInFontUnits(const QWidget& widget, int units, int lines) {
  return {FontUnits(widget, units), widget.fontMetrics().height() * lines};
}

int BandHeight(const QWidget& widget) { return widget.fontMetrics().height() * 3; }

// Adds the control's own contents margins and the parent layout's spacing. A control that the
// parent's layout does not hold directly gets its bare height.
int HeightWithMargins(const QWidget* control) {
  if (!control) return 0;
  const QWidget* parent = control->parentWidget();
  const QLayout* layout = parent ? parent->layout() : nullptr;
  if (!layout || layout->indexOf(const_cast<QWidget*>(control)) < 0) return control->height();
  const QMargins margins = control->contentsMargins();
  return control->height() + margins.top() + margins.bottom() + layout->spacing();
}

// Compares positions only, so a control covered by another window still counts.
bool IsMouseOverControl(const QWidget* control) {
  if (!control) return false;
  const QPoint at = control->mapFromGlobal(QCursor::pos());
  return at.x() >= 0 && at.y() >= 0 && at.x() < control->width() && at.y() < control->height();
}

// A request that cannot be met now is dropped. Calling setFocus on a hidden widget would make Qt
// give it the focus later, when it is shown.
void SetFocusSafe(QWidget* control) {
  if (!control || !control->isVisible() || control->focusPolicy() == Qt::NoFocus || !control->isEnabled()) return;
  if (control->parentWidget() && !control->parentWidget()->isVisible()) return;
  control->setFocus();
}

// Mixes each channel with the pixel's weighted grey. With channel 200, grey 100 and amount 127 the
// parts are 100 and 50, giving 150. Alpha is kept, and a picture that is already grey is returned
// as it is.
QImage PngToGray(const QImage& picture, int amount) {
  if (picture.isGrayscale()) return picture;
  // The loop reads pixels as QRgb, which needs this 32-bit layout with colours not multiplied by
  // alpha.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = line[x];
      const double grey = std::round(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
      auto mix = [&](int channel) {
        return static_cast<int>(std::round(channel * (255.0 - amount) / 256) + std::round(grey * (amount + 1) / 256));
      };
      // The two parts are rounded separately and can pass 255: white at amount 127 gives 128 + 128
      // = 256, hence the limit.
      line[x] = qRgba(std::min(255, mix(qRed(c))), std::min(255, mix(qGreen(c))), std::min(255, mix(qBlue(c))),
                      qAlpha(c));
    }
  }
  return out;
}

void ShowErrorBox(const QString& text, const QString& caption) {
  QApplication::beep();
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  // The box has no parent window, so it blocks the whole application.
  box.setWindowModality(Qt::ApplicationModal);
  RunModal(box, nullptr);
}
