// The settings hub's groups, tiles and lists by rights.
#include "shell/setup/setup_lists.h"

#include "store/app_state.h"

namespace {
constexpr std::uint16_t kSetupEditStrip = 0x0001, kSetupNoCopy = 0x0100, kSetupClearFilter = 0x1000, kSetupFilterButton = 0x4000;
// The options are single bits joined by "or": plain is 0x1001, the no-copy list 0x1101 and the
// filter list 0x5001.
constexpr std::uint16_t kSetupPlain = kSetupEditStrip | kSetupClearFilter;
constexpr std::uint16_t kSetupNoCopyList = kSetupPlain | kSetupNoCopy;
constexpr std::uint16_t kSetupFilterList = kSetupPlain | kSetupFilterButton;
const TUserRights kSetupCiselnik{TUserRight::urCiselnik};
const TUserRights kSetupFiles{TUserRight::urFiles};
const TUserRights kSetupAdmin{TUserRight::urAdmin};
}  // namespace

// The tables are built on the first call and live until the program ends, so callers may keep the
// reference. A tag without lists, sgProgram included, gets the empty vector rather than an error.
const std::vector<TSetupListEntry>& SetupGroupLists(int group) {
  static const std::vector<TSetupListEntry> none;
  // Row order is more than tab order here: the history menu addresses the first two rows by index
  // and loops over the rest from index 2.
  static const std::vector<TSetupListEntry> files{
      {ldCompany, kSetupAdmin, kSetupNoCopyList},
      {ldFiles, kSetupFiles, kSetupNoCopyList},
      {ldNone, kSetupCiselnik, kSetupPlain, true},
      {ldAouPerson, kSetupCiselnik, kSetupPlain},
      {ldView, kSetupCiselnik, kSetupPlain},
  };
  static const std::vector<TSetupListEntry> users{
      {ldUser, TUserRights{TUserRight::urAdmUsers, TUserRight::urAdmin}, kSetupNoCopyList},
  };
  static const std::vector<TSetupListEntry> substances{
      {ldMSDS, kSetupCiselnik, kSetupFilterList},         {ldProducer, kSetupCiselnik, kSetupFilterList},
      {ldDistributor, kSetupCiselnik, kSetupFilterList},  {ldEccs, kSetupCiselnik, kSetupFilterList},
      {ldSVHC, kSetupCiselnik, kSetupPlain, false, 2},    {ldAddon, kSetupFiles, kSetupFilterList},
      {ldAddonCategory, kSetupCiselnik, kSetupPlain},     {ldMSDSCategory, kSetupCiselnik, kSetupPlain, false, 0},
      {ldMSDSTemplateData, kSetupCiselnik, kSetupPlain, false, 1},
  };
  static const std::vector<TSetupListEntry> other{
      {ldUsage, kSetupCiselnik, kSetupPlain},   {ldStorage, kSetupCiselnik, kSetupPlain}, {ldCars, kSetupCiselnik, kSetupPlain},
      {ldStatusL, kSetupCiselnik, kSetupPlain}, {ldInfoMail, kSetupAdmin, kSetupPlain},
  };
  // The empty right set makes the log visible without a right test. Its options lack the edit
  // strip bit that the other groups' lists carry.
  static const std::vector<TSetupListEntry> history{
      {ldChangeLog, TUserRights{}, kSetupClearFilter},
  };
  switch (group) {
    case sgFiles: return files;
    case sgUsers: return users;
    case sgSubstances: return substances;
    case sgOther: return other;
    case sgHistory: return history;
    default: return none;
  }
}

// The workplace list fails without an active data file, whatever the rights. An empty right set
// then passes before the state is asked.
bool CanShowSetupList(const tState& state, const TSetupListEntry& entry, bool dataFileActive) {
  if (entry.workplaces && !dataFileActive) return false;
  return entry.right.Empty() || state.HasRight(entry.right, TReport::Silent);
}

// Substances, other and history have no case of their own and share the kSetupCiselnik right, as
// would a newly added tag until it gets a case.
bool SetupTileVisible(const tState& state, int group) {
  switch (group) {
    case sgProgram: return true;
    case sgFiles: return state.HasRight(kSetupFiles, TReport::Silent);
    case sgUsers: return state.HasRight(TUserRights{TUserRight::urAdmUsers}, TReport::Silent);
    default: return state.HasRight(kSetupCiselnik, TReport::Silent);
  }
}
