/*
 * Builds the font box by handing its parent to Qt's QFontComboBox.
 */
#include "ui/font_selector.h"

TOfficeFontSelector::TOfficeFontSelector(QWidget* parent) : QFontComboBox(parent) {}
