// Safety-card and ADR data over the service client's register.
#include "reporting/safety_card_source.h"

#include <algorithm>
#include <map>

#include <boost/json.hpp>

#include "foundation/document_format.h"
#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "records/hghs_info.h"
#include "records/item_info.h"
#include "records/product_label_elements.h"
#include "records/statement_markers.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/service_operations.h"

namespace reporting {
namespace json = boost::json;
namespace so = SelectOption;

namespace {

// Result rows count from 1 and columns from 0, so this reads the first row. The callers check
// HasData() before they use it.
std::string Field(const TSQLTolvaTableDB& rows, int column) { return std::string(rows.GetU(1, column)); }

// The fallback keeps "not given" apart from a real 0: a physical state that is no number becomes
// -1, while substance falls back to 0.
int IntOf(const std::string& text, int fallback) {
  std::int64_t n = 0;
  return TryTextToInt64(text, n) ? static_cast<int>(n) : fallback;
}

bool HasText(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The product's H statements as the card prints them: its own codes and the
// combined ones, with the organs of the components' harmonised rows.
void AddHazardStatements(TAllData& registry, LoadData fileTable, std::int64_t productId, const std::string& h,
                         const std::string& language, TClassInfo& info) {
  // The order matters: the list is built from the product's own codes first, and
  // AddItemLimitsToHGHS then works on it with the components, so both must be loaded before the
  // codes are read out.
  THGHSInfo list;
  LoadHGHSInfo(registry, list, h, language, THazardTexts::Load);
  TItemInfoRecords components;
  LoadItemsOfRow(registry, components, fileTable, 3, TDuplicates::Keep, language, productId);
  AddItemLimitsToHGHS(registry, list, components);
  const std::vector<std::string> own = JSONArrayToTexts(h);
  // Own codes with a slash, such as "H301/H311", are added when HGHSHCodes did not return them.
  // HasText prevents a second entry.
  std::vector<std::string> codes = HGHSHCodes(registry, list, hfPresent);
  for (const std::string& code : own)
    if (code.find('/') != std::string::npos && !HasText(codes, code)) codes.push_back(code);
  for (const std::string& code : codes) {
    const int at = IndexOfHCode(list, code);
    if (at < 0) continue;
    const THGHSInfoRecord& rec = list[static_cast<std::size_t>(at)];
    // A code is printed when the product itself carries it or its record is flagged as combined.
    // An hfExtra record is dropped in either case.
    if ((rec.Flags & hfExtra) || !(HasText(own, code) || (rec.Flags & hfCombined))) continue;
    // h and htext are parallel lists, so a code and its text are always pushed together.
    info.h.push_back(code);
    info.htext.push_back(HGHSText(rec));
  }
}

// The product's P statements with their texts in the language.
void AddPrecautions(TAllData& registry, const std::vector<std::string>& codes, const std::string& language,
                    TClassInfo& info) {
  // The codes are matched here, not in a query: nothing of the product reaches SQL.
  if (TBasicData* statements = registry.GetObject(ldGHSHP)) {
    // One query fetches the P statements of the language, and the loops then follow the order of
    // codes, not of the rows. The first matching row wins, and a code without a row is left out of
    // both p and ptext, which keeps their indexes aligned.
    auto rows = statements->SelectLang({"typ"}, {"P"}, {"veta", "t"}, 0, std::string(), language);
    for (const std::string& code : codes)
      for (int r = 1; rows && r <= rows->RowCount(); ++r)
        if (rows->GetU(r, 0) == code) {
          info.p.push_back(code);
          info.ptext.push_back(PrintedPrecautionText(code, rows->GetU(r, 1)));
          break;
        }
  }
}

// The class names grouped under their pictograms, one group per pictogram in
// the order of the pictograms, classes of no pictogram after them.
void AddClassNames(TAllData& registry, const THGHSInfo& classes, const std::string& language, TClassInfo& info) {
  // Names are keyed by class identifier. Classes whose record came without a text are collected in
  // missing by their code, with idOfCode leading from the code back to the identifier.
  std::map<std::int32_t, std::string> names;
  std::vector<std::string> missing;
  std::map<std::string, std::int32_t> idOfCode;
  for (const THGHSInfoRecord& rec : classes)
    if (!rec.ClassText.empty()) names[rec.ClassID] = rec.ClassText;
  // Rows of another language are looked up by class code: their identifiers stay behind.
  for (const THGHSInfoRecord& rec : classes)
    if (rec.ClassID != 0 && !names.count(rec.ClassID)) {
      // The same classes are loaded again with an empty language to get at their codes. This load
      // covers the whole of info.classes, so the first class without a name is enough to start it
      // and the outer loop then stops.
      THGHSInfo local;
      LoadHGHSInfo(registry, local, info.classes, std::string(), THazardTexts::Load);
      for (const THGHSInfoRecord& l : local)
        if (!l.ClassShort.empty() && !names.count(l.ClassID) && !idOfCode.count(l.ClassShort)) {
          idOfCode[l.ClassShort] = l.ClassID;
          missing.push_back(l.ClassShort);
        }
      break;
    }
  if (TBasicData* table = registry.GetObject(ldClass); table && !missing.empty()) {
    auto rows = table->SelectLang({"cl"}, {SQLQuotedList(missing, TSQLNumbers::Quoted)}, {"cl", "t"}, so::In, std::string(),
                                  language);
    // The rows come back by class code. Each name is stored under the identifier that the records
    // in classes use, since the grouping below looks names up by ClassID.
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      if (const auto it = idOfCode.find(std::string(rows->GetU(r, 0))); it != idOfCode.end())
        names[it->second] = std::string(rows->GetU(r, 1));
  }
  // One slot per pictogram with the names of its classes; classes of other pictograms after them.
  std::vector<std::string> groups(info.pictograms.size());
  // Only the first record of a class counts. The identifier is noted before the tests below, so a
  // first record with bit 16 in Flags, or without a name, also keeps later records of that class
  // out.
  std::vector<std::int32_t> seen;
  for (const THGHSInfoRecord& rec : classes) {
    if (rec.ClassID == 0 || std::find(seen.begin(), seen.end(), rec.ClassID) != seen.end())
      continue;
    seen.push_back(rec.ClassID);
    if (rec.Flags & 16) continue;
    const std::string name = names.count(rec.ClassID) ? names[rec.ClassID] : std::string();
    if (name.empty()) continue;
    // The position of the pictogram is also the slot in groups. With pictograms GHS05 and GHS07, a
    // GHS07 class joins slot 1, and a GHS08 class gets a new slot of its own from index 2 on.
    const auto at = std::find(info.pictograms.begin(), info.pictograms.end(), rec.ghstyp);
    if (at == info.pictograms.end()) {
      groups.push_back(name);
      continue;
    }
    std::string& group = groups[static_cast<std::size_t>(at - info.pictograms.begin())];
    group += (group.empty() ? "" : "<br>") + name;
  }
  // Empty slots are skipped so that a pictogram without a class name leaves no blank line: slots
  // "A<br>B", "" and "C" give "A<br>B<br>C".
  for (const std::string& group : groups) {
    if (group.empty()) continue;
    if (!info.classNames.empty()) info.classNames += "<br>";
    info.classNames += group;
  }
}

// Fills the hazard data in steps that build on each other: raw columns, class records, the
// elements to print, statements, pictograms, then class names and signal word. Without the table
// or the row the defaults come back, with state -1 and empty lists.
TClassInfo LoadClassInfo(TAllData& registry, LoadData fileTable, std::int64_t productId, const std::string& language) {
  TClassInfo info;
  TBasicData* table = registry.GetObject(fileTable);
  if (!table) return info;
  auto row = table->SelectByID({"h", "p", "class", "skupenstvi", "id_latky", "substance", "data"}, 0, productId);
  if (!row || !row->HasData()) return info;
  // The column numbers follow the order of the names in the SelectByID call above, so a change to
  // that list must be carried through here.
  const std::string h = Field(*row, 0), p = Field(*row, 1);
  info.classes = Field(*row, 2);
  info.state = IntOf(Field(*row, 3), -1);
  info.substanceId = Field(*row, 4);
  info.substance = IntOf(Field(*row, 5), 0);
  info.record = Field(*row, 6);

  THGHSInfo classes;
  if (!IsEmptyJSON(info.classes)) LoadHGHSInfo(registry, classes, info.classes, language, THazardTexts::Load);
  // What the card prints once the precedence rules have run.
  const std::vector<std::string> own = JSONArrayToTexts(h);
  const TLabelElements printed = ProductLabelElements(classes, own, JSONArrayToTexts(p));
  if (!IsEmptyJSON(h)) AddHazardStatements(registry, fileTable, productId, h, language, info);
  // Removes the product's own codes that the precedence rules dropped. Codes the product does not
  // list itself, such as combined ones, stay. The loop runs from the end so an erase does not
  // shift entries still to be visited: with H314 and H318, erasing index 1 leaves index 0 in
  // place.
  for (std::size_t i = info.h.size(); i-- > 0;)
    if (HasText(own, info.h[i]) && !HasText(printed.hazards, info.h[i])) {
      info.h.erase(info.h.begin() + static_cast<std::ptrdiff_t>(i));
      info.htext.erase(info.htext.begin() + static_cast<std::ptrdiff_t>(i));
    }
  if (!IsEmptyJSON(p)) AddPrecautions(registry, CodesKept(JSONArrayToTexts(p), printed.precautions), language, info);
  info.pictograms = CodesKept(HGHSPictograms(registry, classes), printed.pictograms);
  // Without a pictogram the "nodanger" text takes the place of the class names and the signal word
  // stays empty. Statements already collected are kept.
  if (info.pictograms.empty()) {
    if (TBasicData* translator = registry.GetObject(ldTranslator))
      if (auto rows = translator->SelectLang({"n"}, {"nodanger"}, {"t"}, 0, std::string(), language);
          rows && rows->HasData())
        info.classNames = Field(*rows, 0);
    return info;
  }
  // Needs info.pictograms in its final form, because the groups take their number and order from
  // it, and info.classes for the lookup by class code.
  AddClassNames(registry, classes, language, info);
  info.signalWord = HGHSSignalWord(classes);
  return info;
}

// The name of a physical state code; the code itself when the register has none.
std::string StateName(TAllData& registry, const std::string& code, const std::string& language) {
  // Only the parsed number goes into the query, so " 3 " is looked up as "3". Text that is no
  // number is returned unchanged.
  std::int64_t sid = 0;
  TBasicData* states = registry.GetObject(ldState);
  if (!states || !TryTextToInt64(TrimUTF8(code), sid)) return code;
  auto rows = states->SelectLang({"sid"}, {std::to_string(sid)}, {"t"}, so::Typed, std::string(), language);
  return rows && rows->HasData() ? Field(*rows, 0) : code;
}

std::string Composition(TAllData& registry, LoadData fileTable, std::int64_t productId, bool weight,
                        const std::string& language) {
  TItemInfoRecords items;
  LoadItemsOfRow(registry, items, fileTable, 2, TDuplicates::Keep, language, productId);
  return StrToUTF8(ItemInfosToText(items, weight ? TConcentration::With : TConcentration::Without, DocumentDecimalSeparator(language)));
}

}  // namespace

// The functions hold references to the client and its registry and the bare owner pointer, so
// these must outlive the returned source. The options are copied. checkProduct is left empty here.
TSafetyCardSource MakeSafetyCardSource(TServiceClient& client, const QObject* owner,
                                       const TSafetyCardSourceOptions& options) {
  TAllData& registry = client.Registry();
  TSafetyCardSource s;
  // Read once, when the source is made; a later change of the application's language does not
  // reach an existing source.
  s.dataLanguage = client.AppState().GetLanguage();
  s.cardRows = [&registry](const std::vector<std::string>& keys, const std::string& language) {
    TCardRows rows;
    TBasicData* card = registry.GetObject(ldCard);
    // Without keys there is nothing to put in the IN list, so no query is sent.
    if (!card || keys.empty()) return rows;
    // One query for every key a card may read.
    auto result = card->SelectLang({"n"}, {SQLQuotedList(keys, TSQLNumbers::Quoted)}, {"n", "o", "ghs", "t", "v"}, so::In,
                                   std::string(), language);
    for (int r = 1; result && r <= result->RowCount(); ++r)
      rows.push_back({std::string(result->GetU(r, 0)), std::string(result->GetU(r, 1)), std::string(result->GetU(r, 2)),
                      std::string(result->GetU(r, 3)), std::string(result->GetU(r, 4))});
    return rows;
  };
  // Without a valid company id the card gets blank company fields and no logo is requested. With
  // one, the logo is requested even if the company row was not found.
  s.company = [&client, &registry, owner, id = options.companyId] {
    TCompanyInfo c;
    if (id <= 0) return c;
    if (TBasicData* companies = registry.GetObject(ldCompany))
      if (auto row = companies->SelectByID({"n", "street", "city", "psc", "ic", "dic", "o1", "o2", "doc", "doctel", "telh",
                                            "telz", "telpoh", "opf", "op", "optel"},
                                           0, id);
          row && row->HasData()) {
        // The pointers must stand in the same order as the 16 column names in the query above,
        // which differs from the order of the fields in TCompanyInfo. A new column needs a name, a
        // pointer and a higher loop limit.
        std::string* fields[] = {&c.name, &c.street, &c.city, &c.psc,  &c.ic,   &c.dic, &c.o1, &c.o2,
                                 &c.doc,  &c.doctel, &c.telh, &c.telz, &c.telpoh, &c.opf, &c.op, &c.optel};
        for (int i = 0; i < 16; ++i) *fields[i] = Field(*row, i);
      }
    c.logo = GetLogoFile(client, owner, TServiceFileKind::Logo, TWait::Wait, id);
    return c;
  };
  s.classInfo = [&registry, table = options.fileTable](std::int64_t id, const std::string& language) {
    return LoadClassInfo(registry, table, id, language);
  };
  s.composition = [&registry, table = options.fileTable, weight = options.itemsWeight](
                     std::int64_t id, const std::string& language) {
    return Composition(registry, table, id, weight, language);
  };
  // The language is matched as a plain column value; a language without a row gives an empty text.
  s.tis = [&registry](const std::string& language) {
    TBasicData* tis = registry.GetObject(ldTIS);
    if (!tis) return std::string();
    auto rows = tis->Select({"lng"}, {language}, {"t"}, 0, std::string());
    return rows && rows->HasData() ? Field(*rows, 0) : std::string();
  };
  return s;
}

std::vector<std::string> ADRDataForIDs(TServiceClient& client, const QObject* owner, const std::string& language,
                                       const std::string& ids) {
  const std::string result = RequestADRInfo(client, owner, ids, language);
  return result.empty() ? std::vector<std::string>{} : SplitJSONObjects(result);
}

// The row's adr column holds the identifier of the transport data. If it is no number or not above
// 0, the list is empty and the data service is not called.
std::vector<std::string> ItemADRData(TServiceClient& client, const QObject* owner, const std::string& language,
                                     LoadData fileTable, std::int64_t productId) {
  TBasicData* table = client.Registry().GetObject(fileTable);
  if (!table) return {};
  auto row = table->SelectByID({"adr"}, 0, productId);
  if (!row || !row->HasData()) return {};
  std::int64_t id = 0;
  if (!TryTextToInt64(TrimUTF8(row->GetU(1, 0)), id) || id <= 0) return {};
  return ADRDataForIDs(client, owner, language, std::to_string(id));
}

TADRProductRow ReadADRProductRow(TAllData& registry, LoadData fileTable, std::int64_t productId,
                                 const std::string& name, const std::string& language) {
  // Identifier and caption are set before the lookup, so a product whose row cannot be read still
  // appears under its name with the other fields at their defaults.
  TADRProductRow product;
  product.id = productId;
  product.name = name;
  TBasicData* table = registry.GetObject(fileTable);
  if (!table) return product;
  auto row = table->SelectByID({"adr", "jn", "h", "skupenstvi"}, 0, productId);
  if (!row || !row->HasData()) return product;
  product.adr = Field(*row, 0);
  product.jn = UnitName(Field(*row, 1));
  product.h = Field(*row, 2);
  // The brackets come off first because StateName looks up only plain numbers and would hand a
  // bracketed value back as it is.
  product.state = StateName(registry, StripBrackets(Field(*row, 3)), language);
  return product;
}

}  // namespace reporting
