// What a printed hazard label must keep to on its stock: each pictogram covers
// at least a fifteenth of the label's area and never less than one square
// centimetre. Pure; any thread.
#pragma once

// The smallest side (millimetres) of a pictogram's square on a label of the
// given size; 0 for a size that is not given.
double MinimumPictogramSideMm(double labelWidthMm, double labelHeightMm);
