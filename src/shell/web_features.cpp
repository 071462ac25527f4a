/*
 * Finds the table of web window functions and forwards calls to it. WebFeatures takes the table
 * from the program itself when it is linked in, otherwise from the shared module, and keeps it for
 * later calls. The functions at the end go through it and do nothing more when there is no table.
 */
#include "shell/web_features.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"

// Defined by the web windows' entry unit; linked in only where those windows are.
extern "C" const TWebFeatures* TolvaWebFeatures() __attribute__((weak));

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuleName = "tolva-web.so";

const TWebFeatures* g_loaded = nullptr;

const TWebFeatures* LoadModule(std::string& error) {
  const std::string file = WebModuleFile();
  // Never closed: the engine's threads live until the process ends.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves the module's functions while loading, so a missing one shows up here and not
  // in the middle of a later call.
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : file;
    return nullptr;
  }
  auto* entry = reinterpret_cast<const TWebFeatures* (*)()>(::dlsym(handle, "TolvaWebFeatures"));
  if (!entry) {
    error = file + ": no entry";
    return nullptr;
  }
  return entry();
}

}  // namespace

std::string WebModuleFile() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // A bare name without "/" makes dlopen search the system's library folders.
  if (ec) return kModuleName;
  const fs::path folder = program.parent_path();
  // For /opt/x/bin/tolva: first /opt/x/bin, then /opt/x/lib/tolva. With neither file there, the
  // first path is returned, so the load error names it.
  for (const fs::path& candidate : {folder / kModuleName, folder.parent_path() / "lib/tolva" / kModuleName})
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return (folder / kModuleName).string();
}

// Null also when the windows are linked in but WebFeatures has not run yet.
const TWebFeatures* LoadedWebFeatures() { return g_loaded; }

const TWebFeatures* WebFeatures(bool shown) {
  if (g_loaded) return g_loaded;
  // A weak function that nothing defines has a null address, so this tests whether it was linked
  // in.
  if (TolvaWebFeatures) return g_loaded = TolvaWebFeatures();
  std::string error;
  // Only success is kept: after a failure the next call tries, and logs, again.
  g_loaded = LoadModule(error);
  if (!g_loaded) {
    ETolvaException e(TError::Err_init, {"WebModule", error});
    e.LogError();
    if (shown) e.ShowError();
  }
  return g_loaded;
}

void ShowProgramHelpWindow(int helpContext) {
  if (const TWebFeatures* web = WebFeatures()) web->showHelp(helpContext);
}

bool OpenLegislationRegisterWindow(QWidget* owner) {
  const TWebFeatures* web = WebFeatures();
  return web && web->openLegislation(owner);
}

bool PickPositionOnMap(QWidget* owner, const QString& instruction, const std::string& postcode,
                       const std::string& street, const std::string& city, QString& position) {
  const TWebFeatures* web = WebFeatures();
  return web && web->pickGpsPosition(owner, instruction, postcode, street, city, position);
}
