// The product editor's classification at a glance: the hazard classes with
// their statements, the signal word and the EUH statements, and up to six
// pictograms, under the classification fields. It follows the fields.
#pragma once

class TItemForm;

// Puts the overview under the classification fields of the editor (once).
void AttachClassificationOverview(TItemForm& form);
// Builds the overview again from the fields' values as they are now.
void RefreshClassificationOverview(TItemForm& form);
