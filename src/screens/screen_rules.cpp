#include "screens/screen_rules.h"

#include "screens/companies/company_register_rules.h"
#include "screens/info_mails/info_mail_rules.h"
#include "screens/products/product_editor.h"
#include "screens/substances/substance_editor.h"
#include "screens/workplaces/workplace_row_rules.h"

TScreenRules::TScreenRules(TEditorRegistry& registry) {
  for (LoadData companies : {ldProducer, ldDistributor})
    registrations_.push_back(std::make_unique<TEditorRegistration>(registry, companies, CompanyRegisterRules(companies)));
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldAouI, WorkplaceRowRules()));
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldInfoMail, InfoMailRules()));
  for (auto& products : RegisterProductEditor(registry)) registrations_.push_back(std::move(products));
  registrations_.push_back(
      std::make_unique<TEditorRegistration>(registry, ldEccs, TEditorRegistry::TEditor(EditSubstance)));
}

TScreenRules::~TScreenRules() = default;
