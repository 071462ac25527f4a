/*
 * Fills all the limits of an edit control in one call, without checking or reordering the values.
 */
#include "ui/controls/control_range.h"

#include "ui/control_registry.h"

void SetControlRange(TNumericLimits& range, int kind1, int kind2, bool flag, double maximum, double minimum) {
  range.Active = true;
  range.Force = flag;
  range.DecimalsSingle = kind1;
  range.DecimalsRange = kind2;
  range.Maximum = maximum;
  range.Minimum = minimum;
}
