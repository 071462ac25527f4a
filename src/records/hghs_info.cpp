/*
 * Builds a list of hazard records from table rows, fills in their texts and answers questions
 * about the list. LoadHGHSInfo turns a code text into a query, ReadHGHSRows appends the rows, and
 * FillHGHSTexts writes texts for just the appended part. ReduceHGHSInfo sets the Flags that
 * queries with a mask test and may append records for combined classes, so such a query can
 * lengthen the caller's list. The first record carries the state of the whole list: Reduced tells
 * whether a reduction has run since the last load, Lang which language it uses for texts.
 */
#include "records/hghs_info.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>

#include "foundation/text_arrays.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/annex_info.h"
#include "records/class_reducer.h"
#include "records/hazard_texts.h"
#include "records/item_info.h"
#include "records/statement_markers.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {
// LoadHGHSInfo and ReduceHGHSInfo both select these columns and ReadHGHSRows looks each one up by
// name, so a change here has to be made there too.
const std::vector<std::string> kHazardFields = {"h", "class", "dng", "ghstyp", "ghs", "pdur", "pdop", "post"};

// The distinct keys met in one read. FillHGHSTexts puts them into its IN lists, so one query per
// table serves all new records.
struct TLoadedCodes {
  std::vector<std::int32_t> classIDs;
  std::vector<std::string> codes;  // every H and P code met
};

// Drops empty and repeated codes and keeps the order in which codes were first met.
void AddCode(std::vector<std::string>& codes, const std::string& code) {
  if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

// Appends one record per row of the hazard result.
TLoadedCodes ReadHGHSRows(const TSQLTolvaTableDB& rows, THGHSInfo& list) {
  TLoadedCodes loaded;
  const int ch = rows.FieldIndex("h"), cc = rows.FieldIndex("class"), cd = rows.FieldIndex("dng"),
            ct = rows.FieldIndex("ghstyp"), cg = rows.FieldIndex("ghs"), cdur = rows.FieldIndex("pdur"),
            cdop = rows.FieldIndex("pdop"), cpost = rows.FieldIndex("post");
  for (int r = 1; r <= rows.RowCount(); ++r) {
    THGHSInfoRecord rec;
    rec.h = std::string(rows.GetU(r, ch));
    rec.ClassID = static_cast<std::int32_t>(UTF8ToInt64Def(rows.GetU(r, cc), 0));
    rec.dng = static_cast<std::int32_t>(UTF8ToInt64Def(rows.GetU(r, cd), 0));
    rec.ghstyp = std::string(rows.GetU(r, ct));
    rec.ghs = std::string(rows.GetU(r, cg));
    rec.pdur = JSONArrayToTexts(rows.GetU(r, cdur));
    rec.pdop = JSONArrayToTexts(rows.GetU(r, cdop));
    rec.post = JSONArrayToTexts(rows.GetU(r, cpost));
    // The text lists get the length of their code lists here because FillHGHSTexts writes a text
    // at the index of its code; a code without a text keeps an empty string.
    rec.PdurTexts.resize(rec.pdur.size());
    rec.PdopTexts.resize(rec.pdop.size());
    rec.PostTexts.resize(rec.post.size());
    if (std::find(loaded.classIDs.begin(), loaded.classIDs.end(), rec.ClassID) == loaded.classIDs.end())
      loaded.classIDs.push_back(rec.ClassID);
    AddCode(loaded.codes, rec.h);
    for (const auto* codes : {&rec.pdur, &rec.post, &rec.pdop})
      for (const auto& c : *codes) AddCode(loaded.codes, c);
    list.push_back(std::move(rec));
  }
  return loaded;
}

std::string IdList(const std::vector<std::int32_t>& ids) { return IntsToSQLList(ids); }

// Texts of the records from `first` on, in lang (empty: the current language).
void FillHGHSTexts(TAllData& registry, THGHSInfo& list, std::size_t first, const TLoadedCodes& loaded,
                   const std::string& lang) {
  // Nothing was appended, so no query is needed.
  if (first >= list.size()) return;
  std::vector<std::string> words;
  if (TBasicData* tr = registry.GetObject(ldTranslator)) {
    auto rows = tr->SelectLang({"n"}, {"cmb_dng"}, {"v"}, 0, "", lang);
    if (rows && rows->HasData()) words = JSONArrayToTexts(rows->GetU(1, 0));
  }
  if (TBasicData* cls = registry.GetObject(ldClass); cls && !loaded.classIDs.empty()) {
    auto rows = cls->SelectLang({"id"}, {IdList(loaded.classIDs)}, {"id", "cl", "t"}, so::In, "", lang);
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      const auto id = UTF8ToInt64Def(rows->GetU(r, 0), 0);
      // Several records can share a class, so each class row is compared with every new record
      // instead of stopping at the first hit.
      for (std::size_t i = first; i < list.size(); ++i)
        if (list[i].ClassID == id) {
          list[i].ClassText = std::string(rows->GetU(r, 2));
          list[i].ClassShort = std::string(rows->GetU(r, 1));
        }
    }
  }
  if (TBasicData* hp = registry.GetObject(ldGHSHP); hp && !loaded.codes.empty()) {
    auto rows = hp->SelectLang({"veta"}, {SQLQuotedList(loaded.codes, TSQLNumbers::Quoted)}, {"veta", "t"}, so::In, "",
                               lang);
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      const std::string_view veta = rows->GetU(r, 0);
      const std::string text(rows->GetU(r, 1));
      for (std::size_t i = first; i < list.size(); ++i) {
        auto& rec = list[i];
        if (veta == rec.h) {
          rec.Text = text;
          continue;
        }
        const std::pair<const std::vector<std::string>*, std::vector<std::string>*> pairs[] = {
            {&rec.pdur, &rec.PdurTexts}, {&rec.pdop, &rec.PdopTexts}, {&rec.post, &rec.PostTexts}};
        // The same P code may stand in more than one list or record; its text goes to every place
        // that holds it.
        for (auto [codes, texts] : pairs)
          for (std::size_t k = 0; k < codes->size(); ++k)
            if ((*codes)[k] == veta) (*texts)[k] = text;
      }
    }
  }
  // dng is an index into the translated words: with three words, level 2 takes words[2]. A
  // negative level, or one past the end, leaves SignalWord empty.
  for (std::size_t i = first; i < list.size(); ++i)
    if (list[i].dng >= 0 && static_cast<std::size_t>(list[i].dng) < words.size())
      list[i].SignalWord = words[static_cast<std::size_t>(list[i].dng)];
}

bool Has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// The H or P code pieces of a stored code: "H360F/361d" gives H360F and H361d.
void AddCodePieces(std::vector<std::string>& out, const std::string& code, char prefix) {
  for (const auto& piece : SplitToTexts(code, "/")) {
    std::string p = TrimUTF8(piece);
    if (p.empty()) continue;
    // Under H, a piece starting with E counts as complete, since EUH066 would otherwise become
    // HEUH066.
    const bool prefixed = prefix == 'H' ? (p[0] == 'H' || p[0] == 'E') : p[0] == 'P';
    if (!prefixed) p.insert(p.begin(), prefix);
    AddCode(out, p);
  }
}

// All bits of the mask must be set: a mask of 33 (hfPresent and hfKept) refuses a record with
// Flags 1. Zero takes every record.
bool Taken(const THGHSInfoRecord& rec, int mask) { return mask == 0 || (rec.Flags & mask) == mask; }

// Reduces on demand. Only the first record's Reduced is looked at, and a zero mask leaves the list
// as it was loaded.
void ReduceIfNeeded(TAllData& registry, THGHSInfo& list, int mask) {
  if (mask != 0 && !list.empty() && !list.front().Reduced) ReduceHGHSInfo(registry, list);
}

// Joins all digits of the code into one number: "H225" gives 225, "H360F/361d" gives 360361.
double CodeNumber(std::string_view code) {
  std::string digits;
  for (char c : code)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  double number = 0;
  return ReadLeadingFloat(digits, number) ? number : 0;
}

std::string StringsJSON(const std::vector<std::string>& values) {
  json::array a;
  for (const auto& v : values) a.emplace_back(v);
  return json::serialize(a);
}
}  // namespace

// When just one code is late, the other goes first whatever the numbers: H411 precedes EUH066
// although 411 is greater than 66. Two late codes, or two ordinary ones, compare by number.
bool ClassificationCodeLess(std::string_view a, std::string_view b) {
  const bool lateA = Has(a, "E") || Has(a, "/"), lateB = Has(b, "E") || Has(b, "/");
  if (lateA != lateB) return lateB;
  return CodeNumber(a) < CodeNumber(b);
}

void LoadHGHSInfo(TAllData& registry, THGHSInfo& list, std::string_view codes, const std::string& lang,
                  THazardTexts texts) {
  const std::string text = TrimUTF8(codes);
  if (IsEmptyJSON(text)) return;
  TBasicData* table = registry.GetObject(ldHGHS);
  if (!table) return;
  std::vector<std::string> fields, values;
  const bool array = IsJSONArrayText(text);
  // "GHS" is tested first because it contains an H itself and would pass for an H code. A text
  // without any H is taken as class identifiers: "[12,15]" filters on class, "H225" on h.
  if (!Has(text, "GHS")) {
    const bool classes = !Has(text, "H");
    fields = {classes ? "class" : "h"};
    values = {array ? ArrayToSQLList(text) : SQLInList(text, classes ? TSQLNumbers::Bare : TSQLNumbers::Quoted, ";")};
  } else if (array) {
    fields = {"ghstyp"};
    values = {ArrayToSQLList(text)};
  } else {
    json::error_code ec;
    json::value v = json::parse(text, ec);
    if (ec || !v.is_object() || v.as_object().empty()) return;
    // Only the first member is used: its name filters ghstyp, its string ghs. Inside this block,
    // list means the member's value and hides the hazard list of the same name.
    const auto& [name, list] = *v.as_object().begin();
    if (!list.is_string()) return;
    fields = {"ghstyp", "ghs"};
    values = {SQLQuotedList({std::string_view(name)}, TSQLNumbers::Quoted), std::string(list.as_string())};
  }
  if (values.front().empty() || values.front() == "()") return;
  auto rows = table->Select(fields, values, kHazardFields, so::In, "");
  // Remembers where the new records begin, so that texts are loaded for them alone and earlier
  // records keep theirs.
  const std::size_t first = list.size();
  if (!rows) return;
  const TLoadedCodes loaded = ReadHGHSRows(*rows, list);
  if (list.empty()) return;
  // Loading more records ends an earlier reduction: the next query with a mask reduces the whole
  // list again, in the language of this load. The check for an empty list has to come first, as
  // front() needs a record.
  list.front().Reduced = false;
  list.front().Lang = lang;
  if (texts == THazardTexts::Load) FillHGHSTexts(registry, list, first, loaded, lang);
}

// The first code decides for all whether they are written as numbers or as texts. An empty vector
// loads nothing and leaves the list as it is.
void LoadHGHSInfoFromArray(TAllData& registry, THGHSInfo& list, const std::vector<std::string>& codes,
                           const std::string& lang) {
  if (codes.empty()) return LoadHGHSInfo(registry, list, "[]", lang, THazardTexts::Load);
  const bool numbers = IsIntegerUTF8(codes.front());
  LoadHGHSInfo(registry, list, TextsToJSONArray(codes, numbers ? TJSONItems::Numbers : TJSONItems::Texts), lang, THazardTexts::Load);
}

// Takes the codes from the row's class cell, in any form LoadHGHSInfo reads; a missing table or
// row leaves the list unchanged.
void LoadHGHSInfoOfRow(TAllData& registry, THGHSInfo& list, LoadData table, const std::string& lang,
                       std::int64_t id) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return;
  auto rows = t->SelectByID({"class"}, 0, id);
  if (rows && rows->HasData()) LoadHGHSInfo(registry, list, rows->GetU(1, 0), lang, THazardTexts::Load);
}

void LoadHGHSInfoOfCode(TAllData& registry, THGHSInfo& list, std::int32_t classID, const std::string& lang) {
  LoadHGHSInfo(registry, list, "[" + std::to_string(classID) + "]", lang, THazardTexts::Load);
}

void ClearHGHSInfo(THGHSInfo& list) { list.clear(); }

// Passes the distinct classes to ReduceClasses, appends the records of combined classes the list
// does not hold yet, and then marks every record. Removed records stay in the list and are told
// apart by their Flags alone.
void ReduceHGHSInfo(TAllData& registry, THGHSInfo& list) {
  if (list.empty()) return;
  list.front().Reduced = true;
  std::vector<std::int32_t> ids;
  for (const auto& rec : list)
    if (std::find(ids.begin(), ids.end(), rec.ClassID) == ids.end()) ids.push_back(rec.ClassID);
  const TClassShorterResult r = ReduceClasses(registry, ids);
  // Copied rather than referenced, because the appends below can move the first record in memory.
  const std::string lang = list.front().Lang;
  for (std::int32_t c : r.combined) {
    // A combined class already in the list is not read again, which would double its records.
    if (IndexOfClassID(list, c) >= 0) continue;
    TBasicData* table = registry.GetObject(ldHGHS);
    if (!table) break;
    auto rows = table->Select({"class"}, {std::to_string(c)}, kHazardFields, so::Typed, "");
    if (!rows) continue;
    const std::size_t first = list.size();
    const TLoadedCodes loaded = ReadHGHSRows(*rows, list);
    FillHGHSTexts(registry, list, first, loaded, lang);
  }
  auto in = [](const std::vector<std::int32_t>& v, std::int32_t c) {
    return std::find(v.begin(), v.end(), c) != v.end();
  };
  // Flags are rebuilt from hfPresent, so marks of an earlier reduction do not linger. A class
  // found only in kept ends at 1 + 32 = 33, one only in removed at 4, one only in combined at 1 +
  // 2 + 32 = 35, and one only in extra at 1 + 8 = 9. Being removed also clears the present and
  // kept bits.
  for (auto& rec : list) {
    rec.Flags = hfPresent;
    if (in(r.kept, rec.ClassID)) rec.Flags |= hfKept;
    if (in(r.removed, rec.ClassID)) rec.Flags = (rec.Flags & ~(hfPresent | hfRemoved | hfKept)) + hfRemoved;
    if (in(r.combined, rec.ClassID)) rec.Flags += hfCombined | hfKept;
    if (in(r.extra, rec.ClassID)) rec.Flags += hfExtra;
  }
}

void AddItemOrgansToHGHS(TAllData& registry, THGHSInfo& list, const std::vector<TItemInfoRecord>& components) {
  if (list.empty()) return;
  const std::string lang = list.front().Lang;
  for (const auto& item : components) {
    if (!AnnexHasClasses(item.Annex)) continue;
    // o and h run in parallel, one organ entry per H code; the shorter of the two ends the loop.
    for (std::size_t row = 0; row < item.Annex.o.size() && row < item.Annex.h.size(); ++row) {
      if (item.Annex.o[row].empty()) continue;
      // Organs go to the first record whose h equals the code; further records with the same code
      // are left alone.
      const int at = IndexOfHCode(list, item.Annex.h[row]);
      if (at < 0) continue;
      auto& rec = list[static_cast<std::size_t>(at)];
      std::vector<std::string> organs = SplitToTexts(rec.Organs, ", ");
      // Merges without regard to case: "Liver" plus "liver, lungs" gives "Liver, lungs". A second
      // run with the same components therefore adds no organ again.
      for (auto& text : SplitToTexts(TranslateByKeys(registry, item.Annex.o[row], lang), ",")) {
        text = TrimUTF8(text);
        if (text.empty()) continue;
        const bool known = std::any_of(organs.begin(), organs.end(), [&](const std::string& o) {
          return UpperUTF8(o) == UpperUTF8(text);
        });
        if (!known) organs.push_back(text);
      }
      rec.Organs = JoinTexts(organs, ", ");
    }
  }
}

void AddItemLimitsToHGHS(TAllData& registry, THGHSInfo& list, const std::vector<TItemInfoRecord>& components) {
  AddItemOrgansToHGHS(registry, list, components);
}

// Splits combined codes and returns each piece once, in list order. With a mask the list is
// reduced before the loop, so records appended by the reduction are covered too.
std::vector<std::string> HGHSHCodes(TAllData& registry, THGHSInfo& list, int mask) {
  ReduceIfNeeded(registry, list, mask);
  std::vector<std::string> out;
  for (const auto& rec : list)
    if (Taken(rec, mask)) AddCodePieces(out, rec.h, 'H');
  return out;
}

std::vector<std::int32_t> HGHSClassIDs(TAllData& registry, THGHSInfo& list, int mask) {
  ReduceIfNeeded(registry, list, mask);
  std::vector<std::int32_t> out;
  for (const auto& rec : list)
    if (Taken(rec, mask) && std::find(out.begin(), out.end(), rec.ClassID) == out.end())
      out.push_back(rec.ClassID);
  return out;
}

// Reads pdur alone, not pdop or post, and never starts a reduction.
std::vector<std::string> HGHSPCodes(const THGHSInfo& list) {
  std::vector<std::string> out;
  for (const auto& rec : list)
    for (const auto& code : rec.pdur) AddCodePieces(out, code, 'P');
  return out;
}

// Returns the stored codes unsplit and with repeats, unlike HGHSHCodes. Before a reduction the
// Flags are 0, so every record counts as visible.
std::vector<std::string> HGHSVisibleHCodes(const THGHSInfo& list) {
  std::vector<std::string> out;
  for (const auto& rec : list)
    if ((rec.Flags & hfCombined) == 0) out.push_back(rec.h);
  return out;
}

// The record bits of the mask matter for "class" only; "h" takes all records, and both code
// columns use just the sorting bit. Class identifiers stay in list order.
std::string HGHSColumnJSON(TAllData& registry, THGHSInfo& list, std::string_view column, int mask) {
  const std::string col = LowerUTF8(column);
  std::vector<std::string> codes;
  if (col == "h") codes = HGHSHCodes(registry, list, 0);
  else if (col == "pdur") codes = HGHSPCodes(list);
  else if (col == "class") {
    json::array a;
    // The sorting bit is not a record mark and must not reach Taken. A mask of 64 becomes 0 here,
    // which takes every record and causes no reduction.
    for (auto id : HGHSClassIDs(registry, list, mask & ~hmSorted)) a.emplace_back(id);
    return json::serialize(a);
  } else return "[]";
  if (mask & hmSorted) std::stable_sort(codes.begin(), codes.end(), ClassificationCodeLess);
  return StringsJSON(codes);
}

// Reduces first, since hfKept is set only by ReduceHGHSInfo, then collects the distinct pictograms
// of the kept records.
std::vector<std::string> HGHSPictograms(TAllData& registry, THGHSInfo& list) {
  std::vector<std::string> found;
  if (list.empty()) return found;
  ReduceIfNeeded(registry, list, hfPresent);
  for (const auto& rec : list)
    if ((rec.Flags & hfKept) && !rec.ghstyp.empty()) AddCode(found, rec.ghstyp);
  if (found.size() < 2) return found;
  const std::string order = registry.TranslationText("symbolsort");
  if (order.empty()) return found;
  std::vector<std::string> sorted;
  // Walking the translated order list yields the sorted result. With two or more pictograms, one
  // that the order list does not name is left out; a single pictogram is returned without
  // consulting the list.
  for (const auto& code : JSONArrayToTexts(order))
    if (std::find(found.begin(), found.end(), code) != found.end()) sorted.push_back(code);
  return sorted;
}

std::string HGHSPictogramText(TAllData& registry, THGHSInfo& list) {
  return ReplaceAllUTF8(JoinTexts(HGHSPictograms(registry, list), ", "), "GHS", "");
}

// Starts at 0, so an empty list gives 0, which HGHSSignalWord takes as no signal word.
std::int32_t HGHSMaxDng(const THGHSInfo& list) {
  std::int32_t best = 0;
  for (const auto& rec : list) best = std::max(best, rec.dng);
  return best;
}

// Uses the word of the first record at the highest level, whatever its Flags. The word is empty
// when the list was loaded with THazardTexts::Skip.
std::string HGHSSignalWord(const THGHSInfo& list) {
  const std::int32_t best = HGHSMaxDng(list);
  if (best == 0) return {};
  for (const auto& rec : list)
    if (rec.dng == best) return UpperUTF8(rec.SignalWord);
  return {};
}

std::string HGHSText(const THGHSInfoRecord& record) { return ResolveHazardMarkers(record.Text, record.Organs); }

std::string HGHSClassText(const TAllData& registry, const THGHSInfo& list, std::int32_t classID, TClassName name) {
  const int at = IndexOfClassID(list, classID);
  if (at < 0) return {};
  const auto& rec = list[static_cast<std::size_t>(at)];
  // The || binds before the ?:, so either condition alone selects the short name.
  return name == TClassName::Short || registry.State().AppSetting.EnClass ? rec.ClassShort : rec.ClassText;
}

// Compares the whole stored code: "H360F" does not find a record holding "H360F/361d". Gives the
// first match, or -1.
int IndexOfHCode(const THGHSInfo& list, std::string_view code) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].h == code) return static_cast<int>(i);
  return -1;
}

int IndexOfClassID(const THGHSInfo& list, std::int32_t classID) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].ClassID == classID) return static_cast<int>(i);
  return -1;
}

std::vector<int> HGHSIndicesOfHCode(const THGHSInfo& list, std::string_view code) {
  std::vector<int> out;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].h == code) out.push_back(static_cast<int>(i));
  return out;
}

// The zero mask looks at all classes, removed ones included, without reducing. Codes that are not
// numbers are passed over.
bool HGHSHasClassID(TAllData& registry, THGHSInfo& list, const std::vector<std::string>& codes) {
  const auto ids = HGHSClassIDs(registry, list, 0);
  for (const auto& c : codes) {
    std::int64_t v = 0;
    if (TryTextToInt64(c, v) && std::find(ids.begin(), ids.end(), v) != ids.end()) return true;
  }
  return false;
}

bool HGHSHasVisibleHCode(const THGHSInfo& list, const std::vector<std::string>& codes) {
  const auto visible = HGHSVisibleHCodes(list);
  for (const auto& c : codes)
    if (std::find(visible.begin(), visible.end(), c) != visible.end()) return true;
  return false;
}

bool HGHSHasHCodeJSON(const THGHSInfo& list, std::string_view text) {
  if (!IsJSONArrayText(text)) return false;
  return HGHSHasVisibleHCode(list, JSONArrayToTexts(text));
}

// The "bkneed" entry holds a JSON array of H codes, and one record whose whole h is among them is
// enough. A missing table or entry, or an empty list, answers false.
bool NeedsSafetyCard(const TAllData& registry, const THGHSInfo& list) {
  TBasicData* info = registry.GetObject(ldInfo);
  if (!info || list.empty()) return false;
  auto rows = info->Select({"n"}, {"bkneed"}, {"v"}, 0, "");
  if (!rows || !rows->HasData()) return false;
  const auto codes = JSONArrayToTexts(rows->GetU(1, 0));
  for (const auto& rec : list)
    if (std::find(codes.begin(), codes.end(), rec.h) != codes.end()) return true;
  return false;
}
