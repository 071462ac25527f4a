// The program settings page's rules without a window.
#include "shell/setup/program_settings.h"

#include <boost/json.hpp>
#include <charconv>

#include "store/app_setting.h"

namespace json = boost::json;

namespace {

// Blanks, tabs and line ends count as space. For " ab " the first kept index is 1 and the last 2,
// so 2 - 1 + 1 = 2 characters remain. A text of blanks only gives an empty one.
std::string SettingsTrimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string SettingsTrimmedText(const std::string& text) { return SettingsTrimmed(text); }

// Other members of the document stay untouched. Each key here is created or overwritten, with an
// empty text too, so clearing a field clears the stored value.
void PutConnectionFields(json::object& document, const TConnectionFields& fields, bool withUrl) {
  document["useproxy"] = fields.useproxy;
  document["proxy"] = SettingsTrimmed(fields.proxy);
  document["proxyport"] = SettingsTrimmed(fields.proxyport);
  document["proxyuser"] = SettingsTrimmed(fields.proxyuser);
  document["proxypass"] = SettingsTrimmed(fields.proxypass);
  document["spin"] = fields.spin;
  if (withUrl) document["url"] = SettingsTrimmed(fields.url);
}

// Negative values fall back as well: -5 gives 10, while 1 stays 1.
int PullIntervalOf(int spin) { return spin <= 0 ? 10 : spin; }

// An empty text is valid and means that no port is given. " 8080 " passes, "80a" and "12345" do
// not.
bool PortTextValid(const std::string& text) {
  const std::string port = SettingsTrimmed(text);
  if (port.size() > 4) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

// An empty or malformed answer leaves both states false, so a failed request reads as no
// connection.
TConnectionStates ConnectionStatesOf(const std::string& answer) {
  TConnectionStates states;
  json::error_code ec;
  const json::value v = json::parse(answer, ec);
  if (ec || !v.is_object()) return states;
  const auto longer = [&](const char* key) {
    const json::value* member = v.as_object().if_contains(key);
    // A text of four characters still counts as down, one of five as up. A missing member or one
    // that is not a string counts as down.
    return member && member->is_string() && member->as_string().size() > 4;
  };
  states.server = longer("http");
  states.database = longer("db");
  return states;
}

bool SettingsNeedReload(const TAppSetting& before, const TAppSetting& after) {
  return before.GHSSymbol != after.GHSSymbol || before.ADRSymbol != after.ADRSymbol ||
         before.AouPerson != after.AouPerson || before.EnClass != after.EnClass ||
         before.ItemsWeight != after.ItemsWeight;
}

std::int32_t LabelIdOfLookupValue(const std::string& value) {
  // The brackets are optional, and each is removed on its own. "[12,15]" becomes "12,15", then
  // "12", and gives 12.
  std::string digits = SettingsTrimmed(value);
  if (!digits.empty() && digits.front() == '[') digits.erase(0, 1);
  if (!digits.empty() && digits.back() == ']') digits.pop_back();
  // A pick of several rows: the label shows the first.
  digits = digits.substr(0, digits.find(','));
  digits = SettingsTrimmed(digits);
  std::int32_t id = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // The whole text must be a number: "12a" stops early and gives -1, as does a value beyond 32
  // bits.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return -1;
  return id;
}

// Zero is a real identifier and gives "[0]". Only negative ones, such as the -1 for no value, give
// an empty text.
std::string LookupValueOfLabelId(std::int32_t id) {
  return id < 0 ? std::string() : "[" + std::to_string(id) + "]";
}

std::string ReportFolderWithDelimiter(const std::string& folder) {
  const std::string trimmed = SettingsTrimmed(folder);
  // A folder that already ends in "/" is returned without a second one, so storing it again
  // changes nothing.
  if (trimmed.empty() || trimmed.back() == '/') return trimmed;
  return trimmed + "/";
}
