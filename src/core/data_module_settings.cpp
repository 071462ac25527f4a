// TDataModul: the settings file, the provisioning file, the proxy and the
// user's settings record.
#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <filesystem>

#include "core/app_setting_json.h"
#include "core/data_module.h"
#include "core/private_file.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/state_settings.h"
#include "foundation/tolva_exception.h"
#include "platform/known_folders.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Prepares what the data module needs before it talks to the service: the settings table, a
// provisioning file used once, the proxy and the local user's record. The steps share state_:
// provisioning puts candidate values into state_->Settings and state_->Proxy, lets client_ test
// them there, and puts the old ones back when the test fails. client_ must therefore exist before
// a provisioning file with a "url" is processed, and the registry before the local record is
// loaded.
constexpr const char* kInstallIniName = "install.ini";

json::object ProxyJson(const TProxyInfo& p) {
  return json::object{{"Valid", p.Valid},         {"ProxyURL", p.ProxyURL},   {"Port", p.Port},
                      {"ProxyList", p.ProxyList}, {"ProxyBypass", p.ProxyBypass},
                      {"ActiveProxy", p.ActiveProxy}};
}

}  // namespace

void TDataModul::CreateSettings() {
  try {
    // A return other than ldIni becomes the exception caught below, so a refusal and a throw both
    // end with the default settings document in the state.
    if (registry_->AddTable(ldIni) != ldIni) throw ETolvaException(TError::Err_init, {"TDataModul", "settings table"});
  } catch (ETolvaException& e) {
    e.LogError();
    state_->Settings = DefaultSettingsDocument();
    return;
  }
  if (state_->Verbose && !IsFolderWritable(state_->IniPath)) LogEvent("DataModule.Create", "Unable to write to " + state_->IniPath);
}

void TDataModul::ProcessInstallIni() {
  const std::string path = state_->IniPath + kInstallIniName;
  std::error_code ec;
  const bool found = fs::exists(path, ec);
  if (state_->Verbose) LogEvent("DataModule.Create", std::string("install.ini found ") + (found ? "1" : "0"));
  if (!found) return;
  // Must come before the removal below. An unreadable file gives an empty text, which the parser
  // rejects, so the settings stay as they were.
  const std::string text = ReadWholeFile(path).value_or(std::string());
  // Used once, whatever it holds.
  fs::remove(path, ec);
  json::error_code jec;
  const json::value content = json::parse(text, jec);
  if (jec || !content.is_object()) {
    if (state_->Verbose) {
      LogEvent("DataModule.Create", "Unable to parse install.ini content");
      LogEvent("DataModule.Create", "install.ini RawContent: " + text);
    }
    return;
  }
  if (state_->Verbose) LogEvent("DataModule.Create install.ini content:", json::serialize(content));
  const json::object& o = content.get_object();
  // Members may be text or another JSON type: a port given as the number 3128 comes back as
  // "3128", a missing member as an empty string.
  auto text_of = [&](const char* name) {
    const json::value* v = o.if_contains(name);
    if (v == nullptr) return std::string();
    return v->is_string() ? std::string(v->get_string()) : json::serialize(*v);
  };
  bool valid = false;
  // The "url" here is the proxy's address and goes into the setting "proxy"; the setting "url",
  // the service's own address, is not touched.
  if (o.contains("url")) {
    const json::value previous = state_->Settings;
    const TProxyInfo previousProxy = state_->Proxy;
    // Starts from the current document so that unrelated settings survive; the defaults stand in
    // only when the state holds no JSON object.
    json::object settings = state_->Settings.is_object() ? state_->Settings.get_object() : DefaultSettingsDocument();
    settings["useproxy"] = true;
    settings["proxy"] = text_of("url");
    settings["proxyuser"] = text_of("user");
    settings["proxypass"] = text_of("password");
    settings["proxyport"] = text_of("port");
    state_->Settings = settings;
    // The state's proxy has to be in place before TestConnection, which takes no arguments and
    // works from the state. An invalid proxy skips the test altogether.
    state_->Proxy = GetProxyInfo(state_->Settings);
    valid = state_->Proxy.Valid && client_->TestConnection();
    if (state_->Verbose) {
      LogEvent("DataModule.Create", "Connection (install.ini): " + json::serialize(state_->Settings));
      LogEvent("DataModule.Create", std::string("Connection (install.ini) valid: ") + (valid ? "1" : "0"));
    }
    if (!valid) {
      // A proxy that does not lead to the service changes nothing.
      state_->Settings = previous;
      state_->Proxy = previousProxy;
    }
  } else {
    state_->Proxy = GetProxyInfo(state_->Settings);
    if (state_->Verbose) LogEvent("Datamodul.State.Proxy install.ini", json::serialize(ProxyJson(state_->Proxy)));
  }
  // Also runs after a failed test, when the state holds the previous settings again. A failed save
  // is logged and shown but does not stop the caller.
  if (TFileData* ini = Settings()) {
    try {
      ini->SaveIni(true);
      if (state_->Verbose) LogEvent("DataModule.Create", "tolva.ini saved");
    } catch (ETolvaException& e) {
      e.LogError();
      e.ShowError();
    }
  }
  if (state_->Verbose) {
    LogEvent("DataModule.Create", std::string("Connection valid: ") + (valid ? "1" : "0"));
    LogEvent("DataModule.Create", "install.ini processed");
  }
}

// Without a service address the result is a default TProxyInfo, since detection depends on the
// address to be reached.
TProxyInfo TDataModul::GetProxyInfo(const json::value& document) const {
  TProxyInfo proxy;
  const std::string url = SettingsText(document, "url");
  if (url.empty()) return proxy;
  // A proxy set by hand excludes detection. If it does not answer, its address and port are still
  // returned, with Valid false.
  if (SettingsBool(state_->Settings, "useproxy")) {
    proxy.ProxyURL = SettingsText(document, "proxy");
    proxy.Port = SettingsText(document, "proxyport");
    proxy.Valid = !proxy.ProxyURL.empty() &&
                  TestProxy(proxy.ProxyURL, proxy.Port, options_.proxyTimeoutMs) == 0;
    return proxy;
  }
  auto address = boost::urls::parse_uri(url);
  if (!address) return proxy;
  const std::string scheme(address->scheme());
  std::string port(address->port());
  // Detection gets an explicit port: an https address without one uses 443, other schemes 80.
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  DetectProxy(std::string(address->host()), scheme, port, proxy, options_.proxySources, options_.proxyTimeoutMs);
  return proxy;
}

void TDataModul::LoadLocalSettings() {
  TAppSetting setting;
  bool isNew = true;
  // A missing row and one that cannot be read both count as new. The reset on the next line drops
  // whatever a failed conversion left in the record.
  if (auto data = registry_->LocalRowData(setting.n)) isNew = !AppSettingFromJson(*data, setting);
  if (isNew) setting = TAppSetting{};
  // The desktop marker is replaced by a real folder before the record reaches the state, and
  // before a new record is stored.
  if (setting.ReportPath == kReportPathDesktop) setting.ReportPath = KnownFolderPath(KnownFolder::Desktop) + "tolva/";
  setting.LabelSetting.vol = 1;
  state_->AppSetting = setting;
  SetDataLanguage(setting.Language);
  // Only a new record is written. For an existing row the changes made above stay in memory.
  if (isNew) registry_->StoreLocalRow(AppSettingToJson(setting), setting.n);
}
