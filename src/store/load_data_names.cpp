// Names of the LoadData values.
#include "store/load_data_names.h"

#include <charconv>
#include <utility>

namespace {

// Every value but the numbered slots, which are read by their number.
constexpr std::pair<std::string_view, LoadData> kNames[] = {
    {"ldNone", ldNone}, {"ldIni", ldIni}, {"ldLocalIni", ldLocalIni}, {"ldTableInfo", ldTableInfo},
    {"ldTranslator", ldTranslator}, {"ldDossierTranslate", ldDossierTranslate}, {"ldAdr", ldAdr},
    {"ldCard", ldCard}, {"ldAccident", ldAccident}, {"ldReportSpec", ldReportSpec}, {"ldState", ldState},
    {"ldClass", ldClass}, {"ldClassWizard", ldClassWizard}, {"ldUserAgent", ldUserAgent},
    {"ldAccidentCode", ldAccidentCode}, {"ldLegislativa", ldLegislativa},
    {"ldLegislativaTyp", ldLegislativaTyp}, {"ldLegislativaPart", ldLegislativaPart},
    {"ldMsdsTemplate", ldMsdsTemplate}, {"ldTIS", ldTIS}, {"ldNews", ldNews}, {"ldHelp", ldHelp},
    {"ldWebColumns", ldWebColumns}, {"ldLabel", ldLabel}, {"ldEccs", ldEccs}, {"ldProducer", ldProducer},
    {"ldMSDS", ldMSDS}, {"ldMSDSCategory", ldMSDSCategory}, {"ldDocTemplate", ldDocTemplate},
    {"ldSVHC", ldSVHC}, {"ldMSDSTemplateData", ldMSDSTemplateData}, {"ldMSDSTemplateText", ldMSDSTemplateText},
    {"ldColorsMSDS", ldColorsMSDS}, {"ldAouI", ldAouI}, {"ldMSDSI", ldMSDSI},
    {"ldMSDSTransfer", ldMSDSTransfer}, {"ldExtTranslator", ldExtTranslator}, {"ldCMR", ldCMR},
    {"ldClassI", ldClassI}, {"ldMSDSTemplateTextSC", ldMSDSTemplateTextSC}, {"ldDossierStudy", ldDossierStudy},
    {"ldDossierStudyD", ldDossierStudyD}, {"ldDnel", ldDnel}, {"ldPNEC", ldPNEC}, {"ldLngTemp", ldLngTemp},
    {"ldMSDSMixture", ldMSDSMixture}, {"ldInfoMailTyp", ldInfoMailTyp},
    {"ldExtDossierTranslate", ldExtDossierTranslate}, {"ldPelNpk", ldPelNpk}, {"ldPelNpkEU", ldPelNpkEU},
    {"ldLZV", ldLZV}, {"ldStatus", ldStatus}, {"ldStorageClass", ldStorageClass}, {"ldGHSHP", ldGHSHP},
    {"ldInfo", ldInfo}, {"ldTemplate", ldTemplate}, {"ldTemp", ldTemp}, {"ldTemp2", ldTemp2},
    {"ldLang", ldLang}, {"ldModule", ldModule}, {"ldChangeLog", ldChangeLog}, {"ldHGHS", ldHGHS},
    {"ldAnnex", ldAnnex}, {"ldColors", ldColors}, {"ldAnnexOrgan", ldAnnexOrgan},
    {"ldDossierNote", ldDossierNote}, {"ldCompany", ldCompany}, {"ldFiles", ldFiles}, {"ldUser", ldUser},
    {"ldView", ldView}, {"ldStatusL", ldStatusL}, {"ldUsage", ldUsage}, {"ldStorage", ldStorage},
    {"ldAddon", ldAddon}, {"ldAddonPublic", ldAddonPublic}, {"ldDistributor", ldDistributor},
    {"ldCars", ldCars}, {"ldReport", ldReport}, {"ldECCSInfo", ldECCSInfo},
    {"ldAddonCategory", ldAddonCategory}, {"ldAouPerson", ldAouPerson}, {"ldLabelSave", ldLabelSave},
    {"ldInfoMail", ldInfoMail},
};

// "ldtable7" -> slot 7 of the prefix; -1 when the rest is no slot number.
int SlotOf(std::string_view name, std::string_view prefix) {
  // The prefix is compared with regard to case, so "ldTable7" has no slot here. The bare prefix is
  // refused as well, since no digits are left to read.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int slot = -1;
  const char* end = name.data() + name.size();
  // from_chars skips no blanks and takes no plus sign, so the number must start directly after the
  // prefix. Leading zeros do pass: "ldtable07" gives slot 7.
  const auto [at, ec] = std::from_chars(name.data() + prefix.size(), end, slot);
  // Each test catches a different input: ec a rest without digits or a number too large for int,
  // at != end trailing characters as in "ldtable7x", and the range tests a minus sign, which
  // from_chars accepts, or a number past the last slot, such as 50 when the slots end at 49.
  if (ec != std::errc() || at != end || slot < 0 || slot >= kDataFileSlots) return -1;
  return slot;
}

}  // namespace

// Looks for an exact, case-sensitive match in the list of fixed names and only then tries the
// numbered slots. An unknown name and the name "ldNone" give the same result, so a caller cannot
// tell them apart by the value alone.
LoadData LoadDataOfName(std::string_view name) {
  for (const auto& [text, value] : kNames)
    if (text == name) return value;
  // Both prefixes share the slot limit that SlotOf checks, so LdTable and LdAou receive only
  // numbers from 0 to kDataFileSlots - 1.
  if (const int slot = SlotOf(name, "ldtable"); slot >= 0) return LdTable(slot);
  if (const int slot = SlotOf(name, "ldaou"); slot >= 0) return LdAou(slot);
  return ldNone;
}
