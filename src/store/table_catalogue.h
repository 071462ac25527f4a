// The table catalogue: for every LoadData value its flag word, record class and
// kind of table object, plus the names and constants that every store unit
// shares (column names, identifier bound, schema name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/protocol_constants.h"
#include "store/load_data.h"

// Bits of a catalogue flag word (bits 11 to 31 are always 0).
inline constexpr std::uint32_t cfSnapshot = 0x001;       // kept in the snapshot file
inline constexpr std::uint32_t cfPulled = 0x002;         // set at run time only
inline constexpr std::uint32_t cfLocal = 0x004;          // never pulled from the service
inline constexpr std::uint32_t cfPerLanguage = 0x008;    // rows of the current data language
inline constexpr std::uint32_t cfLanguageLoad = 0x010;   // on no table; editable records treat it as 0x008
inline constexpr std::uint32_t cfTwoSchemas = 0x020;     // IDs >= 2000000 belong to the customer schema
inline constexpr std::uint32_t cfOnDemand = 0x040;       // not created with the fixed tables
inline constexpr std::uint32_t cfLocalWorking = 0x080;   // record saves write the local table
inline constexpr std::uint32_t cfCustomerOnly = 0x100;   // exists in the customer schema only
inline constexpr std::uint32_t cfMergeHook = 0x200;      // registry's AfterMerge runs after merges
inline constexpr std::uint32_t cfRowMessages = 0x400;    // update pull posts one message per row

// The kind of table object that serves a table.
enum class TTableKind : std::uint8_t { None = 0, Visual, Basic, File, DataFile };

// One catalogue entry: flag word, record class, the value itself, object kind.
struct TCatalogueEntry {
  std::uint32_t Flags = 0;
  std::string RecordClass;  // e.g. "TSQLTRANSLATOR"; empty for ldNone
  LoadData Value = ldNone;
  TTableKind Kind = TTableKind::None;

  bool HasTable() const { return !RecordClass.empty(); }
};

// The entry of a value; ldNone and values out of range give an empty entry.
const TCatalogueEntry& CatalogueEntry(int value);

// SQL table name: the record class without its "TSQL" prefix ("TRANSLATOR").
std::string SqlTableName(std::string_view recordClass);
// Table object name: every "TSQL" removed, A-Z lowered ("translator").
std::string TableObjectName(std::string_view recordClass);
// The lower-case table name of a value ("translator", "table7"); empty for ldNone.
std::string TableNameOf(int value);
// True for the tables whose rows are one per record and language (ldLngTemp):
// ID is a plain column, ROWID holds the identifier and LID is the key.
bool IsMultiLangTable(int value);

// The creation text of a value's table: table statement and its three indexes.
std::string TableCreateSql(int value);

// The main schema (schema index 0) and name of the model.
inline constexpr std::string_view kMainSchema = "tolva";
inline constexpr std::string_view kModelName = "root";
// Columns used when rows are copied between databases.
inline constexpr std::string_view kCopyColumnList = "id,data,lang,lastmodifieddate,indexchar,indexint";
// The collation of the text columns.
inline constexpr std::string_view kNoCaseCollation = "SYSTEMNOCASE";

// True when a field name is one of the eight real columns ("id", "data",
// "lang", "state", "lastmodifieddate", "indexchar", "indexint", "rowid"),
// compared exactly; every other name is a field inside Data.
bool IsStoreColumn(std::string_view name);
