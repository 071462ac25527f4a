/*
 * Binds one product editing function to the ldMSDS kind and to every slot from ldtable0 to
 * ldtable49, and supplies the list rules for ldMSDS.
 */
#include "screens/products/product_editor.h"

#include "screens/products/item_form.h"
#include "store/basic_data.h"
#include "ui/lists/edit_list_options.h"

std::vector<std::unique_ptr<TEditorRegistration>> RegisterProductEditor(TEditorRegistry& registry) {
  std::vector<std::unique_ptr<TEditorRegistration>> registrations;
  const auto edit = [](const TRecordEditorCall& call) {
    return EditProduct(call.owner, call.table, call.schema, call.id);
  };
  registrations.push_back(std::make_unique<TEditorRegistration>(registry, ldMSDS, TEditorRegistry::TEditor(edit)));
  // Both ends are included, and the cast relies on the slots being consecutive LoadData values.
  for (int slot = ldtable0; slot <= ldtable49; ++slot)
    registrations.push_back(
        std::make_unique<TEditorRegistration>(registry, static_cast<LoadData>(slot), TEditorRegistry::TEditor(edit)));
  return registrations;
}

TTableListRuleSet ProductListRules() { return {{ldMSDS, {eoShowFile | eoFilter, 0, "nazev_prod"}}}; }
