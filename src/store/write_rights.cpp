// The right each table's writes take, table by service name.
#include "store/write_rights.h"

#include <utility>

// Maps a table's service name to the right that writing it takes. An exact, case-sensitive match
// in the fixed list wins, then the workplace-list suffix is tried, and a name that fits neither
// takes uRedit.
TUserRight WriteRightOf(std::string_view serviceTable) {
  static constexpr std::pair<std::string_view, TUserRight> kTables[] = {
      {"users", TUserRight::urAdmUsers},       {"company", TUserRight::urAdmin},
      {"infomail", TUserRight::urAdmin},       {"files", TUserRight::urFiles},
      {"addon", TUserRight::urFiles},          {"eccs", TUserRight::urCiselnik},
      {"producer", TUserRight::urCiselnik},    {"msds", TUserRight::urCiselnik},
      {"msdscategory", TUserRight::urCiselnik}, {"svhc", TUserRight::urCiselnik},
      {"msdstemplate", TUserRight::urCiselnik}, {"msds_templatetext", TUserRight::urCiselnik},
      {"colors_msds", TUserRight::urCiselnik}, {"classi", TUserRight::urCiselnik},
      {"msdsmixture", TUserRight::urCiselnik}, {"view", TUserRight::urCiselnik},
      {"lstatus", TUserRight::urCiselnik},     {"usage", TUserRight::urCiselnik},
      {"storage", TUserRight::urCiselnik},     {"distributor", TUserRight::urCiselnik},
      {"cars", TUserRight::urCiselnik},        {"report", TUserRight::urCiselnik},
      {"eccsinfo", TUserRight::urCiselnik},    {"addoncategory", TUserRight::urCiselnik},
      {"person", TUserRight::urCiselnik}};
  for (const auto& [name, right] : kTables)
    if (serviceTable == name) return right;
  // The suffix is eight characters long, so the size test demands a name in front of it:
  // "x_aoulist" takes urCiselnik, while "_aoulist" alone falls through to uRedit. TTableData gives
  // workplace lists such names by adding the suffix to the file name.
  if (serviceTable.size() > 8 && serviceTable.ends_with("_aoulist")) return TUserRight::urCiselnik;
  return TUserRight::uRedit;
}
