/*
 * Passes the parent on to QFontComboBox, which supplies all the behaviour.
 */
#include "ui/controls/font_selector.h"

TOfficeFontSelector::TOfficeFontSelector(QWidget* parent) : QFontComboBox(parent) {}
