/*
 * Adds a company register lookup to the record editor's "ic" and "dic" fields. The beforeShow hook
 * turns both into button fields and notes in each entry which table is being edited. A click sends
 * the typed number to the register, and ApplyCompanyAnswer uses the noted table to choose the
 * target field names, writes the values and marks those fields as changed. An unavailable service
 * and an answer without a company are reported as different errors.
 */
#include "screens/companies/company_register_rules.h"

#include <QApplication>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"
#include "ui/lists/edit_list_options.h"

namespace json = boost::json;

namespace {

// Company register answer field -> editor field, for producers and for the other tables.
struct TCompanyField {
  const char* answer;
  const char* producer;
  // Null where the other tables get no such value: "gsm" is taken over for producers only.
  const char* other;
};
constexpr TCompanyField kCompanyFields[] = {
    {"city", "mesto", "city"}, {"psc", "psc", "psc"},     {"street", "ulice", "street"},
    {"ico", "ic", "ic"},       {"dic", "dic", "dic"},     {"company", "vyrobce", "n"},
    {"url", "web", "web"},     {"email", "mail1", "email"}, {"phone", "tel1", "tel"},
    {"gsm", "mobil", nullptr},
};

void LookupCompany(TvtEditDetailForm& editor, QWidget* edit) {
  if (QApplication::overrideCursor()) return;  // a lookup is running
  const std::string number = TvtEditDetailForm::ControlText(edit).trimmed().toStdString();
  const std::optional<std::string> answer = WindowServices().LookupCompany(number);
  if (!answer) {
    ETolvaException e(TError::Err_Service_Not_Available, {"ARES"});
    e.ShowError();
    return;
  }
  // LookupTable holds the kind that the beforeShow hook stored, not a table to pick from.
  if (!ApplyCompanyAnswer(editor, *answer, TvtEditDetailForm::EntryOf(edit)->LookupTable)) {
    ETolvaException e(TError::Err_ARES, {number});
    e.ShowError();
  }
}

}  // namespace

bool ApplyCompanyAnswer(TvtEditDetailForm& editor, const std::string& answer, LoadData askingTable) {
  boost::system::error_code ec;
  json::value parsed = json::parse(answer, ec);
  // For an array the first element counts. An empty array stays an array, fails the object test
  // below and so gives false.
  if (!ec && parsed.is_array() && !parsed.as_array().empty()) parsed = parsed.as_array().front();
  const json::object* o = ec ? nullptr : parsed.if_object();
  const json::value* status = o ? o->if_contains("Status") : nullptr;
  // Nothing has been written to the editor up to here, so a rejected answer leaves the record as
  // it was.
  if (!status || !status->is_string() || status->as_string() != "Ok") return false;
  const bool producer = askingTable == ldProducer;
  for (const TCompanyField& f : kCompanyFields) {
    const char* target = producer ? f.producer : f.other;
    const json::value* v = o->if_contains(f.answer);
    if (!target || !v) continue;
    // Values that are not strings are written as their JSON text, so a number 12000 becomes
    // "12000"; null becomes empty.
    const std::string text = v->is_string() ? std::string(v->as_string()) : (v->is_null() ? std::string() : json::serialize(*v));
    // An empty value does not clear the field: what the user typed there stays.
    if (text.empty()) continue;
    if (QWidget* c = editor.ControlOf(target)) {
      TvtEditDetailForm::SetControlText(c, UTF8ToStr(text));
      editor.MarkChanged(c);
    }
  }
  return true;
}

TEditorHooks CompanyRegisterRules(LoadData kind) {
  TEditorHooks hooks;
  hooks.beforeShow = [kind](TvtEditDetailForm& editor) {
    for (const char* field : {"ic", "dic"}) {
      auto* edit = qobject_cast<TEditBtn*>(editor.ControlOf(field));
      // An editor without this field, or with another kind of control for it, goes without the
      // lookup.
      if (!edit) continue;
      SetupEditBtn(edit, ekFormula, 0);
      edit->SetButtonVisible(true);
      TvtEditDetailForm::EntryOf(edit)->LookupTable = kind;
      // The editor is the connection's context object, so the handler, which holds a reference to
      // it, is dropped when the editor is destroyed.
      QObject::connect(edit, &TEditBtn::ButtonClicked, &editor, [&editor, edit] { LookupCompany(editor, edit); });
    }
  };
  return hooks;
}

TTableListRuleSet CompanyListRules() {
  return {{ldDistributor, {eoFilter, 0, {}}}, {ldProducer, {0, 0, "vyrobce"}}, {ldCompany, {eoNoCopy, 0, {}}}};
}
