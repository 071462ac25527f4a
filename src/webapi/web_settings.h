// What a web listener publishes, asked by the table kind it concerns: the
// hazard classes' names (ldClass), the added columns (ldWebColumns), the
// companies (ldCompany) and the data files (ldFiles). One answer for the
// desktop's own server (the program's settings) and one for an entry of the
// service host's server list.
#pragma once

#include <string>

struct TAppSetting;
struct TServiceWebRecord;

// From the program's settings; another kind gives "".
std::string WebSettingOf(const TAppSetting& settings, int code);
// From a server entry, kept as its texts; another kind gives "[]".
std::string WebSettingOf(const TServiceWebRecord& entry, int code);
