// Work that only a shown widget needs: laid out while the widget is hidden,
// it would be laid out again at the size the widget finally shows at.
#pragma once

#include <functional>

class QWidget;

// Runs the step now if the widget is visible, else when it next shows; a
// step still waiting is replaced by the newer one.
void WhenShown(QWidget* widget, std::function<void()> step);
