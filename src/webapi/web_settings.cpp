// Published settings by table kind.
#include "webapi/web_settings.h"

#include "core/service_web_records.h"
#include "store/app_setting.h"
#include "store/load_data.h"

// Answers a table kind with one published setting, from either the program's settings or a server
// entry. The overloads differ for ldClass: here a flag becomes "1" or "0", while the entry's text
// is returned unchanged.
std::string WebSettingOf(const TAppSetting& settings, int code) {
  switch (code) {
    case ldClass: return settings.EnClass ? "1" : "0";
    case ldWebColumns: return settings.WebColumns;
    case ldCompany: return settings.WebCompany;
    case ldFiles: return settings.WebFile;
    default: return {};
  }
}

std::string WebSettingOf(const TServiceWebRecord& entry, int code) {
  switch (code) {
    case ldClass: return entry.EnClass;
    case ldWebColumns: return entry.WebColumns;
    case ldCompany: return entry.WebCompany;
    case ldFiles: return entry.WebFile;
    default: return "[]";
  }
}
