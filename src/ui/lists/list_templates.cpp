/*
 * Names the export template of a list, asks whether the customer has one of that name and has the
 * templates fetched. PrepareTemplates runs these steps in order: an empty name ends it early, and
 * the owner noted by UseCustomerTemplate decides whether a second fetch follows the one from the
 * main schema.
 */
#include "ui/lists/list_templates.h"

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/service_files.h"
#include "store/table_catalogue.h"
#include "ui/window_services.h"

std::string ListTemplateName(LoadData table, const TColumnsInfo& columns) {
  if (table == ldGHSHP) {
    if (columns.empty() || columns.front().FilterValues.empty()) return {};
    // A value "sign12" gives "sign_report.xlsx" and "123" gives "1_report.xlsx", because the loop
    // stops at one character.
    std::string word = columns.front().FilterValues.front();
    // Trailing digits go, the first character stays.
    while (word.size() > 1 && word.back() >= '0' && word.back() <= '9') word.pop_back();
    return word + "_report.xlsx";
  }
  if (IsDataFileTable(table)) return {};
  return "report.xlsx";
}

bool UseCustomerTemplate(TAllData& registry, const std::string& name, TListTemplates& templates) {
  if (name.empty() || !TemplateExists(registry, name)) return false;
  templates.TemplateOwner = registry.State().CustomerCode;
  return true;
}

TListTemplates PrepareTemplates(TAllData& registry, LoadData table, const TColumnsInfo& columns) {
  TListTemplates templates;
  const std::string name = ListTemplateName(table, columns);
  if (name.empty()) return templates;
  templates.OwnTemplate = UseCustomerTemplate(registry, name, templates);
  IWindowServices& services = WindowServices();
  const std::string& language = registry.State().GetLanguage();
  services.FetchTemplate(name, language, std::string(kMainSchema));
  if (templates.OwnTemplate) services.FetchTemplate(name, language, templates.TemplateOwner);
  return templates;
}
