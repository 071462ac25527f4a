/*
 * Turns stored lookup values (JSON arrays, ";" lists or runs of one-letter marks) into readable
 * text, and picked rows back into stored keys. A column name is first mapped to its lookup table;
 * the table then decides the key column, whether keys are numbers or text, and which fields make
 * up the shown text. Resolving a value follows that path: find the table, query the rows by key,
 * restore the order of the stored list, then join the display texts. The per-table switches have
 * to agree with each other, so a new table may need an entry in several of them.
 */
#include "records/lookup_texts.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <utility>
#include <vector>

#include "foundation/text_arrays.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/item_amounts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_data.h"

namespace so = SelectOption;

namespace {
// The column map; the first match wins (so "supplier" names the producers).
constexpr std::pair<std::string_view, int> kColumnTables[] = {
    {"ghstyp", ldGHSHP},       {"ghs", ldGHSHP},         {"h", ldGHSHP},           {"p", ldGHSHP},
    {"pdur", ldGHSHP},         {"post", ldGHSHP},        {"pdop", ldGHSHP},        {"class", ldClass},
    {"hghs", ldHGHS},          {"skupenstvi", ldState},  {"producer_id", ldProducer}, {"lzv", ldLZV},
    {"pouzivani", ldStatus},   {"skl_trida", ldStorageClass}, {"adr", ldAdr},      {"aou", -2},
    {"pouziti", ldUsage},      {"skladovani", ldStorage}, {"bl", ldMSDS},          {"customfile", ldAddon},
    {"statusl", ldStatusL},    {"stel", ldPelNpkEU},     {"oel", ldPelNpkEU},      {"expozice", ldPelNpk},
    {"exp_limit", ldPelNpk},   {"kategorie", ldMSDSCategory}, {"module", ldModule}, {"acchcode", ldAccidentCode},
    {"filename", ldFiles},     {"value", ldTemp},        {"rep_sp", ldReportSpec}, {"view", ldView},
    {"prod_id", -1},           {"atyp", ldAddonCategory}, {"d", ldSVHC},           {"du", ldSVHC},
    {"haddon", ldGHSHP},       {"hlabel", ldGHSHP},      {"classno", ldClass},     {"rclass", ldClass},
    {"cl", ldClass},           {"zo", ldAouPerson},      {"supplier", ldProducer}, {"tis", ldTIS},
    {"msdstkey", ldMSDSTemplateTextSC}, {"lng", ldLang}, {"supplier", ldDistributor}, {"addonpublic", ldAddon},
    {"color", ldColorsMSDS},   {"classification_code", ldClass}, {"note", ldDossierNote}, {"state", ldState},
    {"lang", ldLang},          {"msdslang", ldLang},
};

// Without an open file, or with one that is not a data file table, the first data table stands in.
// With aou set, the result is the list that belongs to that table.
LoadData CurrentFileTable(const TAllData& registry, bool aou) {
  const TTableData* file = registry.State().CurrentFile;
  LoadData table = file ? static_cast<const TBasicData*>(file)->GetLoadData() : ldtable0;
  if (!IsDataFileTable(table)) table = ldtable0;
  return aou ? AouListOf(table) : table;
}

// Builds one row's shown text from whichever columns the result has; an absent column reads as
// empty. Each field used here must also be requested by DisplayFields, or it silently disappears
// from the text.
std::string DisplayText(TAllData& registry, LoadData table, const TSQLTolvaTableDB& rows, int r) {
  auto field = [&](std::string_view name) {
    const int c = rows.FieldIndex(name);
    return c < 0 ? std::string() : std::string(rows.GetU(r, c));
  };
  auto joined = [&](std::initializer_list<std::string_view> names) {
    std::vector<std::string> parts;
    for (auto n : names) parts.push_back(field(n));
    return JoinTexts(parts, ", ");
  };
  switch (table) {
    case ldAdr: return field("un");
    case ldReportSpec: case ldCompany: case ldDistributor: case ldView: case ldLabelSave: return field("n");
    // The setting decides which column is shown, which is why DisplayFields requests both.
    case ldClass: return field(registry.State().AppSetting.EnClass ? "cl" : "t");
    case ldTIS: return joined({"n", "city", "lng"});
    case ldProducer: return field("vyrobce");
    case ldMSDS: return field("nazev_prod");
    case ldMSDSTemplateData: return joined({"name", "lng"});
    case ldMSDSTemplateTextSC: return joined({"key", "desc"});
    case ldInfoMailTyp: case ldTemp: return field("value");
    case ldLZV: return field("no");
    case ldStorageClass: return joined({"class", "t"});
    case ldLang: return field("t");
    case ldDossierNote: return field("note");
    case ldFiles: return field("name");
    case ldStorage: {
      // With t "Room", p "2" and typ "A" the text is "Room 2 (A)". Trimming removes the joining
      // space when t or p is empty.
      std::string text = TrimUTF8(field("t") + " " + field("p"));
      if (!field("typ").empty()) text += " (" + field("typ") + ")";
      return text;
    }
    case ldAddon: return field("description");
    case ldCars: return joined({"car", "spz"});
    case ldAddonCategory: return field("atyp");
    case ldAouPerson: return field("person");
    default: break;
  }
  if (IsDataFileTable(table)) return field("prod_id");
  if (IsAouList(table)) {
    std::string name = field("aou");
    // The person's id may be stored in brackets, as "[5]". If the rest is not a single number, or
    // the person is not found, the name stays without an addition.
    const std::string zo = StripBrackets(TrimUTF8(field("zo")));
    if (!registry.State().AppSetting.AouPerson || zo.empty()) return name;
    if (TBasicData* persons = registry.GetObject(ldAouPerson)) {
      std::int64_t id = 0;
      if (TryTextToInt64(zo, id)) {
        auto p = persons->SelectByID({"person"}, 0, id);
        if (p && p->HasData()) name += " (" + std::string(p->GetU(1, 0)) + ")";
      }
    }
    return name;
  }
  return field("t");
}

// The fields a display text needs, besides the key.
std::vector<std::string> DisplayFields(LoadData table) {
  // Must stay in step with DisplayText. The two exposure tables differ: their fields feed
  // ExposureText, which needs the substance name, CAS number, "m" and both limit values.
  switch (table) {
    case ldAdr: return {"un"};
    case ldReportSpec: case ldCompany: case ldDistributor: case ldView: case ldLabelSave: return {"n"};
    case ldClass: return {"cl", "t"};
    case ldTIS: return {"n", "city", "lng"};
    case ldProducer: return {"vyrobce"};
    case ldMSDS: return {"nazev_prod"};
    case ldMSDSTemplateData: return {"name", "lng"};
    case ldMSDSTemplateTextSC: return {"key", "desc"};
    case ldInfoMailTyp: case ldTemp: return {"value"};
    case ldLZV: return {"no"};
    case ldStorageClass: return {"class", "t"};
    case ldLang: return {"t"};
    case ldDossierNote: return {"note"};
    case ldFiles: return {"name"};
    case ldStorage: return {"t", "p", "typ"};
    case ldAddon: return {"description"};
    case ldCars: return {"car", "spz"};
    case ldAddonCategory: return {"atyp"};
    case ldAouPerson: return {"person"};
    case ldPelNpk: return {"t", "m", "cas", "pel", "npk"};
    case ldPelNpkEU: return {"t", "m", "cas", "oel", "stel"};
    default: break;
  }
  if (IsDataFileTable(table)) return {"prod_id"};
  if (IsAouList(table)) return {"aou", "zo"};
  return {"t"};
}

// False means the key is a column other than "id", in line with LookupKeyColumn. ldState is false
// although its keys are numbers, so callers that ask whether keys are numeric test for it
// separately.
bool KeyedById(LoadData table) {
  switch (table) {
    case ldState: case ldAccidentCode: case ldSVHC: case ldDossierNote: case ldMSDSTemplateTextSC:
    case ldGHSHP: case ldLang: case ldModule: case ldFiles: return false;
    default: return true;
  }
}

// Gives one part per row that has a limit, such as "Acetone [x]: 800", where x is the row's "m".
// With casNames the CAS number replaces the name wherever there is one, which shortens the text.
std::string ExposureText(const TSQLTolvaTableDB& rows, std::string_view valueField, bool casNames) {
  std::vector<std::string> parts;
  const int cv = rows.FieldIndex(valueField), ct = rows.FieldIndex("t"), cm = rows.FieldIndex("m"),
            cc = rows.FieldIndex("cas");
  for (int r = 1; r <= rows.RowCount(); ++r) {
    const std::string value = TrimUTF8(rows.GetU(r, cv));
    // An empty value or a dash means there is no limit to show.
    if (value.empty() || value == "-") continue;
    std::string name(rows.GetU(r, ct));
    if (casNames && !rows.GetU(r, cc).empty()) name = std::string(rows.GetU(r, cc));
    if (!rows.GetU(r, cm).empty()) name += " [" + std::string(rows.GetU(r, cm)) + "]";
    parts.push_back(name + ": " + value);
  }
  return JoinTexts(parts, "; ");
}
}  // namespace

LoadData TableIdByName(const TAllData& registry, std::string_view column) {
  // The full name is tried first, because some mapped names contain an underscore themselves, such
  // as "skl_trida". The second pass drops everything up to the first underscore, so "x_adr" finds
  // "adr", while "a_b_adr" is tried as "b_adr" and finds nothing.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [name, table] : kColumnTables)
      if (name == column) {
        // Negative entries of the map are not tables: -1 stands for the open file's table and -2
        // for that file's aou list.
        if (table == -1) return CurrentFileTable(registry, false);
        if (table == -2) return CurrentFileTable(registry, true);
        return static_cast<LoadData>(table);
      }
    const auto underscore = column.find('_');
    if (underscore == std::string_view::npos) break;
    column = column.substr(underscore + 1);
  }
  return ldNone;
}

// The column whose values are stored in records that refer to this table. A table given its own
// key here must also return false in KeyedById, otherwise its text keys would go into queries
// unquoted.
std::string LookupKeyColumn(LoadData table) {
  switch (table) {
    case ldState: return "indexint";
    case ldAccidentCode: return "n";
    case ldSVHC: case ldDossierNote: return "mark";
    case ldMSDSTemplateTextSC: return "value";
    case ldGHSHP: return "veta";
    case ldLang: return "n";
    case ldModule: return "m";
    case ldFiles: return "filename";
    default: return "id";
  }
}

std::string LookupKeyOf(char kind, std::string_view text) {
  switch (kind) {
    // Names the limit column: "expozice" gives "npk", and other texts give "pel".
    case '0': return text == "expozice" ? "npk" : "pel";
    case '1': return std::string(text);
    case '5': {
      // Works on the part after the first underscore, in upper case. "x_p12" gives just "P", while
      // "x_ghs07" reads the number 7 and gives "GHS07". A part starting with G but without a digit
      // gives "GHS01".
      const auto underscore = text.find('_');
      const std::string part = UpperUTF8(underscore == std::string_view::npos ? text : text.substr(underscore + 1));
      if (part.empty()) return {};
      if (part[0] != 'G') return part.substr(0, 1);
      const auto digit = part.find_first_of("0123456789");
      return "GHS0" + (digit == std::string::npos ? std::string("1") : std::to_string(IntFromText(part.substr(digit))));
    }
    default: return {};
  }
}

// Produces the JSON array that a record stores for the picked rows, such as [3,7] or ["A","B"]. It
// is empty text, not "[]", when nothing was picked or the rows cannot be identified.
std::string PickedRowKeys(TAllData& registry, const TSQLTolvaTableDB& picked, LoadData table) {
  if (!picked.HasData()) return {};
  const bool numbers = KeyedById(table) || table == ldState;
  std::string key = LookupKeyColumn(table);
  // Picked rows of this table carry their key as "sid", while the table itself stores it as
  // "indexint", the name used for the query further down.
  if (table == ldState) key = "sid";
  boost::json::array keys;
  auto add = [&](std::string_view text) {
    std::int64_t n = 0;
    // A key of a numeric table that does not read as a number is still kept, as text.
    if (numbers && TryTextToInt64(TrimUTF8(text), n)) keys.emplace_back(n);
    else keys.emplace_back(boost::json::string_view(text.data(), text.size()));
  };
  const int column = picked.FieldIndex(key);
  if (column >= 0) {
    for (int r = 1; r <= picked.RowCount(); ++r) add(picked.GetU(r, column));
    return boost::json::serialize(keys);
  }
  // The key is not among the picked columns: read it for the rows' identifiers.
  // (A list's checked rows carry their identifiers hidden.)
  TBasicData* t = registry.GetObject(table);
  std::vector<std::int64_t> rowIds;
  picked.GetIDs(rowIds);
  if (!t || rowIds.empty()) return {};
  std::vector<std::string> ids;
  for (std::int64_t id : rowIds) ids.push_back(std::to_string(id));
  const std::string stored = table == ldState ? "indexint" : key;
  auto rows = t->Select({"id"}, {SQLQuotedList(ids, TSQLNumbers::Bare)}, {"id", stored}, so::In, "");
  if (!rows) return {};
  // The query returns rows in its own order, so the loop runs over the picked identifiers to keep
  // the order of picking. Identifiers without a row are left out.
  for (const auto& id : ids)
    for (int r = 1; r <= rows->RowCount(); ++r)
      if (rows->GetU(r, 0) == id) {
        add(rows->GetU(r, 1));
        break;
      }
  return boost::json::serialize(keys);
}

// Reads the rows behind a stored value, with the display fields first and then any further columns
// of the table's definitions. Rows come back in the query's order, so a caller that needs the
// stored order must sort them, as ResolveIdListText does. Unusable input gives an empty result.
std::unique_ptr<TSQLTolvaTableDB> LookupTableFor(TAllData& registry, std::string_view values,
                                                 const std::string& kind, const std::string& language,
                                                 TLookupKey keyColumn, LoadData table) {
  TBasicData* t = table == ldNone ? nullptr : registry.GetObject(table);
  const std::string text = TrimUTF8(values);
  if (!t || IsEmptyJSON(text)) return TSQLTolvaTableDB::CreateEmpty();
  std::string list;
  // Three forms are accepted. A JSON array is used as it is; for the two tables with one-letter
  // keys, text without ";" is split into characters, so "ab" means "a" and "b"; anything else is a
  // ";" list, quoted only when the keys are text.
  if (IsJSONArrayText(text)) list = ArrayToSQLList(text);
  else if ((table == ldSVHC || table == ldModule) && text.find(';') == std::string::npos)
    list = ArrayToSQLList(CharsToJSONArray(text));
  else list = SQLInList(text, KeyedById(table) || table == ldState ? TSQLNumbers::Bare : TSQLNumbers::Quoted, ";");
  if (list.empty() || list == "()") return TSQLTolvaTableDB::CreateEmpty();
  const std::string key = LookupKeyColumn(table);
  std::vector<std::string> fields = DisplayFields(table);
  for (const auto& c : t->ColumnsInfo())
    if (!c.FieldName.empty() && std::find(fields.begin(), fields.end(), c.FieldName) == fields.end())
      fields.push_back(c.FieldName);
  // The key comes last and only on request, for callers that sort by it.
  if (keyColumn == TLookupKey::With && std::find(fields.begin(), fields.end(), key) == fields.end()) fields.push_back(key);
  // With this setting class rows are read without a language, matching DisplayText, which then
  // shows "cl" instead of "t".
  const std::string lang = table == ldClass && registry.State().AppSetting.EnClass ? std::string() : language;
  std::vector<std::string> conditions{key}, conditionValues{list};
  TSelectOptions options = so::In;
  if (table == ldGHSHP && !kind.empty()) {
    conditions.push_back("typ");
    // The In option applies to the whole query, so even this single value has to be written as a
    // list.
    conditionValues.push_back(SQLQuotedList({std::string_view(kind)}, TSQLNumbers::Quoted));
  }
  return t->SelectLang(conditions, conditionValues, fields, options, "", lang);
}

std::string ResolveIdListText(TAllData& registry, std::string_view values, std::string_view column,
                              LoadData table, const std::string& language) {
  const std::string text = TrimUTF8(values);
  if (IsEmptyJSON(text)) return {};
  if (table == ldNone) table = TableIdByName(registry, column);
  // Values of these tables, or of a column with no table, are shown as stored: an array is joined
  // with commas and other text passes through unchanged.
  if (table == ldNone || table == ldAccidentCode || table == ldGHSHP)
    return IsJSONArrayText(text) ? JoinTexts(JSONArrayToTexts(text), ", ") : text;
  // Here the value holds the amounts themselves as rows of a table, so nothing is looked up. The
  // column name selects a position in each row, and a row too short for it contributes an empty
  // text.
  if (table == ldAouI) {
    const int index = AmountColumnIndex(column);
    if (index < 0) return {};
    std::vector<std::string> amounts;
    for (const auto& row : JSON2DToTexts(text))
      amounts.push_back(static_cast<std::size_t>(index) < row.size() ? row[static_cast<std::size_t>(index)] : "");
    return JoinTexts(amounts, ", ");
  }
  auto rows = LookupTableFor(registry, text, "", language, TLookupKey::With, table);
  if (!rows || !rows->HasData()) return {};
  if (table == ldPelNpk || table == ldPelNpkEU) {
    // In the EU table the limit columns have the same names as the callers' columns. The other
    // table needs the mapping "exp_limit" to "pel", with "npk" for the rest.
    const std::string valueField =
        table == ldPelNpkEU ? std::string(column) : (column == "exp_limit" ? "pel" : "npk");
    std::string result = ExposureText(*rows, valueField, false);
    // Above 200 bytes the text is built again with CAS numbers in place of names. That second text
    // is used whatever its length.
    if (result.size() > 200) result = ExposureText(*rows, valueField, true);
    return result;
  }
  const std::string key = LookupKeyColumn(table);
  // Restores the order of the stored list, since the query does not follow it.
  rows->SortByValueOrder(text, rows->FieldIndex(key == "id" ? "id" : key));
  // When "id" is not among the result's columns there is nothing to compare by value, so the rows
  // are ordered by the identifiers they carry. A list "3;1" is turned into an array first.
  if (key == "id" && rows->FieldIndex("id") < 0) {
    std::vector<std::int64_t> order;
    JSONToIDArray(order, EnsureJSONArray(IsJSONArrayText(text) ? text : ListToJSONArray(text, ";")));
    rows->SortByIDOrder(order);
  }
  std::vector<std::string> parts;
  for (int r = 1; r <= rows->RowCount(); ++r) parts.push_back(DisplayText(registry, table, *rows, r));
  return JoinTexts(parts, ", ");
}

std::string YesNoText(const TAllData& registry, bool value) { return registry.TranslationText(value ? "yes" : "no"); }

std::array<std::string, 2> GetMessageTexts(TAllData& registry, int number) {
  TBasicData* tr = registry.GetObject(ldTranslator);
  if (!tr) return {};
  // Message 12 is the type-4 translation row named "m12". Without such a row both texts are empty.
  auto rows = tr->Select({"typ", "n"}, {"4", "m" + std::to_string(number)}, {"t", "c"}, 0, "");
  if (!rows || !rows->HasData()) return {};
  return {std::string(rows->GetU(1, 0)), std::string(rows->GetU(1, 1))};
}

// Gives pairs of key and shown text for a choice list, in id order. The keys are JSON fragments,
// ready to be placed in a stored array.
std::vector<std::pair<std::string, std::string>> LookupChoices(TAllData& registry, LoadData table,
                                                               const std::string& kind) {
  std::vector<std::pair<std::string, std::string>> out;
  TBasicData* t = registry.GetObject(table);
  if (!t) return out;
  const bool numbers = KeyedById(table) || table == ldState;
  const std::string key = table == ldState ? "sid" : LookupKeyColumn(table);
  std::vector<std::string> fields = DisplayFields(table);
  fields.push_back(key);
  std::vector<std::string> conditions, values;
  TSelectOptions options = so::OrderBy;
  if (table == ldGHSHP && !kind.empty()) {
    conditions.push_back("typ");
    values.push_back(SQLQuotedList({std::string_view(kind)}, TSQLNumbers::Quoted));
    // In is added only together with the kind condition, whose value is a list; without a kind the
    // query has no condition at all.
    options = static_cast<TSelectOptions>(options | so::In);
  }
  const auto rows = t->Select(conditions, values, fields, options, "order by id");
  if (!rows) return out;
  const int keyAt = rows->FieldIndex(key);
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const std::string value = TrimUTF8(rows->GetU(r, keyAt));
    // A row without a key could not be stored as a choice, so it is not offered.
    if (value.empty()) continue;
    std::int64_t n = 0;
    // A numeric key 5 gives the text 5, while a text key A gives "A" with its quotes, escaped by
    // the JSON library.
    const std::string keyText = numbers && TryTextToInt64(value, n)
                                    ? std::to_string(n)
                                    : boost::json::serialize(boost::json::value(boost::json::string(value)));
    out.emplace_back(keyText, DisplayText(registry, table, *rows, r));
  }
  return out;
}
