// "service.ini": the service host's list of web API listeners.
#include "core/service_web_records.h"

#include <boost/json.hpp>
#include <charconv>
#include <fstream>
#include <iterator>

#include "core/private_file.h"
#include "platform/known_folders.h"

namespace json = boost::json;

namespace {

// Keeps the list of web API listeners and the service state as JSON text and offers the edits a
// settings dialog needs. Loading runs from the file through ServiceWebRecordsFromJSON, where
// TextMember and BoolMember tolerate differing JSON types: the number 8080 is read as "8080", null
// or a missing member as an empty string. The editing functions change only the list they are
// given, so the caller has to save it afterwards. Server IDs and ports are held and compared as
// text.
std::string TextMember(const json::object& o, std::string_view name) {
  const json::value* v = o.if_contains(name);
  if (v == nullptr) return {};
  if (v->is_string()) return std::string(v->get_string());
  if (v->is_null()) return {};
  return json::serialize(*v);
}

// Accepts true, a nonzero integer and the texts "true" and "1"; the comparison is exact, so "True"
// counts as false, as does a missing member.
bool BoolMember(const json::object& o, std::string_view name) {
  const json::value* v = o.if_contains(name);
  if (v == nullptr) return false;
  if (v->is_bool()) return v->get_bool();
  if (v->is_string()) return v->get_string() == "true" || v->get_string() == "1";
  if (v->is_int64()) return v->get_int64() != 0;
  return false;
}

}  // namespace

std::string ServiceFolder(const std::string& statePath) {
  // A given path only gets its closing slash and is not created, unlike the default folder below.
  if (!statePath.empty()) return statePath.back() == '/' ? statePath : statePath + "/";
  const std::string data = DataFolder();
  if (data.empty()) return {};
  const std::string folder = data + "service/";
  // An empty result means there is no usable folder; SaveServiceWebRecords refuses it.
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

bool ServiceWebRecordsFromJSON(TServiceWebRecords& list, std::string_view text) {
  // Emptied first, so a failed read leaves no records of an earlier load behind.
  list.clear();
  json::error_code ec;
  const json::value doc = json::parse(text, ec);
  if (ec || !doc.is_array()) return false;
  for (const json::value& item : doc.get_array()) {
    // An entry that is not an object is passed over and the rest of the list still loads.
    if (!item.is_object()) continue;
    const json::object& o = item.get_object();
    TServiceWebRecord r;
    r.ServerID = TextMember(o, "ServerID");
    r.Port = TextMember(o, "Port");
    r.WebColumns = TextMember(o, "WebColumns");
    r.WebCompany = TextMember(o, "WebCompany");
    r.WebFile = TextMember(o, "WebFile");
    r.EnClass = TextMember(o, "EnClass");
    r.Active = BoolMember(o, "Active");
    r.AccessKey = TextMember(o, "AccessKey");
    r.CorsOrigins = TextMember(o, "CorsOrigins");
    r.ServerNames = TextMember(o, "ServerNames");
    list.push_back(std::move(r));
  }
  // A valid but empty array also gives false: true means that at least one record was read.
  return !list.empty();
}

std::string ServiceWebRecordsToJSON(const TServiceWebRecords& list) {
  json::array items;
  for (const auto& r : list) {
    json::object o;
    // The member names must match those in ServiceWebRecordsFromJSON, or the value is lost at the
    // next load.
    o["ServerID"] = r.ServerID;
    o["Port"] = r.Port;
    o["WebColumns"] = r.WebColumns;
    o["WebCompany"] = r.WebCompany;
    o["WebFile"] = r.WebFile;
    o["EnClass"] = r.EnClass;
    o["Active"] = r.Active;
    o["AccessKey"] = r.AccessKey;
    o["CorsOrigins"] = r.CorsOrigins;
    o["ServerNames"] = r.ServerNames;
    items.push_back(std::move(o));
  }
  return json::serialize(items);
}

bool LoadServiceWebRecords(TServiceWebRecords& list, const std::string& folder) {
  std::ifstream in(folder + kServiceIniName, std::ios::binary);
  // A missing file gives an empty text, which fails to parse, so the caller gets an empty list and
  // false.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ServiceWebRecordsFromJSON(list, text);
}

bool SaveServiceWebRecords(const TServiceWebRecords& list, const std::string& folder) {
  // With an empty folder the bare file name would land in the current working directory.
  if (folder.empty()) return false;
  return WritePrivateFile(folder + kServiceIniName, ServiceWebRecordsToJSON(list));
}

int IndexOfServerID(const TServiceWebRecords& list, std::string_view serverId) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].ServerID == serverId) return static_cast<int>(i);
  // The first match wins; -1 means none, and callers test for a negative value before using the
  // index.
  return -1;
}

int IndexOfServicePort(const TServiceWebRecords& list, std::string_view port) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Port == port) return static_cast<int>(i);
  return -1;
}

std::string NextServerID(const TServiceWebRecords& list, int start) {
  std::string id;
  // Four digits give 10000 identifiers; the bound keeps a full list from looping.
  for (int n = start; n < start + 10000; ++n) {
    id = "000" + std::to_string(n);
    // Keeps the last four characters: 7 becomes "0007", 123 goes through "000123" to "0123", and
    // 10001 wraps round to "0001".
    id = id.substr(id.size() - 4);
    if (IndexOfServerID(list, id) < 0) break;
  }
  return id;
}

std::string AddServiceWebRecord(TServiceWebRecords& list, const std::string& port, const std::string& webColumns,
                                const std::string& webCompany, const std::string& enClass,
                                const std::string& requestedId) {
  // Without a requested ID the search starts at 1, so the first record of an empty list gets
  // "0001".
  const std::string id = requestedId.empty() ? NextServerID(list, 1) : requestedId;
  TServiceWebRecord r;
  // Members without a parameter, such as Active and AccessKey, keep the defaults of the record
  // type.
  r.ServerID = id;
  r.Port = port;
  r.WebColumns = webColumns;
  r.WebCompany = webCompany;
  r.EnClass = enClass;
  list.push_back(std::move(r));
  return id;
}

void DeleteServiceWebRecord(TServiceWebRecords& list, std::string_view serverId) {
  const int at = IndexOfServerID(list, serverId);
  // An unknown ID leaves the list unchanged.
  if (at >= 0) list.erase(list.begin() + at);
}

bool ValidServicePort(const TServiceWebRecords& list, std::string_view serverId, std::string_view port) {
  int number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // The whole text has to be the number: "8080x" stops the conversion at the x and is refused.
  // Ports below 1024 are excluded, as binding them on Linux normally takes extra privileges.
  if (ec != std::errc() || end != port.data() + port.size() || number < 1024 || number > 65535) return false;
  for (const TServiceWebRecord& r : list)
    if (r.ServerID != serverId && r.Port == port) return false;
  return true;
}

std::string FreeServicePort(const TServiceWebRecords& list) {
  for (int port = 8080; port <= 65535; ++port) {
    const std::string text = std::to_string(port);
    // Free means not used in this list; whether another program holds the port is not checked.
    // With 8080 and 8081 listed the result is "8082".
    if (IndexOfServicePort(list, text) < 0) return text;
  }
  return {};
}

std::vector<std::string> SplitListText(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : text) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
      // Runs of separators give no empty items: "a, b,,c" yields a, b and c.
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  // The last item has no separator after it and would be lost without this.
  if (!item.empty()) items.push_back(item);
  return items;
}

std::string ServiceWebRecordsForLog(const TServiceWebRecords& list) {
  // The keys are masked in a copy, so the caller's list keeps the real ones. An empty key stays
  // empty, and the log still shows that none is set.
  TServiceWebRecords copy = list;
  for (TServiceWebRecord& r : copy)
    if (!r.AccessKey.empty()) r.AccessKey = "***";
  return ServiceWebRecordsToJSON(copy);
}

std::string ServiceStateToJSON(const TServiceState& state) {
  json::object o;
  o["Cache"] = state.Cache;
  o["Temp"] = state.Temp;
  o["Service"] = state.Service;
  o["Config"] = state.Config;
  o["Start"] = state.Start;
  return json::serialize(o);
}

bool ServiceStateFromJSON(TServiceState& state, std::string_view text) {
  // Reset first, so a failed read leaves an empty state. Any JSON object then counts as success,
  // with absent members left empty.
  state = {};
  json::error_code ec;
  const json::value doc = json::parse(text, ec);
  if (ec || !doc.is_object()) return false;
  const json::object& o = doc.get_object();
  state.Cache = TextMember(o, "Cache");
  state.Temp = TextMember(o, "Temp");
  state.Service = TextMember(o, "Service");
  state.Config = TextMember(o, "Config");
  state.Start = TextMember(o, "Start");
  return true;
}
