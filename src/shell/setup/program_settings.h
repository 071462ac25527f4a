// The program settings page's rules without a window: the connection
// settings put into the settings document, the pull interval, the states a
// connection test reports and the reset of the saved layouts.
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

class TAllData;

struct TConnectionFields {
  std::string url, proxy, proxyport, proxyuser, proxypass;
  bool useproxy = false;
  int spin = 0;
};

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

// Deletes the saved window placements and list layouts (local rows whose
// "n" begins with "scre" or "view"); the number deleted.
int ResetSavedLayouts(TAllData& tables);
