#include "screens/screen_rules.h"

#include "screens/info_mails/info_mail_rules.h"
#include "screens/workplaces/workplace_row_rules.h"

TScreenRules::TScreenRules(TEditorRegistry& registry) {
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldAouI, WorkplaceRowRules()));
  registrations_.push_back(std::make_unique<TEditorRegistration>(registry, ldInfoMail, InfoMailRules()));
}

TScreenRules::~TScreenRules() = default;
