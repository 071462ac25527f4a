/*
 * Turns the font height of a widget and the metrics of the current style into pixel sizes, so
 * strips and margins follow both.
 */
#include "ui/text_units.h"

#include <QApplication>
#include <QLayout>
#include <QStyle>
#include <QWidget>


int TextLines(const QWidget& widget, int lines) { return widget.fontMetrics().height() * lines; }

// Doubled and then halved in integers: a font height of 15 gives 75 / 2 = 37.
int TitleStripHeight(const QWidget& strip) { return TextLines(strip, 5) / 2; }

void SetDialogMargins(QLayout& layout) {
  const QWidget* owner = layout.parentWidget();
  const QStyle* style = owner ? owner->style() : QApplication::style();
  layout.setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), style->pixelMetric(QStyle::PM_LayoutTopMargin),
                            style->pixelMetric(QStyle::PM_LayoutRightMargin),
                            style->pixelMetric(QStyle::PM_LayoutBottomMargin));
  layout.setSpacing(style->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
}
