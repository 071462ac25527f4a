/*
 * Collects the rules that the single screens define for their tables and hands them over in one
 * place. The constructor does the work: it registers whole editors and rule sets first, then the
 * hooks used inside the generic record editor, and last the merged list rules. The registration
 * objects are kept as members, so nothing has to be withdrawn by hand.
 */
#include "screens/screen_rules.h"

#include "screens/companies/company_register_rules.h"
#include "screens/companies/distributor_rules.h"
#include "screens/consignments/cmr_line_rules.h"
#include "screens/documents/document_file_rules.h"
#include "screens/files/merge_file_form.h"
#include "screens/hazards/hazard_row_rules.h"
#include "screens/registers/register_rules.h"
#include "screens/substances/substance_save_rules.h"
#include "screens/info_mails/info_mail_rules.h"
#include "screens/products/product_editor.h"
#include "screens/substances/substance_editor.h"
#include "screens/workplaces/workplace_row_rules.h"
#include "ui/lists/edit_list_options.h"

namespace {

// The program's setup tables, whose windows are the shell's own.
TTableListRuleSet SetupListRules() {
  return {{ldUser, {eoNoCopy, 0, {}}}, {ldTranslator, {0, 0, "n"}}, {ldView, {0, 0, "n"}}};
}

// Every screen's list and copy rules in one set.
TTableListRuleSet AllListRules() {
  TTableListRuleSet all;
  // Each set is copied into the loop variable because the elements of a braced list are const,
  // while merge takes entries out of the set it is given.
  for (TTableListRuleSet screen : {CompanyListRules(), SubstanceListRules(), ProductListRules(), DocumentListRules(),
                                   HazardListRules(), RegisterListRules(), DataFileListRules(),
                                   SetupListRules()})
    all.merge(screen);
  return all;
}

}  // namespace

// Every registration gets the registry by reference and lasts as long as this object, so the
// registry has to outlive it.
TScreenRules::TScreenRules(TEditorRegistry& registry) {
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldProducer, CompanyRegisterRules(ldProducer)));
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldAouI, WorkplaceRowRules()));
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldInfoMail, InfoMailRules()));
  // The product screen returns several registrations at once; they are moved because a unique_ptr
  // can't be copied.
  for (auto& products : RegisterProductEditor(registry)) registrations_.push_back(std::move(products));
  registrations_.push_back(
      std::make_unique<TEditorRegistration>(registry, ldEccs, TEditorRegistry::TEditor(EditSubstance)));
  // Data files are edited, copied and merged by their own editors.
  registrations_.push_back(
      std::make_unique<TEditorRegistration>(registry, ldFiles, TEditorRegistry::TEditor(EditDataFileRecord)));
  // The table kinds' rules inside the generic record editor.
  const std::pair<LoadData, TEditorHooks> kindRules[] = {
      {ldDistributor, DistributorRules()},     {ldMSDSI, SafetySheetFileRules()},
      {ldAddon, AddonFileRules()},             {ldAddonPublic, PublicAddonRules()},
      {ldDocTemplate, DocumentTemplateRules()}, {ldTemplate, ReportTemplateRules()},
      {ldMSDSTemplateText, SheetTemplateTextRules()},
      {ldClassI, HazardClassRowRules()},       {ldHGHS, HazardRowRules()},
      {ldAccident, AccidentRowRules()},        {ldCMR, CMRLineRules()},
      {ldEccs, SubstanceSaveRules()},          {ldSVHC, VeryHighConcernRules()},
      {ldDossierNote, DossierNoteRules()},     {ldECCSInfo, SubstanceInfoRules()},
      {ldModule, ModuleRules()},               {ldStorage, StoragePlaceRules()},
      {ldMSDSMixture, MixtureRowRules()},      {ldAdr, TransportClassRules()},
      {ldGHSHP, HazardStatementRules()},
  };
  // One registration per row of the table above. ldEccs appears for the second time here: its own
  // editor was registered earlier, and this adds the hooks for saving.
  for (const auto& [kind, hooks] : kindRules)
    registrations_.push_back(std::make_unique<TEditorRegistration>(registry, kind, hooks));
  listRules_ = std::make_unique<TTableListRegistration>(AllListRules());
}

// Members go in reverse order of declaration, so the list rules end before the editor
// registrations.
TScreenRules::~TScreenRules() = default;
