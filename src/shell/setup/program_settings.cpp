// The program settings page's rules without a window.
#include "shell/setup/program_settings.h"

#include <boost/json.hpp>
#include <vector>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

std::string SettingsTrimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

void PutConnectionFields(json::object& document, const TConnectionFields& fields, bool withUrl) {
  document["useproxy"] = fields.useproxy;
  document["proxy"] = SettingsTrimmed(fields.proxy);
  document["proxyport"] = SettingsTrimmed(fields.proxyport);
  document["proxyuser"] = SettingsTrimmed(fields.proxyuser);
  document["proxypass"] = SettingsTrimmed(fields.proxypass);
  document["spin"] = fields.spin;
  if (withUrl) document["url"] = SettingsTrimmed(fields.url);
}

int PullIntervalOf(int spin) { return spin <= 0 ? 10 : spin; }

bool PortTextValid(const std::string& text) {
  const std::string port = SettingsTrimmed(text);
  if (port.size() > 4) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

TConnectionStates ConnectionStatesOf(const std::string& answer) {
  TConnectionStates states;
  json::error_code ec;
  const json::value v = json::parse(answer, ec);
  if (ec || !v.is_object()) return states;
  const auto longer = [&](const char* key) {
    const json::value* member = v.as_object().if_contains(key);
    return member && member->is_string() && member->as_string().size() > 4;
  };
  states.server = longer("http");
  states.database = longer("db");
  return states;
}

int ResetSavedLayouts(TAllData& tables) {
  TBasicData* local = tables.GetObject(ldLocalIni);
  if (!local) return 0;
  std::vector<std::int64_t> ids;
  auto rows = local->Select({}, {}, {"n"}, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::string name(rows->GetU(r, 0));
    if (name.rfind("scre", 0) == 0 || name.rfind("view", 0) == 0) ids.push_back(rows->IDColumnHiddenValue(r));
  }
  for (std::int64_t id : ids) local->DeleteRow(id);
  if (!ids.empty()) tables.Modified = true;
  return static_cast<int>(ids.size());
}
