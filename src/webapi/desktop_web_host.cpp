// The web server's host over the data module.
#include "webapi/desktop_web_host.h"

#include <cstdlib>

#include "client/update_thread.h"
#include "core/data_module.h"
#include "core/service_web_records.h"
#include "foundation/files_folders.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/register_files.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/user_rights.h"
#include "webapi/web_settings.h"

namespace {

// Opens a register file; a load that fails is closed and tried once more.
LoadData OpenForWeb(TServiceClient& client, std::int64_t fileId) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Fresh slots for each attempt, so nothing of a failed load is carried into the next one.
    TFileSlots fileSlots;
    const std::uint8_t result = OpenRegisterFile(client, fileId, fileSlots);
    if (result == kFileOpened) return fileSlots.items;
    // Only kFileNotLoaded is worth a second attempt; every other result ends at once with ldNone.
    if (result != kFileNotLoaded) return ldNone;
    // Closed before the next attempt and also after the last one, so a failed load does not stay
    // open in the registry.
    CloseRegisterFile(client.Registry(), fileSlots);
  }
  return ldNone;
}

// The owner is looked up under both the plain name and the name with its language suffix. The
// fetch and the check for a current template both take the account from here, so they mean the
// same one.
std::string WebAppAccount(TAllData& registry, const std::string& name, const std::string& language) {
  return TemplateOwner(registry, name, AddFileSuffix(name, language), registry.State().CustomerCode);
}

}  // namespace

TWebHost MakeDataModuleWebHost(TDataModul& dm) {
  TWebHost host;
  TAllData* registry = &dm.Registry();
  TServiceClient* client = dm.Client().ServiceClient();
  host.registry = registry;
  host.client = client;
  // Without a service client only the registry is set and the functions stay empty, so a caller
  // has to test them before calling.
  if (!client) return host;
  // The functions keep plain pointers, so registry and client must outlive the host. The update
  // thread is asked for at each call, since it may be absent; without one the pull is reported as
  // active and switching it does nothing.
  host.pullActive = [client] {
    const THTTPUpdateThread* update = client->UpdateThread();
    return !update || update->Active();
  };
  host.setPullActive = [client](bool on) {
    if (THTTPUpdateThread* update = client->UpdateThread()) update->SetActive(on);
  };
  host.forcePull = [client] {
    if (THTTPUpdateThread* update = client->UpdateThread()) update->ForceUpdate(false, 1000000);
  };
  host.openFile = [client](std::int64_t fileId) { return OpenForWeb(*client, fileId); };
  host.cachedFile = [client](TServiceFileKind kind, const TServiceFileRef& ref, const std::string& folder) {
    return GetCachedFile(*client, kind, ref, nullptr, ref.file, folder);
  };
  // The account passed in is ignored; WebAppAccount decides it.
  host.templateFile = [client, registry](const std::string& name, const std::string& language, const std::string&) {
    return GetTemplateFile(*client, nullptr, name, language, TWait::Wait, {}, WebAppAccount(*registry, name, language));
  };
  host.webAppCurrent = [registry](const std::string& hash) {
    const std::string name = "webapi.zip";
    // Read at each check, so a changed language counts from the next one.
    const std::string language = registry->State().GetLanguage();
    return IsTemplateCurrent(*registry, {}, name, AddFileSuffix(name, language), hash,
                             WebAppAccount(*registry, name, language));
  };
  host.addonsAllowed = [registry] {
    const TUserRights rights = registry->State().User.UserRights;
    // Either of the two rights is enough, read afresh at each call.
    return rights.Intersects(TUserRights{TUserRight::urAdmin, TUserRight::urAddons});
  };
  return host;
}

TWebServerOptions DataModuleWebOptions(TDataModul& dm, const std::string& port) {
  const tState& state = dm.State();
  TWebServerOptions options;
  const char* bind = std::getenv("TOLVA_WEB_BIND");
  // An empty variable counts as unset.
  options.bindAddress = bind && *bind ? bind : "0.0.0.0";
  options.port = port.empty() ? state.AppSetting.HTTPPort : port;
  options.tempFolder = state.DataPath;
  options.cacheFolder = state.CachePath;
  options.version = state.VersionShort;
  options.language = state.GetLanguage();
  options.customerCode = state.CustomerCode;
  // Read once per start: request threads never read the settings the settings page edits.
  TAppSetting s = state.AppSetting;
  // Harnesses publish grid columns without going through the settings page.
  if (const char* columns = std::getenv("TOLVA_WEB_COLUMNS"); columns && *columns) s.WebColumns = columns;
  // The function holds its own copy of the settings, with the column override already in it. Later
  // edits show only once new options are made.
  options.settings = [s](int code) { return WebSettingOf(s, code); };
  options.accessKey = s.WebAccessKey;
  options.corsOrigins = SplitListText(s.WebCorsOrigins);
  options.serverNames = SplitListText(s.WebServerNames);
  return options;
}
