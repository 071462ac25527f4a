/*
 * Switches a TvtForm to its "cmrd" layout; null falls through the cast.
 */
#include "screens/consignment/cmr_product_picker.h"

#include "ui/lists/list_window.h"

void PrepareProductPicker(QObject* list) {
  if (auto* form = qobject_cast<TvtForm*>(list)) form->ApplyNamedLayout("cmrd");
}
