// The program settings page's rules without a window: the connection
// settings put into the settings document, the pull interval, and the states a
// connection test reports.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>

struct TAppSetting;

struct TConnectionFields {
  std::string url, proxy, proxyport, proxyuser, proxypass;
  bool useproxy = false;
  int spin = 0;
};

// The text without blanks around it.
std::string SettingsTrimmedText(const std::string& text);
// Puts the fields into the document, texts trimmed; withUrl false leaves the
// stored address (a connection test uses the stored one).
void PutConnectionFields(boost::json::object& document, const TConnectionFields& fields, bool withUrl);
// The pull interval in seconds of a "spin" value: 0 means the default 10.
int PullIntervalOf(int spin);
// A port as typed: at most four digits, blanks around it ignored.
bool PortTextValid(const std::string& text);

struct TConnectionStates {
  bool server = false;
  bool database = false;
};
// The test's answer {"http","db"}: each is up when its text is longer than 4.
TConnectionStates ConnectionStatesOf(const std::string& answer);

// Whether the open data files must close: a change of the pictogram columns,
// the workplaces' persons, the English class names or the weight shares.
bool SettingsNeedReload(const TAppSetting& before, const TAppSetting& after);
// A label lookup keeps one identifier as "[id]": its number, -1 when empty or
// not a number; and back ("" for a negative identifier).
std::int32_t LabelIdOfLookupValue(const std::string& value);
std::string LookupValueOfLabelId(std::int32_t id);
// The reports folder as stored: with one trailing "/" (empty stays empty).
std::string ReportFolderWithDelimiter(const std::string& folder);
