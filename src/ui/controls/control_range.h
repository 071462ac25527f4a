// The numeric-input limits of an edit control: what the product and record
// editors allow in a field (a flash point, a percentage). Main thread only.
#pragma once

struct TNumericLimits;

// Marks the limits as set and stores the flag (check even when a limit is 0),
// the decimals of a single value (kind1) and of a range (kind2), and the
// maximum and minimum.
void SetControlRange(TNumericLimits& range, int kind1, int kind2, bool flag, double maximum, double minimum);
