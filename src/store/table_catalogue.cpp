// The fixed catalogue and the creation texts of the store tables.
#include "store/table_catalogue.h"

#include <array>

namespace {

// Holds the table definitions as constant rows and turns them into an array indexed by LoadData
// value, from which names and creation texts are derived. The array is built on the first lookup
// and not changed afterwards, so references to its entries stay good. CatalogueEntry is the way
// in: it checks the range, and the functions that take a value get their record class from it. SQL
// names and object names come from the same record class by different rules.
struct FixedEntry {
  std::uint32_t flags;
  const char* recordClass;
  LoadData value;
  TTableKind kind;
};

// Row order does not matter, since each row is filed under its value. The flag words are sums of
// the cf bits: 0x221 is cfMergeHook, cfTwoSchemas and cfSnapshot; 0x148 is cfCustomerOnly,
// cfOnDemand and cfPerLanguage.
constexpr FixedEntry kFixedEntries[] = {
    {0x044, "TSQLTOLVA_INI", ldIni, TTableKind::File},
    {0x005, "TSQLLOCALINI", ldLocalIni, TTableKind::Basic},
    // In the snapshot too: without its column definitions nothing saved can be listed offline.
    {0x201, "TSQLTABLEINFO", ldTableInfo, TTableKind::Basic},
    {0x209, "TSQLTRANSLATOR", ldTranslator, TTableKind::Visual},
    {0x009, "TSQLDOSSIER_TRANSLATE", ldDossierTranslate, TTableKind::Visual},
    {0x009, "TSQLADR", ldAdr, TTableKind::Visual},
    {0x009, "TSQLCARD", ldCard, TTableKind::Visual},
    {0x001, "TSQLACCIDENT", ldAccident, TTableKind::Visual},
    {0x009, "TSQLREPORTSPEC", ldReportSpec, TTableKind::Visual},
    {0x009, "TSQLSTATE", ldState, TTableKind::Visual},
    {0x009, "TSQLCLASS", ldClass, TTableKind::Visual},
    {0x009, "TSQLCLASSWIZARD", ldClassWizard, TTableKind::Basic},
    {0x001, "TSQLUA", ldUserAgent, TTableKind::Basic},
    {0x009, "TSQLACCIDENTCODE", ldAccidentCode, TTableKind::Visual},
    {0x001, "TSQLLEGISLATIVA", ldLegislativa, TTableKind::Visual},
    {0x009, "TSQLLEGISLATIVA_TYP", ldLegislativaTyp, TTableKind::Visual},
    {0x009, "TSQLLEGISLATIVA_PART", ldLegislativaPart, TTableKind::Visual},
    {0x009, "TSQLMSDS_TEMPLATE", ldMsdsTemplate, TTableKind::Basic},
    {0x001, "TSQLTIS", ldTIS, TTableKind::Visual},
    {0x001, "TSQLNEWS", ldNews, TTableKind::Visual},
    {0x001, "TSQLHELP", ldHelp, TTableKind::Visual},
    {0x009, "TSQLWEBCOLUMNS", ldWebColumns, TTableKind::Visual},
    {0x009, "TSQLLABEL", ldLabel, TTableKind::Basic},
    {0x029, "TSQLECCS", ldEccs, TTableKind::Visual},
    {0x021, "TSQLPRODUCER", ldProducer, TTableKind::Visual},
    {0x221, "TSQLMSDS", ldMSDS, TTableKind::Visual},
    {0x029, "TSQLMSDSCATEGORY", ldMSDSCategory, TTableKind::Visual},
    {0x221, "TSQLDOCTEMPLATE", ldDocTemplate, TTableKind::Visual},
    {0x029, "TSQLSVHC", ldSVHC, TTableKind::Visual},
    {0x021, "TSQLMSDSTEMPLATE", ldMSDSTemplateData, TTableKind::Visual},
    {0x021, "TSQLMSDS_TEMPLATETEXT", ldMSDSTemplateText, TTableKind::Visual},
    {0x029, "TSQLCOLORS_MSDS", ldColorsMSDS, TTableKind::Visual},
    {0x084, "TSQLAOUI", ldAouI, TTableKind::Visual},
    {0x084, "TSQLMSDSI", ldMSDSI, TTableKind::Visual},
    {0x084, "TSQLMSDSTRANSFER", ldMSDSTransfer, TTableKind::Visual},
    {0x084, "TSQLEXTTRANSLATE", ldExtTranslator, TTableKind::Basic},
    {0x084, "TSQLCMR", ldCMR, TTableKind::Visual},
    {0x084, "TSQLCLASSI", ldClassI, TTableKind::Visual},
    {0x084, "TSQLMSDS_TEMPLATETEXTSC", ldMSDSTemplateTextSC, TTableKind::Visual},
    {0x084, "TSQLDOSSIERSTUDY", ldDossierStudy, TTableKind::Visual},
    {0x084, "TSQLDOSSIERSTUDYD", ldDossierStudyD, TTableKind::Visual},
    {0x084, "TSQLDNEL", ldDnel, TTableKind::Visual},
    {0x084, "TSQLPNEC", ldPNEC, TTableKind::Visual},
    {0x084, "TSQLLANGTEMPLATE", ldLngTemp, TTableKind::Basic},
    {0x084, "TSQLMSDSMIXTURE", ldMSDSMixture, TTableKind::Visual},
    {0x08c, "TSQLINFOMAILTYP", ldInfoMailTyp, TTableKind::Visual},
    {0x084, "TSQLDOSSIER_TRANSLATETMP", ldExtDossierTranslate, TTableKind::Basic},
    {0x009, "TSQLPELNPK", ldPelNpk, TTableKind::Visual},
    {0x009, "TSQLPELNPKEU", ldPelNpkEU, TTableKind::Visual},
    {0x009, "TSQLLZV", ldLZV, TTableKind::Visual},
    {0x009, "TSQLSTATUS", ldStatus, TTableKind::Visual},
    {0x009, "TSQLSTORAGE_CLASS", ldStorageClass, TTableKind::Visual},
    {0x009, "TSQLGHSHP", ldGHSHP, TTableKind::Visual},
    {0x001, "TSQLINFO", ldInfo, TTableKind::Visual},
    {0x001, "TSQLTEMPLATE", ldTemplate, TTableKind::Visual},
    {0x004, "TSQLTEMP", ldTemp, TTableKind::Visual},
    {0x004, "TSQLTEMP2", ldTemp2, TTableKind::Visual},
    {0x001, "TSQLLANGUAGES", ldLang, TTableKind::Visual},
    {0x001, "TSQLMODULE", ldModule, TTableKind::Visual},
    {0x004, "TSQLUPDATELOG", ldChangeLog, TTableKind::Visual},
    {0x001, "TSQLHGHS", ldHGHS, TTableKind::Visual},
    {0x001, "TSQLANNEXVI", ldAnnex, TTableKind::Visual},
    {0x009, "TSQLCOLORS", ldColors, TTableKind::Visual},
    {0x009, "TSQLANNEXORGAN", ldAnnexOrgan, TTableKind::Visual},
    {0x009, "TSQLDOSSIERNOTE", ldDossierNote, TTableKind::Visual},
    {0x740, "TSQLCOMPANY", ldCompany, TTableKind::Visual},
    {0x540, "TSQLFILES", ldFiles, TTableKind::Visual},
    {0x140, "TSQLUSERS", ldUser, TTableKind::Visual},
    {0x540, "TSQLVIEW", ldView, TTableKind::Visual},
    {0x148, "TSQLLSTATUS", ldStatusL, TTableKind::Visual},
    {0x148, "TSQLUSAGE", ldUsage, TTableKind::Visual},
    {0x148, "TSQLSTORAGE", ldStorage, TTableKind::Visual},
    {0x340, "TSQLADDON", ldAddon, TTableKind::Visual},
    {0x340, "TSQLADDONPUBLIC", ldAddonPublic, TTableKind::Visual},
    {0x340, "TSQLDISTRIBUTOR", ldDistributor, TTableKind::Visual},
    {0x140, "TSQLCARS", ldCars, TTableKind::Visual},
    {0x140, "TSQLREPORT", ldReport, TTableKind::Visual},
    {0x148, "TSQLECCSINFO", ldECCSInfo, TTableKind::Visual},
    {0x148, "TSQLADDONCATEGORY", ldAddonCategory, TTableKind::Visual},
    {0x140, "TSQLPERSON", ldAouPerson, TTableKind::Visual},
    {0x140, "TSQLLABELSAVE", ldLabelSave, TTableKind::Visual},
    {0x340, "TSQLINFOMAIL", ldInfoMail, TTableKind::Visual},
};

// Values without a row keep the default entry, whose empty record class makes HasTable false. A
// second row for the same value would silently replace the first.
std::array<TCatalogueEntry, kLoadDataCount> BuildCatalogue() {
  std::array<TCatalogueEntry, kLoadDataCount> all{};
  for (const auto& e : kFixedEntries) {
    all[e.value] = TCatalogueEntry{e.flags, e.recordClass, e.value, e.kind};
  }
  // Each data-file slot gets two entries, numbered alike: slot 7 gives TSQLTABLE7 and
  // TSQLAOULIST7. Only the list carries cfPerLanguage and cfRowMessages besides cfOnDemand (0x448
  // against 0x040).
  for (int n = 0; n < kDataFileSlots; ++n) {
    all[LdTable(n)] = TCatalogueEntry{0x040, "TSQLTABLE" + std::to_string(n), LdTable(n),
                                      TTableKind::DataFile};
    all[LdAou(n)] = TCatalogueEntry{0x448, "TSQLAOULIST" + std::to_string(n), LdAou(n),
                                    TTableKind::DataFile};
  }
  return all;
}

const std::array<TCatalogueEntry, kLoadDataCount>& Catalogue() {
  // A function-local static is initialised once even when several threads arrive together, so
  // readers need no lock.
  static const auto catalogue = BuildCatalogue();
  return catalogue;
}

// Kept in lower case because IsStoreColumn compares exactly.
constexpr std::string_view kStoreColumns[] = {"id",         "data",      "lang",     "state",
                                              "lastmodifieddate", "indexchar", "indexint", "rowid"};

}  // namespace

const TCatalogueEntry& CatalogueEntry(int value) {
  static const TCatalogueEntry empty;
  // The range check must come before the array access; callers may therefore pass any integer and
  // test HasTable on the result.
  if (!IsValidLoadData(value)) return empty;
  return Catalogue()[value];
}

std::string SqlTableName(std::string_view recordClass) {
  // Only a leading prefix goes, and case is kept: "TSQLMSDS_TEMPLATE" becomes "MSDS_TEMPLATE". A
  // class without the prefix is returned whole.
  if (recordClass.starts_with("TSQL")) recordClass.remove_prefix(4);
  return std::string(recordClass);
}

std::string TableObjectName(std::string_view recordClass) {
  std::string name;
  name.reserve(recordClass.size());
  // The scan runs over the input and not the result, so a "TSQL" that forms only by removing
  // another one stays: "TSTSQLQL" gives "tsql". Near the end substr returns fewer than four
  // characters, which cannot match.
  for (std::size_t i = 0; i < recordClass.size();) {
    if (recordClass.substr(i, 4) == "TSQL") {
      i += 4;
      continue;
    }
    char c = recordClass[i++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name += c;
  }
  return name;
}

std::string TableNameOf(int value) { return TableObjectName(CatalogueEntry(value).RecordClass); }

bool IsMultiLangTable(int value) { return value == ldLngTemp; }

// The names go into the SQL unquoted, so a record class must leave a plain identifier once its
// prefix is gone. There is no IF NOT EXISTS: running the text for a table that is already there
// fails, so callers check first. The SYSTEMNOCASE columns need that collation registered on the
// connection that uses them.
std::string TableCreateSql(int value) {
  const auto& entry = CatalogueEntry(value);
  if (!entry.HasTable()) return {};
  const std::string table = SqlTableName(entry.RecordClass);
  std::string sql = "CREATE TABLE " + table +
                    "(ID INTEGER PRIMARY KEY AUTOINCREMENT, Lang TEXT COLLATE SYSTEMNOCASE, "
                    "Data TEXT COLLATE SYSTEMNOCASE, LastModifiedDate INTEGER, "
                    "IndexChar TEXT COLLATE SYSTEMNOCASE, IndexInt INTEGER);";
  // Index names share one namespace across the schema, so each carries its table's name: for
  // TABLE7 they are lmd_TABLE7, i_TABLE7 and c_TABLE7.
  sql += "CREATE INDEX lmd_" + table + " ON " + table + "(lastmodifieddate);";
  sql += "CREATE INDEX i_" + table + " ON " + table + " (indexint);";
  sql += "CREATE INDEX c_" + table + " ON " + table + " (indexchar);";
  if (IsMultiLangTable(value)) {
    // One row per record and language: the identifier moves to ROWID, LID numbers the rows.
    constexpr std::string_view key = "PRIMARY KEY AUTOINCREMENT";
    // "ID INTEGER PRIMARY KEY AUTOINCREMENT" turns into "ID INTEGER ,ROWID INTEGER,LID INTEGER
    // PRIMARY KEY AUTOINCREMENT". The declared ROWID column hides SQLite's built-in rowid of that
    // name, and LID as the integer key takes over the built-in one. ID is then no longer unique
    // and may repeat for each language.
    for (auto pos = sql.find(key); pos != std::string::npos; pos = sql.find(key, pos)) {
      constexpr std::string_view replacement = ",ROWID INTEGER,LID INTEGER PRIMARY KEY AUTOINCREMENT";
      sql.replace(pos, key.size(), replacement);
      // The replacement ends with the key text itself; without stepping past it the next find
      // would match there again and the loop would never end.
      pos += replacement.size();
    }
  }
  return sql;
}

// "id" matches but "ID" does not, so callers must pass names already in lower case. LID of the
// multi-language table is not in the list and gives false.
bool IsStoreColumn(std::string_view name) {
  for (auto column : kStoreColumns) {
    if (column == name) return true;
  }
  return false;
}
