/*
 * Resolves stored cell values into the texts that lists show. ResolveItemText picks a rule by
 * table and field, and passes fields of data-file tables on to ResolveCellText, which goes by
 * field name and can answer in another language. Both share the look-up helpers and an optional
 * cache owned by the caller, whose entries are told apart by key prefixes. An empty language means
 * the program's current one, and a look-up that finds nothing gives an empty text.
 */
#include "records/cell_texts.h"

#include <QDateTime>
#include <QTimeZone>
#include <boost/json.hpp>
#include <array>
#include <filesystem>
#include <utility>

#include "foundation/dates_locale.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/service_file_helpers.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "foundation/variant_conversion.h"
#include "records/adr_info.h"
#include "records/hazard_texts.h"
#include "records/hghs_info.h"
#include "records/item_amounts.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "records/prepared_lists.h"
#include "records/value_text.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/column_queries.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "store/translator_lookup.h"
#include "store/visual_data.h"

namespace {
// A JSON list of plain texts or whole numbers (the data kinds "d" of a
// substance, say) as its items joined with ", "; anything else as it is.
std::string PlainListText(std::string&& text) {
  // The bracket test spares ordinary texts the parser. Since the text is moved out on return
  // alone, each early exit hands it back unchanged.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::move(text);
  boost::system::error_code error;
  // With an error code the parser reports malformed input instead of throwing, so text that merely
  // looks like a list is shown as stored.
  const boost::json::value parsed = boost::json::parse(text, error);
  if (error || !parsed.is_array()) return std::move(text);
  std::string joined;
  // One item of another kind drops the whole join: [1,"a"] becomes 1, a while [1,2.5] stays
  // exactly as it is.
  for (const auto& item : parsed.as_array()) {
    if (!joined.empty()) joined += ", ";
    if (item.is_string())
      joined += item.as_string();
    else if (item.is_int64() || item.is_uint64())
      joined += boost::json::serialize(item);
    else
      return std::move(text);
  }
  return joined;
}

// Decides between the loaded texts of the current language and a query for another one; an empty
// language counts as current.
bool IsCurrent(const TAllData& registry, const std::string& language) {
  return language.empty() || language == registry.State().GetLanguage();
}

// A look-up through the cache (when there is one).
template <class F>
std::string Cached(TDisplayTextCache* cache, const std::string& key, F&& compute) {
  // Without a cache the text is computed on each call.
  if (cache) {
    if (auto it = cache->find(key); it != cache->end()) return it->second;
  }
  std::string text = compute();
  // Empty results are stored too, so a failed look-up is not repeated. Whatever the result depends
  // on must therefore be in the key.
  if (cache) cache->emplace(key, text);
  return text;
}

// Code-list identifiers: one at a time through the cache, joined by ", ".
std::string CodeListText(TAllData& registry, std::string_view text, std::string_view field, LoadData table,
                         const std::string& language, TDisplayTextCache* cache) {
  if (IsEmptyJSON(text)) return {};
  const std::string lang = language.empty() ? registry.State().GetLanguage() : language;
  std::vector<std::string> ids;
  bool nested = false;
  // Collects bare identifiers from either form: [[5,1],[7,0]] gives 5 and 7, and an item "a;b"
  // gives a and b.
  for (const auto& item : JSONArrayToTexts(text)) {
    // Two-dimensional lists name the identifier first; ";" lists are split too.
    if (!item.empty() && item.front() == '[') {
      nested = true;
      const auto inner = JSONArrayToTexts(item);
      if (!inner.empty()) ids.push_back(inner.front());
    } else {
      for (auto& part : SplitToTexts(item, ";")) ids.push_back(TrimUTF8(part));
    }
  }
  if (!cache) {
    // The whole list at once; of a two-dimensional one only its identifiers.
    const std::string list = nested ? "[" + JoinTexts(ids, ",") + "]" : std::string(text);
    return ResolveIdListText(registry, list, field, table, IsCurrent(registry, language) ? "" : lang);
  }
  std::vector<std::string> texts;
  for (const auto& id : ids) {
    if (id.empty()) continue;
    std::string key = std::string(field.substr(0, 2)) + '\x1f' + id + '\x1f' + lang;
    std::string t = Cached(cache, key, [&] {
      // A one-member list as JSON: text keys (statement codes) quoted, numbers as they are.
      std::int64_t number = 0;
      // A code such as H301 must be quoted to form valid JSON, while 12 becomes [12]. The
      // serializer also escapes special characters in the code.
      const std::string one = TryTextToInt64(id, number)
                                  ? "[" + id + "]"
                                  : boost::json::serialize(boost::json::array{boost::json::string(id)});
      std::string r = ResolveIdListText(registry, one, field, table, IsCurrent(registry, language) ? "" : lang);
      // A single blank marks an identifier without a text. The test after the look-up drops it, so
      // the joined result has no empty entry between commas.
      return r.empty() ? std::string(" ") : r;
    });
    if (t != " ") texts.push_back(std::move(t));
  }
  return JoinTexts(texts, ", ");
}

std::string YesNoIn(TAllData& registry, bool yes, const std::string& language) {
  return TranslationIn(registry, yes ? "yes" : "no", language);
}

std::string SignalWord(TAllData& registry, const std::string& codes, const std::string& language,
                       TDisplayTextCache* cache) {
  THGHSInfo records;
  const std::string lang = language.empty() ? registry.State().GetLanguage() : language;
  // The records have to be loaded before the cache can be asked, because the key is built from
  // their highest danger level. The cache spares just the look-up of the word.
  LoadHGHSInfo(registry, records, codes, lang, THazardTexts::Skip);
  if (records.empty()) return {};
  const std::string key = "sword\x1f" + std::to_string(HGHSMaxDng(records)) + '\x1f' + lang;
  return Cached(cache, key, [&] { return HGHSSignalWord(records); });
}

std::string TransportField(TAllData& registry, std::string_view field, const std::string& text,
                           const std::string& language) {
  TADRInfo info;
  LoadADRInfo(registry, info, text, "", TADRSource::Local, language.empty() ? registry.State().GetLanguage() : language, "[]", 0);
  // Fields not named in the chain fall to the last branch; ResolveCellText sends "clcode" that
  // way.
  QString result;
  if (field == "adr") result = info.ADRClass;
  else if (field == "un") result = info.UN;
  else if (field == "lq1") result = info.lq1;
  else if (field == "lq2") result = info.lq2;
  else result = info.KlasKod;
  return StrToUTF8(result);
}

std::string FieldOfRow(TAllData& registry, LoadData ld, std::int64_t rowID, const std::string& field) {
  TBasicData* data = registry.GetObject(ld);
  // A negative row ID means no row. IdOf gives -1 for unreadable text, so its result can be passed
  // in directly.
  if (!data || rowID < 0) return {};
  auto row = data->SelectByID({field}, 0, rowID);
  return row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
}

std::string OriginCaption(TAllData& registry, LoadData ld, std::int64_t id, TDisplayTextCache* cache) {
  TBasicData* data = registry.GetObject(ld);
  if (!data) return {};
  // The cache holds one text for each side of 2000000: 1999999 uses t0 and 2000000 uses t1. This
  // relies on GetOriginText giving the same text for all IDs on one side. The key does not name
  // the table.
  return Cached(cache, id >= 2000000 ? "t1" : "t0", [&] { return data->GetOriginText(id); });
}

// Returns -1 for text that holds no whole number, a value the callers' range tests reject.
std::int64_t IdOf(std::string_view text) {
  std::int64_t id = 0;
  return TryTextToInt64(StripBrackets(TrimUTF8(text)), id) ? id : -1;
}

// The address of a sheet's published document: only for sheets whose current
// file the service holds (file type 0), and for own sheets only when allowed.
std::string SheetDocumentURL(TAllData& registry, std::string_view text, TDisplayTextCache* cache) {
  const std::int64_t id = IdOf(text);
  const tState& state = registry.State();
  if (id < 1 || (IsOwnID(id) && !state.AllowOwnSheetURL)) return {};
  TMSDSFiles files;
  LoadMSDSFilesOfRow(registry, files, TFilesTable::Skip, id);
  if (files.empty() || files.front().filetyp != 0) return {};
  // The base address does not depend on the sheet, so one cache entry serves all rows of a list.
  // An empty base yields no address at all.
  const std::string base = Cached(cache, "webtolva", [&] {
    TBasicData* info = registry.GetObject(ldInfo);
    auto row = info ? info->Select({"n"}, {"app"}, {"webtolva"}, 0, {}) : nullptr;
    return row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
  });
  if (base.empty()) return {};
  return DocumentURL(base, state.CustomerCode, id);
}

// The class lines of a classification label with their H codes, then the
// EUH statements; the codes are the row's "h" when the row is known.
std::string ClassLabelText(TAllData& registry, const std::string& classes, TBasicData* table, std::int64_t rowID) {
  THGHSInfo records;
  LoadHGHSInfo(registry, records, classes, registry.State().GetLanguage(), THazardTexts::Load);
  if (records.empty()) return {};
  std::vector<std::string> codes;
  // A given table decides the source: when its row is missing or has no codes, the list stays
  // empty and the codes of the classes are not used instead.
  if (table) {
    if (auto row = table->SelectByID({"h"}, 0, rowID); row && row->HasData()) codes = JSONArrayToTexts(row->GetU(1, 0));
  } else {
    codes = HGHSHCodes(registry, records, 0);
  }
  return JoinTexts(ClassAndEUHTexts(registry, records, codes), "\n");
}

// The sheet files of an ldMSDS row (the given "files" text when the row is unknown), current file first.
TMSDSFiles SheetFilesOfRow(TAllData& registry, LoadData ld, std::int64_t rowID, const std::string& files) {
  TMSDSFiles list;
  // The stored text wins over the given one. A caller that wants its own text parsed passes a row
  // ID below 1, as the "files" field does with -1.
  const std::string stored = rowID > 0 ? FieldOfRow(registry, ld, rowID, "files") : std::string();
  ParseMSDSFiles(registry, list, stored.empty() ? files : stored, TFilesTable::Skip);
  return list;
}

// Index, EC and CAS number of a substance row on their own lines.
std::string SubstanceIdentifiers(TAllData& registry, LoadData logged, std::int64_t id) {
  // Other logged tables have no such numbers, so their entries get an empty text.
  if (logged != ldEccs && logged != ldSVHC && logged != ldECCSInfo) return {};
  if (logged == ldECCSInfo) {
    // Substance information rows name their substance.
    id = IdOf(FieldOfRow(registry, ldECCSInfo, id, "eccsid"));
    logged = ldEccs;
  }
  TBasicData* table = registry.GetObject(logged);
  auto row = table && id > 0 ? table->Select({"id"}, {std::to_string(id)}, {"i", "e", "c"}, 0, {}) : nullptr;
  if (!row || row->RowCount() < 1) return {};
  std::vector<std::string> lines;
  const std::pair<const char*, int> kLines[] = {{"Index: ", 0}, {"ES: ", 1}, {"CAS: ", 2}};
  // Numbers that are empty get no line, so a substance with just a CAS number shows a single line.
  for (const auto& [label, column] : kLines)
    if (const std::string_view v = row->GetU(1, column); !v.empty()) lines.push_back(label + std::string(v));
  return JoinTexts(lines, "\n");
}

// Fills a helper table the first time a list needs it.
template <class F>
void PrepareWhenEmpty(TAllData& registry, LoadData ld, F&& prepare) {
  // A table that cannot be obtained counts as empty, so the preparation also runs for it.
  TBasicData* table = registry.GetObject(ld);
  if (!table || table->RowCount() == 0) prepare();
}
}  // namespace

// Swaps the decimal point for the display separator, and does so in plain decimals alone. With a
// comma, -12.5 becomes -12,5.
std::string DisplayDecimalText(const TAllData& registry, std::string text) {
  const char separator = registry.State().DisplayFormat.decimalSeparator;
  if (separator == '.' || text.empty()) return text;
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Any character besides digits, points and a leading minus means this is no plain decimal, so
    // 1.5e3 or a code with letters is returned untouched.
    if (c == '.') ++points;
    else if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-')) return text;
  }
  // Exactly one point is required: 12 has nothing to replace, and 1.2.2020 is not a decimal.
  if (points != 1) return text;
  text[text.find('.')] = separator;
  return text;
}

namespace {

// The amounts of one kind per workplace (JSON rows [workplace, rsp, skl, prmn]) joined with ", ".
std::string CellAmountsText(const TAllData& registry, std::string_view aou, std::string_view field) {
  const int index = AmountColumnIndex(field);
  if (index < 0) return {};
  std::vector<std::string> amounts;
  // A row too short for the column adds an empty entry instead of being skipped, so the nth amount
  // still belongs to the nth workplace.
  for (const auto& row : JSON2DToTexts(aou))
    amounts.push_back(static_cast<std::size_t>(index) < row.size()
                          ? DisplayDecimalText(registry, row[static_cast<std::size_t>(index)])
                          : std::string());
  return JoinTexts(amounts, ", ");
}

}  // namespace

std::string ViewColumnCaptions(TAllData& registry, std::string_view cols, const std::string& language) {
  const std::string lang = language.empty() ? registry.State().GetLanguage() : language;
  TColumnsInfo defs = registry.LoadColumns("table", lang);
  // The "table" definitions are loaded first and the "aoui" ones just fill gaps, so a field known
  // to both keeps its "table" caption.
  AddMissingColumns(defs, registry.LoadColumns("aoui", lang));
  std::vector<std::string> captions;
  for (const auto& item : JSONArrayToTexts(cols)) {
    // Each item is itself a list whose first element is the field name; the other elements play no
    // part in the caption.
    const auto parts = JSONArrayToTexts(item);
    const std::string field = parts.empty() ? std::string() : parts.front();
    std::string caption;
    // The search starts at index 1, so the definition at index 0 cannot supply a caption.
    for (std::size_t i = 1; i < defs.size(); ++i)
      if (defs[i].FieldName == field) {
        caption = defs[i].Caption;
        break;
      }
    // An unknown field adds an empty caption, which keeps the positions in step with the columns
    // of the view.
    captions.push_back(std::move(caption));
  }
  return JoinTexts(captions, ", ");
}

std::uint8_t ListRowMarks(std::string_view bl, std::string_view customFile, std::string_view mark) {
  // This mark is set even when no other applies, so a computed row without a sheet, custom file or
  // mark can be told from one still to be computed.
  std::uint8_t marks = kListRowComputed;
  std::int64_t n = 0;
  // Text that is no number, and numbers below 1, set no mark. The parse result is tested first, so
  // a value left in n by an earlier call has no effect.
  if (TryTextToInt64(bl, n) && n > 0) marks |= kListRowHasSheet;
  if (!IsEmptyJSON(customFile)) marks |= kListRowCustomFile;
  if (TryTextToInt64(mark, n) && n > 0) marks |= kListRowMarked;
  return marks;
}

std::string TranslationIn(TAllData& registry, const std::string& key, const std::string& language) {
  // The current language is answered from the registry; another language costs a query, and a
  // missing key then gives an empty text.
  if (IsCurrent(registry, language)) return registry.TranslationText(key);
  auto rows = registry.SelectTranslation({key}, 0, language);
  return rows && rows->HasData() ? std::string(rows->GetU(1, rows->FieldIndex("t"))) : std::string();
}

std::string PickListEntry(TAllData& registry, const std::string& key, std::int64_t n, const std::string& language,
                          const std::string& field) {
  std::optional<std::string> list;
  // Both branches fetch the same kind of JSON list. If neither finds one, the result is empty, as
  // it is for an index out of range.
  if (IsCurrent(registry, language)) {
    list = TranslatorField(registry, key, field);
  } else if (TBasicData* tr = registry.GetObject(ldTranslator)) {
    if (auto rows = tr->SelectLang({"n"}, {key}, {field}, 0, "", language); rows && rows->HasData())
      list = std::string(rows->GetU(1, 0));
  }
  if (!list) return {};
  const auto entries = JSONArrayToTexts(*list);
  // The index counts from 0, so a list of four entries accepts 0 to 3.
  if (n < 0 || n >= static_cast<std::int64_t>(entries.size())) return {};
  return entries[static_cast<std::size_t>(n)];
}

// The tests run from top to bottom and the first matching field decides. A null table means there
// is no list row to consult, which changes the result for "aou", "sl", "ghs", "adr" and "cllabel".
std::string ResolveCellText(TAllData& registry, const TVariant& value, const std::string& language,
                            TBasicData* table, LoadData ld, std::string_view field, int column, std::int64_t rowID,
                            TDisplayTextCache* cache) {
  (void)column;
  const std::string text = ValueText(value);
  if (text == "null") return {};
  const std::string current = registry.State().GetLanguage();
  const std::string lang = language.empty() ? current : language;
  auto codes = [&](LoadData list) { return CodeListText(registry, text, field, list, language, cache); };
  // These look-ups answer in the program's language even if another was asked for. The second
  // argument lets a field be resolved under another name, as "blname" is under "bl".
  auto currentLanguage = [&](LoadData list, std::string_view as) {
    return ResolveIdListText(registry, text, as, list, "");
  };
  static const std::array<std::pair<std::string_view, LoadData>, 13> kCodeLists{{
      {"skupenstvi", ldState}, {"pouziti", ldUsage}, {"stav_pouzivani", ldStatus}, {"statusl", ldStatusL},
      {"rep_sp", ldReportSpec}, {"zpusob_skladovani", ldStorage}, {"lzv", ldLZV}, {"class", ldClass},
      {"h", ldGHSHP}, {"p", ldGHSHP}, {"producer_id", ldProducer}, {"supplier", ldProducer}, {"", ldNone}}};
  // The last pair of the array has an empty name. Skipping it keeps an empty field name from being
  // treated as a code list.
  for (const auto& [name, list] : kCodeLists)
    if (!name.empty() && field == name) return codes(list);
  if (field == "aou") {
    // Workplace identifiers can be named just through the table's own workplace list, so without a
    // table, or when the text is no list, the text is shown as stored.
    if (!table || TrimUTF8(text).rfind('[', 0) != 0) return text;
    return CodeListText(registry, text, field, table->AouListLD(), language, cache);
  }
  if (field == "jn") return UnitName(text);
  if (field == "exp_limit" || field == "expozice") return currentLanguage(ldPelNpk, field);
  if (field == "stel" || field == "oel") return currentLanguage(ldPelNpkEU, field);
  if (field == "rsp" || field == "skl" || field == "prmn") return CellAmountsText(registry, text, field);
  if (field == "skl_trida") return currentLanguage(ldStorageClass, field);
  if (field == "blname") return currentLanguage(ldMSDS, "bl");
  if (field == "rsp_ks" || field == "skl_ks" || field == "prmn_ks")
    return PackageCountsByAou(registry, text, ld, field, ", ", rowID);
  if (field == "vocc") return ItemAmount(registry, text, ld, "; ", rowID);
  if (field == "urceni") return PickListEntry(registry, "cmb_urceni", VarToInt64Safe(value), language);
  if (field == "substance") return PickListEntry(registry, "btn_substance", VarToInt64Safe(value), language);
  if (field == "sword") return SignalWord(registry, text, language, cache);
  if (field == "ghs") {
    // With the symbol setting on, a list cell gets no text. Without a table the setting is ignored
    // and the text is produced, and "adr" below follows the same rule.
    if ((table && registry.State().AppSetting.GHSSymbol) || IsEmptyJSON(text)) return {};
    THGHSInfo records;
    LoadHGHSInfo(registry, records, text, lang, THazardTexts::Skip);
    return HGHSPictogramText(registry, records);
  }
  if (field == "sl") {
    // Without a table the text itself is a list of substance identifiers. With one, the components
    // are read from the row by its ID and the cell's text is not used.
    if (!table) return codes(ldEccs);
    TItemInfoRecords items;
    LoadItemsOfRow(registry, items, ld, 1, TDuplicates::Keep, lang, rowID);
    return StrToUTF8(ItemInfosToText(items, TConcentration::With));
  }
  if (field == "url") return SheetDocumentURL(registry, text, cache);
  if (field == "cllabel") return ClassLabelText(registry, text, table, rowID);
  // The cell tells whether something is stored, not what: any content reads as yes, and an empty
  // value stays blank instead of reading as no.
  if (field == "customfile" || field == "addonpublic") return IsEmptyJSON(text) ? std::string() : YesNoIn(registry, true, language);
  // Just the text 1 reads as yes; everything else, an empty text included, reads as no.
  if (field == "scenar" || field == "bkneed") return YesNoIn(registry, text == "1", language);
  if (field == "bl" || field == "datum_bl") {
    std::int64_t sheet = 0;
    // The cell holds the ID of a sheet, so text that is no number and IDs below 1 have nothing to
    // load.
    if (!TryTextToInt64(text, sheet) || sheet < 1) return {};
    TMSDSFiles files;
    LoadMSDSFilesOfRow(registry, files, TFilesTable::Skip, sheet);
    if (files.empty()) return {};
    if (field == "datum_bl")
      return DateToText(files.front().datum_bl, registry.State().DisplayFormat);
    return StrToUTF8(MSDSFilesText(registry, files, lang));
  }
  if (field == "adr") {
    if ((table && registry.State().AppSetting.ADRSymbol) || IsEmptyJSON(text)) return {};
    return TransportField(registry, field, text, language);
  }
  if (field == "un" || field == "lq1" || field == "lq2" || field == "clcode")
    return IsEmptyJSON(text) ? std::string() : TransportField(registry, field, text, language);
  // The separator is changed for floating-point values alone. A text value that happens to look
  // like 1.5 keeps its point.
  if (value.valueKind() == TVariant::Kind::Float) return DisplayDecimalText(registry, text);
  return text;
}

std::string ResolveItemText(TAllData& registry, const TVariant& value, LoadData ld, std::string_view field,
                            int typeCode, std::int64_t rowID, TDisplayTextCache* cache) {
  const bool typ = field == "typ";
  // "typ" goes on without a value because the origin and the company kind are derived from the row
  // ID, not from what the cell holds.
  if (value.isEmptyOrNull() && !typ) return {};
  const std::string text = ValueText(value);
  auto pick = [&](const char* key) { return PickListEntry(registry, key, VarToInt64Safe(value), ""); };
  auto list = [&](LoadData table, std::string_view as) { return ResolveIdListText(registry, text, as, table, ""); };
  // Each case returns for the fields it knows and breaks for the rest, which then reach the shared
  // rules after the switch.
  switch (ld) {
    case ldAccident:
      if (field == "acctyp") return pick("cmb_acctyp");
      if (field == "accrisk") return pick("cmb_accrisk");
      break;
    case ldLegislativa:
      if (typ) return list(ldLegislativaTyp, field);
      if (field == "part") return list(ldLegislativaPart, field);
      break;
    case ldProducer:
      if (typ) return OriginCaption(registry, ld, rowID, cache);
      break;
    case ldMSDS:
    case ldMSDSTemplateData:
      if (typ) return OriginCaption(registry, ld, rowID, cache);
      if (field == "datum_expirace")
        return StrToUTF8(ReformatDate(text, registry.State().DataFormat, registry.State().DisplayFormat));
      if (field == "class") return list(ldClass, field);
      if (field == "kategorie")
        return Cached(cache, "k\x1f" + text, [&] { return list(ldMSDSCategory, field); });
      if (field == "producer_id")
        return Cached(cache, "p\x1f" + text, [&] { return list(ldProducer, field); });
      if (field == "format") {
        // The format comes from the row's current file, not from the cell, so the files are read
        // for each row and the cache saves just the caption look-up.
        const TMSDSFiles files = SheetFilesOfRow(registry, ld, rowID, {});
        if (files.empty()) return {};
        const std::int32_t code = files.front().typmsds;
        return Cached(cache, "fm\x1f" + std::to_string(code),
                      [&] { return PickListEntry(registry, "cmb_typmsds", code, "", "t2"); });
      }
      // Passing -1 as the row ID makes the given text the one that is parsed, not the stored one.
      if (field == "files") return StrToUTF8(MSDSFileValue(SheetFilesOfRow(registry, ld, -1, text), {}, 1));
      break;
    case ldMSDSTemplateText:
      if (field == "msdstkey") {
        // The helper table must be filled before the look-up on the next line, which would
        // otherwise find no names.
        PrepareWhenEmpty(registry, ldMSDSTemplateTextSC, [&] { PrepareTemplateKeyList(registry); });
        return list(ldMSDSTemplateTextSC, field);
      }
      break;
    case ldAouI:
      if (field == "aou") return list(TableIdByName(registry, "aou"), field);
      break;
    case ldInfoMail:
      if (field == "mtyp") {
        PrepareWhenEmpty(registry, ldInfoMailTyp,
                         [&] { PrepareInfoMailTypes(registry, registry.State().GetLanguage()); });
        return list(ldInfoMailTyp, field);
      }
      break;
    case ldView:
      if (field == "cols") return Cached(cache, "cols\x1f" + text, [&] { return ViewColumnCaptions(registry, text, {}); });
      break;
    case ldMSDSCategory:
    case ldColorsMSDS:
    case ldDocTemplate:
    case ldSVHC:
      // No cache is passed here. The t0 and t1 entries do not name their table, so the captions of
      // these tables stay apart from those of producers and sheets.
      if (typ) return OriginCaption(registry, ld, rowID, nullptr);
      break;
    case ldHGHS:
      // In this table the column's type code, not its field name, selects the rule.
      if (typeCode == 2) return pick("cmb_dng");
      if (typeCode == 4) return pick("cmb_ucinek");
      if (typeCode == 3) return list(ldClass, "class");
      break;
    case ldFiles:
      // "no" is the file's own number, shown as stored; the company the
      // program files a data file under is its "company".
      if (field == "company")
        return Cached(cache, "company\x1f" + text,
                      [&] { return FieldOfRow(registry, ldCompany, VarToInt64Safe(value), "n"); });
      if (typ) {
        // Two steps: the file row names its company, and the company row holds the text in "p".
        // Keying by company lets files of one company share the second look-up.
        const std::string company = FieldOfRow(registry, ldFiles, rowID, "company");
        return Cached(cache, "typ\x1f" + company, [&] { return FieldOfRow(registry, ldCompany, IdOf(company), "p"); });
      }
      break;
    case ldUser:
      if (field == "userlevel") return UserRightsNumberText(registry, static_cast<int>(VarToInt64Safe(value)));
      if (field == "firmy") {
        // A stored empty list is shown as the word for all, not as a blank cell.
        if (IsEmptyJSON(text)) return registry.TranslationText("all");
        return list(ldCompany, field);
      }
      break;
    case ldAddon:
      if (field == "filetyp") return pick("cmb_filetyp");
      if (field == "atyp") return list(ldAddonCategory, field);
      break;
    case ldDistributor:
      if (field == "dtyp") return pick("cmb_dtyp");
      break;
    case ldMSDSI:
      // A file added and not saved yet is a local path: its name is what the service will keep.
      if (field == "file" && !text.empty() && text.front() == '/') return std::filesystem::path(text).filename().string();
      if (field == "datum_bl")
        return StrToUTF8(ReformatDate(text, registry.State().DataFormat, registry.State().DisplayFormat));
      if (field == "typmsds") return pick("cmb_typmsds");
      if (field == "filetyp") return pick("cmb_filetyp");
      break;
    case ldCMR:
      if (field == "prod_id") return list(ldNone, field);
      if (field == "jn") return pick("cmb_jn");
      if (field == "zpusob_skladovani") return list(ldStorage, field);
      break;
    case ldClassI:
      if (field == "cl") {
        // The brackets are taken off so that the resolver receives the bare content: [12] is
        // looked up as 12, under the field name "class".
        std::string_view bare = text;
        if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
        return ResolveIdListText(registry, bare, "class", ldClass, "");
      }
      if (field == "h") return list(ldGHSHP, field);
      break;
    case ldMSDSMixture:
      if (field == "bl") return list(ldMSDS, field);
      break;
    case ldChangeLog:
      if (typeCode == 0) {
        // Stamps are UTC; the log shows them in the program's time zone.
        const std::int64_t ms = VarToInt64Safe(value) + registry.State().TimeZoneBias;
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        const TFormatSettings& display = registry.State().DisplayFormat;
        return DateToText(stamp.date(), display) + stamp.toString(QStringLiteral(" HH:mm:ss")).toStdString();
      }
      if (typeCode == 1) {
        // The logged ID has a meaning just together with the table being logged, which the log
        // object keeps in LoggedTable. If the object is of another class, the result is empty.
        auto* log = dynamic_cast<TVisualData*>(registry.GetObject(ldChangeLog));
        return log ? SubstanceIdentifiers(registry, log->LoggedTable, VarToInt64Safe(value)) : std::string();
      }
      if (typeCode == 2) return Cached(cache, text, [&] { return registry.TranslationText(text); });
      break;
    default: break;
  }
  if (IsDataFileTable(ld)) {
    if (field == "adr") {
      if (IsEmptyJSON(text)) return {};
      TADRInfo info;
      LoadADRInfo(registry, info, text, "", TADRSource::Local, registry.State().GetLanguage(), "[]", 0);
      // Without a UN number the cell stays empty, even if other transport data was loaded.
      return info.UN.isEmpty() ? std::string() : StrToUTF8(ADRShortText(info));
    }
    // A null table and row ID -1 select the rules that work from the text alone: "sl" is resolved
    // as an identifier list and "aou" is shown as stored.
    return ResolveCellText(registry, value, {}, nullptr, ld, field, 0, -1, cache);
  }
  if (IsAouList(ld) && field == "zo") return ResolveIdListText(registry, text, "person", ldAouPerson, "");
  // PlainListText may move its argument out, so it gets a copy of the constant text.
  return PlainListText(std::string(text));
}
