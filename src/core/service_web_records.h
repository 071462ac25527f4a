// The server list of the service host, "service.ini" in the service folder:
// a plain JSON array of entries, one local web API listener each. Used by the
// service host and the configuration tool, also without a data module. Main
// thread (or the service host's control thread).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TServiceWebRecord {
  std::string ServerID;  // "0001", "0002", ...
  std::string Port;
  std::string WebColumns;  // JSON array text
  std::string WebCompany;  // JSON array text
  std::string WebFile;
  std::string EnClass;
  bool Active = false;
  // Who may ask: the key API requests must carry (empty: open), the origins
  // given the cross-origin headers and the names besides this machine's that
  // the server answers to, each a list separated by blanks or commas.
  std::string AccessKey;
  std::string CorsOrigins;
  std::string ServerNames;

  bool operator==(const TServiceWebRecord&) const = default;
};
using TServiceWebRecords = std::vector<TServiceWebRecord>;

inline constexpr const char* kServiceIniName = "service.ini";

// The service folder with a trailing "/": the state's service folder when a
// data module runs (statePath), else the private "service" folder of the
// data folder. Created private (0700) when missing.
std::string ServiceFolder(const std::string& statePath = {});

// Empties the list and fills it from JSON; true when it holds an entry. Text
// that is not a JSON array gives an empty list.
bool ServiceWebRecordsFromJSON(TServiceWebRecords& list, std::string_view json);
std::string ServiceWebRecordsToJSON(const TServiceWebRecords& list);

// "service.ini" of the folder; a missing or unreadable file reads as empty.
bool LoadServiceWebRecords(TServiceWebRecords& list, const std::string& folder);
// Replaces the file (written beside it and renamed, mode 0600); false when it
// could not be written.
bool SaveServiceWebRecords(const TServiceWebRecords& list, const std::string& folder);

// Position of the first entry with that identifier / port; -1 when none.
int IndexOfServerID(const TServiceWebRecords& list, std::string_view serverId);
int IndexOfServicePort(const TServiceWebRecords& list, std::string_view port);

// Appends an inactive entry under requestedId (or the first free identifier)
// and gives its identifier; an entry with that identifier is not replaced.
std::string AddServiceWebRecord(TServiceWebRecords& list, const std::string& port,
                                const std::string& webColumns, const std::string& webCompany,
                                const std::string& enClass, const std::string& requestedId = {});
void DeleteServiceWebRecord(TServiceWebRecords& list, std::string_view serverId);
// True when port is a whole number 1024-65535 that no entry but serverId uses.
bool ValidServicePort(const TServiceWebRecords& list, std::string_view serverId, std::string_view port);
// The first port from 8080 on that no entry uses, as text.
std::string FreeServicePort(const TServiceWebRecords& list);
// The items of a list text (separated by blanks or commas).
std::vector<std::string> SplitListText(std::string_view text);
// The list as JSON with every access key replaced by "***", for logs.
std::string ServiceWebRecordsForLog(const TServiceWebRecords& list);

// The running service's state as the configuration channel reports it.
struct TServiceState {
  std::string Cache;
  std::string Temp;
  std::string Service;
  std::string Config;  // the server list as JSON text
  std::string Start;   // the host's start, "YYYY-MM-DDThh:mm:ss"
};
std::string ServiceStateToJSON(const TServiceState& state);
// False when the text is not a JSON object.
bool ServiceStateFromJSON(TServiceState& state, std::string_view json);

// The first identifier from start on that no entry holds ("0001" for 1).
std::string NextServerID(const TServiceWebRecords& list, int start);
