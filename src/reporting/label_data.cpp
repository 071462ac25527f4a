// Hazard-label data of one product in one language.
#include "reporting/label_data.h"
#include "reporting/record_texts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <boost/json.hpp>

#include "foundation/document_format.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"
#include "records/product_label_elements.h"
#include "records/sensitiser_names.h"
#include "records/statement_markers.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Whole-text integer, or fallback.
int IntegerOf(std::string_view text, int fallback) {
  // Trimmed first because from_chars does not skip white space. " 12 " gives 12, while "12 mm", an
  // empty text and a number too large for int give the fallback.
  const std::string t = TrimUTF8(text);
  int value = 0;
  const auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), value);
  return err == std::errc() && end == t.data() + t.size() && !t.empty() ? value : fallback;
}

// Whether a rule text names the code as a whole word: "EUH201" is not named by
// a text about "EUH201A".
bool NamesStatementCode(std::string_view text, std::string_view code) {
  // A refused hit does not end the search. For "EUH201" in "EUH201A / EUH201" the hit at 0 fails
  // on the "A" behind it, and the one at 10 is accepted.
  for (std::size_t at = text.find(code); at != std::string_view::npos; at = text.find(code, at + 1)) {
    const std::size_t end = at + code.size();
    // The cast is needed because isalnum is undefined for negative values, which bytes of UTF-8
    // text can have as plain char.
    const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    const bool after = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (before && after) return true;
  }
  return false;
}

// The leading integer of a rule parameter ("201A" sorts as 201); 0 without one.
int LeadingInteger(std::string_view text) {
  const std::string t = TrimUTF8(text);
  int value = 0;
  // The end pointer is ignored for the value, in contrast to IntegerOf, so whatever follows the
  // digits is dropped.
  const auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), value);
  return err == std::errc() ? value : 0;
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// One statement per code, in the order of the codes given: the statement table
// may hold a code more than once.
void KeepOnePerCode(THPSentences& list, const std::vector<std::string>& order) {
  // Walks the codes, not the list, so statements whose code is not in the order given are dropped
  // as well. The second lookup stops a code that the order itself names twice. The result is built
  // apart because the lookups still read the list.
  THPSentences result;
  for (const std::string& code : order) {
    const int i = IndexOfHPSentence(list, code, THPKey::Code);
    if (i >= 0 && IndexOfHPSentence(result, code, THPKey::Code) < 0) result.push_back(list[static_cast<std::size_t>(i)]);
  }
  list = std::move(result);
}

// An empty language stands for the data language. Language entries are compared by exact text, so
// the empty form has to be resolved before such a lookup.
std::string NormalLanguage(TAllData& registry, const std::string& language) {
  return language.empty() ? registry.State().GetLanguage() : language;
}

// Text that does not parse or is no object gives a rule with empty fields, not an error.
// LoadLabelRules appends it all the same, so the number of rules follows the number of rows.
TLLRule RuleFromJson(std::string_view text) {
  TLLRule rule;
  boost::system::error_code ec;
  const json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return rule;
  const json::object& o = v.as_object();
  auto field = [&](const char* name) {
    const json::value* f = o.if_contains(name);
    return f ? RecordValueText(*f) : std::string();
  };
  rule.typ = field("typ");
  rule.p1 = field("p1");
  rule.p2 = field("p2");
  rule.p3 = field("p3");
  rule.p4 = field("p4");
  rule.t = field("t");
  return rule;
}

}  // namespace

// ---------------------------------------------------------------- rules and texts

void LoadLabelRules(TAllData& registry, TLLRules& rules, const std::string& key, const std::string& language,
                    TRulesLoad load, int sort) {
  // Cleared before the table is fetched, so a failed lookup leaves an empty list and not the rules
  // of an earlier key.
  if (load == TRulesLoad::Replace) rules.clear();
  TBasicData* table = registry.GetObject(ldLabel);
  if (!table) return;
  auto rows = table->SelectLang({"typ"}, {key}, {"data"}, 0, "", NormalLanguage(registry, language));
  // Rows count from 1 and columns from 0.
  for (int r = 1; rows && r <= rows->RowCount(); ++r) rules.push_back(RuleFromJson(rows->GetU(r, 0)));
  // A value outside 1 to 3, such as the -1 used by several callers, keeps the order of the table.
  // With Append, a sort covers the rules already in the list too.
  if (sort >= 1 && sort <= 3) SortLabelRules(rules, sort);
}

// Touches a statement only if it names EUH208 and still has a "<" in its text. With no names
// given, one whose v is unset keeps its marker, while one with v set is still passed to
// PrintedNamingText.
void FillNamingStatements(THPSentences& statements, std::string_view product, std::string_view names) {
  for (THPSentence& s : statements) {
    if (!NamesStatementCode(s.t, "EUH208") || s.t.find('<') == std::string::npos || (names.empty() && !s.v)) continue;
    s.t = PrintedNamingText(product, s.t, names);
  }
}

// The key is typ and p3 joined, the same form that LoadProduct stores as the code of the entries
// in D: typ "ETK" with p3 "5" answers to "ETK5". The first match wins, and without one the caller
// gets a rule with empty fields.
TLLRule FindLabelRule(const TLLRules& rules, const std::string& key) {
  for (const TLLRule& rule : rules)
    if (rule.typ + rule.p3 == key) return rule;
  return {};
}

// Compares numbers, so "9" comes before "10". Rules with equal numbers keep their order because
// the sort is stable, and a parameter without a leading number counts as 0.
void SortLabelRules(TLLRules& rules, int field) {
  auto keyOf = [field](const TLLRule& r) {
    return LeadingInteger(field == 1 ? r.p1 : field == 2 ? r.p2 : r.p3);
  };
  std::stable_sort(rules.begin(), rules.end(),
                   [&](const TLLRule& a, const TLLRule& b) { return keyOf(a) < keyOf(b); });
}

// Compares exactly, so an empty language must be replaced by the data language before the call.
int IndexOfLabelLanguage(const TLDLabelData& texts, const std::string& language) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i].Lang == language) return static_cast<int>(i);
  return -1;
}

// A missing key and a value that is no string both give an empty text.
std::string LabelText(const TLDLabel& texts, const std::string& key) {
  const json::value* v = texts.Data.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// True means that a language was added. False is no sign of failure by itself, as it is also the
// answer for a language already in the list; LoadLanguageTexts therefore looks up the index again.
bool LoadLabelLanguage(TAllData& registry, TLDLabelData& texts, const std::string& language) {
  const std::string code = NormalLanguage(registry, language);
  if (IndexOfLabelLanguage(texts, code) >= 0) return false;
  TBasicData* table = registry.GetObject(ldLabel);
  if (!table) return false;
  auto rows = table->SelectLang({}, {}, {"typ", "t"}, 0, "", code);
  TLDLabel entry;
  // The entry is filled apart and appended at the end, so the list never holds a half-loaded
  // language. If two rows share a typ, the later one overwrites the earlier.
  entry.Lang = code;
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    entry.Data[rows->GetU(r, 0)] = std::string(rows->GetU(r, 1));
  // A language without rows has no label texts: nothing is added.
  if (entry.Data.empty()) return false;
  if (TBasicData* tis = registry.GetObject(ldTIS)) {
    // The row is chosen by the label's language in "lng", but its text is read in the data
    // language. Without such a row TIS stays empty and the language is added anyway.
    auto row = tis->SelectLang({"lng"}, {code}, {"t"}, 0, "", registry.State().GetLanguage());
    if (row && row->RowCount() > 0) entry.TIS = std::string(row->GetU(1, 0));
  }
  texts.push_back(std::move(entry));
  return true;
}

// The index serves as both the enum value and the end of the rule key: 2 gives "ETKR2". Both are
// set before the rule is looked up, so without a rule the size has its new type but keeps its
// earlier measures and fonts.
void ApplyLabelSize(TAllData& registry, TLabelSize& size, int index) {
  size.Typ = "ETKR" + std::to_string(index);
  size.etkSize = static_cast<TEtkSize>(index);
  TLLRules rules;
  LoadLabelRules(registry, rules, size.Typ, {}, TRulesLoad::Replace, -1);
  if (rules.empty()) return;
  const TLLRule& rule = rules.front();
  // -1 marks a measure that is absent or no whole number.
  size.imgsize = IntegerOf(rule.p1, -1);
  size.height = IntegerOf(rule.p2, -1);
  size.width = IntegerOf(rule.p3, -1);
  // Diagonal of a square with side imgsize: 100 gives 141.42, rounded to 141. Starting the product
  // with 2.0 keeps it in floating point, so large sides do not overflow int.
  size.isdiagonal = static_cast<int>(std::nearbyint(std::sqrt(2.0 * size.imgsize * size.imgsize)));
  const TTextArray fonts = JSONArrayToTexts(rule.p4);
  // Expects header font, its size, text font and its size, in this order. With fewer entries, or a
  // text that does not start with a bracket, both fonts stay as they were.
  if (TrimUTF8(rule.p4).rfind('[', 0) == 0 && fonts.size() >= 4) {
    size.Headerfont = {fonts[0], IntegerOf(fonts[1], 0)};
    size.TextFont = {fonts[2], IntegerOf(fonts[3], 0)};
  }
}

void LoadLabelCompany(TAllData& registry, TlabelCompany& company, std::int64_t id) {
  // Reset before any check, so an id of 0 or an unknown one gives an empty company and not the
  // address of the previous one.
  company = TlabelCompany{};
  if (id <= 0) return;
  TBasicData* table = registry.GetObject(ldDistributor);
  if (!table) return;
  auto row = table->SelectByID({"n", "street", "city", "psc", "stat", "ic", "dic", "tel", "email", "web", "dtyp"},
                               0, id);
  if (!row || row->RowCount() == 0) return;
  // The numbers below are positions in the column list of the query, from 0 for "n" to 10 for
  // "dtyp". A column inserted there shifts every number after it.
  auto f = [&](int c) { return std::string(row->GetU(1, c)); };
  company.ID = id;
  company.Name = f(0);
  company.Street = f(1);
  company.City = f(2);
  company.PSC = f(3);
  company.Stat = f(4);
  company.IC = f(5);
  company.DIC = f(6);
  company.Tel = f(7);
  company.email = f(8);
  company.web = f(9);
  company.typ = IntegerOf(f(10), 0);
}

// ---------------------------------------------------------------- batch numbers

std::string NextBatchNumber(const std::string& text) {
  // Returning the text unchanged is the sign for "nothing to count up" that ProposeNextBatchNumber
  // tests for.
  if (text.size() < 3) return text;
  const std::string tail = text.substr(text.size() - 3);
  // Only a plain run of digits counts: "-01" and "4-5" are no trailing number.
  if (!std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) return text;
  int number = 0;
  std::from_chars(tail.data(), tail.data() + tail.size(), number);
  // Padding and cutting keep three digits: 7 becomes "008" and 99 becomes "100". For 999 the
  // padded text is "001000", so the tail starts again at "000" and the part before it does not
  // change.
  const std::string next = "00" + std::to_string(number + 1);
  return text.substr(0, text.size() - 3) + next.substr(next.size() - 3);
}

std::string ProposeNextBatchNumber(const std::string& current, std::int64_t productId, const TBatchQuestion& ask,
                                   const TBatchStore& store) {
  if (current.size() <= 2) return current;
  const std::string proposed = NextBatchNumber(current);
  // An unchanged text means there is no trailing number, so the user is not asked. Without a
  // question callback nothing is changed either.
  if (proposed == current || !ask) return current;
  const TBatchAnswer answer = ask(current, proposed);
  if (!answer.accept) return current;
  // Storing is optional and separate from accepting: the label gets the new number even when the
  // product keeps its old one.
  if (answer.saveToProduct && store) store(productId, proposed);
  return proposed;
}

// Writes the single field "sarze" of the product and waits for the answer. Without the uRedit
// right it throws before a record is created; without a table or a valid record it returns and
// saves nothing.
void SaveProductBatch(TAllData& registry, TBasicData* table, std::int64_t productId, const std::string& batch,
                      const TWindowHandle& progressWindow) {
  if (!table) return;
  const tState& state = registry.State();
  // Checked here too, so that a reader gets the plain rights message and sends nothing.
  if (!state.HasRight(TUserRights{TUserRight::uRedit}, TReport::Silent)) throw ETolvaException(TError::Err_user_rights, {});
  auto record = TJSONData::CreateFromTemplate(nullptr, state.CustomerCode, table, productId, TRecordLanguages::One,
                                              progressWindow);
  if (!record || !record->Valid || record->RecordCount == 0) return;
  record->Silent = true;
  record->SetValue(0, "sarze", json::value(batch));
  // A waited save applies the answer itself; a failure is reported (logged) by the record.
  if (!record->Update(true)) record->RaiseUpdateError();
}

// ---------------------------------------------------------------- the variant

TLabelData::TLabelData(TAllData& registry, const TLabelSetup& setup, const std::string& language,
                       std::int64_t productId, TBasicData* table)
    : Setup(setup), Table(table), Language(language), registry_(&registry) {
  // Runs in the body because it reads Setup, Table, Language and the registry, which the
  // initialisers have set by then.
  LoadProduct(productId);
}

// Makes a variant from one already loaded, without reading the product again. The caller decides
// whether the copy is active.
TLabelData::TLabelData(const TLabelData& source, bool active)
    : ProductData(source.ProductData),
      LabelSize(source.LabelSize),
      Active(active),
      IsSubstance(source.IsSubstance),
      IntendedUseZero(source.IntendedUseZero),
      IsGas(source.IsGas),
      Setup(source.Setup),
      Table(source.Table),
      LabelTexts(source.LabelTexts),
      ID(source.ID),
      Transport(source.Transport),
      Language(source.Language),
      HazardRecords(source.HazardRecords),
      GHS(source.GHS),
      VolumeLabel(source.VolumeLabel),
      Volume(source.Volume),
      Note(source.Note),
      VolumeAmount(source.VolumeAmount),
      H(source.H),
      P(source.P),
      D(source.D),
      registry_(source.registry_) {
  // Only the IDs are taken from the source; the setters load the companies again and derive the
  // logo flags from the copied Setup.
  SetProducerID(source.Producer.ID);
  SetDistributorID(source.Distributor.ID);
  // Taken from the product data, so a name changed in the source variant does not carry over.
  ProdId = ProductField("prod_id");
  Name = ProductField("nazev_prod");
}

std::string TLabelData::DataLanguage() const { return registry_->State().GetLanguage(); }

// The pointer goes into the vector LabelTexts, so loading another language can invalidate it. Null
// means that the current language has no label texts.
const TLDLabel* TLabelData::Texts() const {
  const int i = IndexOfLabelLanguage(LabelTexts, Language);
  return i < 0 ? nullptr : &LabelTexts[static_cast<std::size_t>(i)];
}

// Finds a member whatever the case of its ASCII letters and returns it as text. An absent member
// gives an empty text, so callers cannot tell it from an empty one.
std::string TLabelData::ProductField(std::string_view name) const {
  for (const auto& member : ProductData) {
    const std::string_view key = member.key();
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return RecordValueText(member.value());
  }
  return {};
}

// LoadLabelCompany resets the whole company, so ID and Logo have to be set after it. The ID is
// kept even if no such company was found.
void TLabelData::SetProducerID(std::int64_t id) {
  LoadLabelCompany(*registry_, Producer, id);
  Producer.ID = id;
  Producer.Logo = Setup.pl == 1;
}

void TLabelData::SetDistributorID(std::int64_t id) {
  LoadLabelCompany(*registry_, Distributor, id);
  Distributor.ID = id;
  Distributor.Logo = Setup.dl == 1;
}

// Builds the variant for a product in three stages: raw data and companies, then the codes that
// survive the precedence rules, then the texts of the label's language. The lists are emptied
// first, so the method can be called again for another product.
void TLabelData::LoadProduct(std::int64_t id) {
  ID = id;
  // The company comes from the setup, not from the product. With the switch off, the one already
  // set stays.
  if (Setup.p == 1) SetProducerID(Setup.pd);
  if (Setup.d == 1) SetDistributorID(Setup.dd);
  ProductData = {};
  if (Table) {
    auto row = Table->SelectByID({"data"}, 0, id);
    if (row && row->RowCount() > 0) {
      boost::system::error_code ec;
      // Data that does not parse leaves ProductData empty. The hazard lists then stay empty, while
      // the label rules further down are still loaded.
      json::value v = json::parse(row->GetU(1, 0), ec);
      if (!ec && v.is_object()) ProductData = std::move(v.as_object());
    }
  }
  const std::string language = Language.empty() ? DataLanguage() : Language;
  std::vector<std::string> euh;
  H.clear();
  P.clear();
  D.clear();
  GHS.clear();
  HazardRecords.clear();
  Transport = TADRInfo{};
  if (!ProductData.empty()) {
    const std::string adr = ProductField("adr");
    // "0" counts as no transport data, like an empty field; Transport then keeps its defaults.
    if (!adr.empty() && adr != "0")
      LoadADRInfo(*registry_, Transport, adr, ProductField("jn"), TADRSource::Local, DataLanguage(), ProductField("h"),
                  UTF8ToFloatAny(ProductField("baleni")));
    // EUH codes are kept out of H because they are printed through the label rules in D. From
    // "H225" and "EUH066", the first goes to hCodes and the second to euh.
    std::vector<std::string> hCodes;
    for (std::string& code : JSONArrayToTexts(ProductField("h")))
      (code.find("EUH") != std::string::npos ? euh : hCodes).push_back(std::move(code));
    const std::vector<std::string> pCodes = JSONArrayToTexts(ProductField("p"));
    const std::string classes = ProductField("class");
    // Has to come before ProductLabelElements, which works on these records.
    if (!IsEmptyJSON(classes)) LoadHGHSInfo(*registry_, HazardRecords, classes, DataLanguage(), THazardTexts::Skip);
    // What the label prints once the precedence rules have run.
    const TLabelElements printed = ProductLabelElements(HazardRecords, hCodes, pCodes);
    LoadHPSentencesText(*registry_, P, ProductField("p"), language);
    // Leaves the product's codes that are also in the printed set, once each and in the product's
    // order.
    KeepOnePerCode(P, CodesKept(pCodes, printed.precautions));
    for (THPSentence& s : P) s.t = PrintedPrecautionText(s.n, s.t);
    // Loaded in the data language first. LoadLanguageTexts replaces a text only where it finds
    // one, so a statement without a translation keeps this one.
    LoadHPSentencesArr(*registry_, H, hCodes, DataLanguage());
    KeepOnePerCode(H, CodesKept(hCodes, printed.hazards));
    if (!IsEmptyJSON(classes)) GHS = CodesKept(HGHSPictograms(*registry_, HazardRecords), printed.pictograms);
  }
  ProdId = ProductField("prod_id");
  Name = ProductField("nazev_prod");
  Sarze = ProductField("sarze");
  UFI = ProductField("reg_no");
  // Brackets are removed first, so a value stored as [3] compares equal to "3". The flag decides
  // below whether the ETKA rules are loaded.
  IsGas = StripBrackets(ProductField("skupenstvi")) == "3";
  IsSubstance = StripBrackets(ProductField("substance")) == "1";
  IntendedUseZero = StripBrackets(ProductField("urceni")) == "0";
  std::string baleni = ProductField("baleni");
  // A size stored as a number prints with the decimal separator of the label's language.
  if (const json::value* size = ProductData.if_contains("baleni"); size && size->is_double())
    std::replace(baleni.begin(), baleni.end(), '.', DocumentDecimalSeparator(language));
  const std::string jn = UnitName(ProductField("jn"));
  // Goes through SetVolume so that the printed text and the amount in the base unit are set
  // together.
  if (!baleni.empty() || !jn.empty()) SetVolume(baleni + " " + jn);
  TLLRules rules;
  if (IsGas) {
    LoadLabelRules(*registry_, rules, "ETKA1", language, TRulesLoad::Replace, -1);
    LoadLabelRules(*registry_, rules, "ETKA2", language, TRulesLoad::Append, -1);
    // For a gas these entries are marked as named without looking at any code. Their code of typ
    // and p3 is what LoadLanguageTexts finds them by later.
    for (const TLLRule& r : rules) D.push_back({0, r.typ + r.p3, r.t, true, false});
  }
  // Replace drops the gas rules, so the check for unprinted EUH codes below looks only at the ETK
  // rules. Those are sorted by the number in p3.
  LoadLabelRules(*registry_, rules, "ETK", language, TRulesLoad::Replace, 3);
  for (const TLLRule& r : rules) {
    // Each ETK rule goes into D, named or not; the flag records whether its text names an EUH code
    // of this product. With EUH066 on the product, a rule text containing "EUH066" is flagged and
    // one about "EUH201" is not.
    const bool named = std::any_of(euh.begin(), euh.end(),
                                   [&](const std::string& code) { return NamesStatementCode(r.t, code); });
    D.push_back({0, r.typ + r.p3, r.t, named, false});
  }
  // A statement that no rule prints would vanish from the label unseen.
  for (const std::string& code : euh)
    if (std::none_of(rules.begin(), rules.end(), [&](const TLLRule& r) { return NamesStatementCode(r.t, code); }))
      TTolvaLog::Write(TLogLevel::Warning, "TLabelData",
                       "no label rule prints " + code + " of product " + std::to_string(id) + " (" + language + ")");
  Active = true;
  // Comes last because it rewrites the texts of H, P, D and Volume filled above. Its result is not
  // needed: without texts for the language, those loaded so far remain.
  LoadLanguageTexts(language);
}

// Switches the variant to another language: codes and flags stay, texts are replaced. It returns
// false before changing the language when there are no label texts for it. A later false means
// that the hazard or precautionary statements got no text in this language.
bool TLabelData::LoadLanguageTexts(const std::string& language) {
  const std::string code = language.empty() ? DataLanguage() : language;
  LoadLabelLanguage(*registry_, LabelTexts, code);
  const int index = IndexOfLabelLanguage(LabelTexts, code);
  if (index < 0) return false;
  // Set before the components are composed, since ComponentText takes the decimal separator from
  // it.
  Language = code;
  Volume = DocumentNumberText(Volume, code);
  // Refers into LabelTexts, so no language may be added to that list while the reference is in
  // use.
  const TLDLabel& texts = LabelTexts[static_cast<std::size_t>(index)];
  // Component names fall back to English when the language is not known to "eccs".
  const std::string itemsLanguage = IsKnownLanguage(*registry_, code, "eccs") ? code : std::string("EN");
  Components.clear();
  const std::string items = ProductField("items");
  if (!IsEmptyJSON(items)) LoadItemInfoRecords(*registry_, Components, items, 3, TDuplicates::Keep, itemsLanguage);
  std::string slozeni;
  for (const TItemInfoRecord& item : Components) {
    // Components left out here stay in Components, which still serves the sensitiser names and the
    // limits below.
    if (!ComponentOnLabel(item)) continue;
    if (!slozeni.empty()) slozeni += ",";
    slozeni += ComponentText(item);
  }
  Slozeni = slozeni;
  VolumeLabel = LabelText(texts, "OTYP");
  for (const auto& member : texts.Data) {
    if (std::string_view(member.key()).find("ETKA") == std::string_view::npos || !member.value().is_string()) continue;
    // Only entries already in D are changed and none is added, so a product that is no gas does
    // not gain gas statements.
    const int i = IndexOfHPSentence(D, member.key(), THPKey::Code);
    if (i >= 0) D[static_cast<std::size_t>(i)].t = std::string(member.value().as_string());
  }
  TLLRules rules;
  // Matched by code, not by position, and the flag from LoadProduct is kept. This has to run
  // before FillNamingStatements, because it puts back the rule text with its marker.
  LoadLabelRules(*registry_, rules, "ETK", code, TRulesLoad::Replace, 3);
  for (const TLLRule& r : rules) {
    const int i = IndexOfHPSentence(D, r.typ + r.p3, THPKey::Code);
    if (i >= 0) D[static_cast<std::size_t>(i)].t = r.t;
  }
  // Without names the marker stays: the label is refused when it is built, not while it is composed.
  if (const std::string names = SensitiserNames(Components); !names.empty()) FillNamingStatements(D, Name, names);
  // Stays true for a product with neither H nor P statements, since nothing is left untranslated.
  bool result = true;
  if (!H.empty()) {
    THGHSInfo records;
    std::vector<std::string> codes;
    for (const THPSentence& s : H) codes.push_back(s.n);
    LoadHGHSInfo(*registry_, records, TextsToJSON(codes), code, THazardTexts::Load);
    // The limits come from the components and have to be in the records before the loop below
    // builds texts from them.
    AddItemLimitsToHGHS(*registry_, records, Components);
    bool any = false;
    for (THPSentence& s : H) {
      const int r = IndexOfHCode(records, s.n);
      if (r < 0) continue;
      const std::string text = HGHSText(records[static_cast<std::size_t>(r)]);
      // An empty text does not replace the one already there. A single statement with a text is
      // enough for success.
      if (text.empty()) continue;
      s.t = text;
      any = true;
    }
    result = any;
  }
  // Skipped when no hazard statement found its text, so the precautionary texts then stay in their
  // earlier language.
  if (result && !P.empty()) {
    THPSentences fresh;
    // Loads the statements for the product's full list of codes, but only those still in P take a
    // text. Codes removed by the precedence rules therefore do not come back.
    LoadHPSentencesText(*registry_, fresh, ProductField("p"), code);
    bool any = false;
    for (THPSentence& s : P) {
      const int i = IndexOfHPSentence(fresh, s.n, THPKey::Code);
      if (i < 0) continue;
      s.t = PrintedPrecautionText(s.n, fresh[static_cast<std::size_t>(i)].t);
      any = true;
    }
    result = any;
  }
  return result;
}

// Splits a text such as "0,5 l" into number and unit. Volume keeps the text as typed, and
// VolumeAmount holds the amount converted to the base unit.
void TLabelData::SetVolume(const std::string& text) {
  const std::string previous = Volume;
  const std::string unit = TrimUTF8(NonNumericPart(text));
  std::string number = text;
  // An empty unit must not reach the loop: find would match it at 0 each time and erase nothing,
  // so the loop would not end.
  if (!unit.empty())
    for (std::size_t at = number.find(unit); at != std::string::npos; at = number.find(unit))
      number.erase(at, unit.size());
  double amount = 0;
  // Without a finite number, both the text and the amount remain as they were.
  if (!TryUTF8ToFloatAny(TrimUTF8(number), amount) || !std::isfinite(amount)) {
    Volume = previous;
    return;
  }
  Volume = text;
  // Halves go to the even neighbour (the default rounding mode).
  VolumeAmount = static_cast<int>(std::nearbyint(ToBaseUnit(unit, amount)));
}

std::string TLabelData::ComponentText(const TItemInfoRecord& item) const {
  const std::string name = StrToUTF8(ItemName(item));
  const std::string id = ItemIdentifierText(item);
  // In the label's language, not the session's: one session prints labels in several.
  std::string concentration = std::isfinite(item.Upper) ? FixedToUTF8(item.Upper, 2) : std::string();
  // An upper limit of 12.5 prints as "12,50%" where the separator is a comma. Without a finite
  // limit only the percent sign is left.
  std::replace(concentration.begin(), concentration.end(), '.', DocumentDecimalSeparator(Language));
  concentration += "%";
  // Formats 0 and 1 include the concentration, the others do not; 1 and the default put the
  // identifier in parentheses.
  switch (Setup.slformat) {
    case 0: return name + ", " + id + ", " + concentration;
    case 1: return name + ", (" + id + "), " + concentration;
    case 2: return name + ", " + id;
    default: return name + ", (" + id + ")";
  }
}

// With Setup.clp at 0 every component is listed. Otherwise a substance lists none, and a mixture
// lists those with at least one class named in the ETKSLCLP rule.
bool TLabelData::ComponentOnLabel(const TItemInfoRecord& item) const {
  if (Setup.clp == 0) return true;
  if (IsSubstance) return false;
  std::vector<std::string> classes;
  // ClassKind 0 reads the classes of the dossier only; if they are empty, the annex is not tried.
  if (item.ClassKind == 0) classes = item.ServiceDossier.Classes;
  else if (!item.Annex.classno.empty()) classes = item.Annex.classno;
  if (classes.empty()) return false;
  TLLRules rules;
  LoadLabelRules(*registry_, rules, "ETKSLCLP", {}, TRulesLoad::Replace, -1);
  // Without the rule no component qualifies: the label lists none rather than all.
  if (rules.empty()) return false;
  // Only the first rule counts, and its p1 is a JSON array of class names.
  const TTextArray listed = JSONArrayToTexts(rules.front().p1);
  return std::any_of(classes.begin(), classes.end(), [&](const std::string& c) { return Contains(listed, c); });
}

}  // namespace reporting

namespace reporting {

// ---------------------------------------------------------------- saved templates

namespace {

json::object FontJson(const TLabelFont& font) { return {{"name", font.name}, {"Size", font.Size}}; }

// The font passed in supplies the defaults: a member that is absent or of the wrong kind keeps its
// value.
TLabelFont FontFrom(const json::value& v, TLabelFont font) {
  if (!v.is_object()) return font;
  const json::object& o = v.as_object();
  if (const json::value* n = o.if_contains("name"); n && n->is_string()) font.name = std::string(n->as_string());
  if (const json::value* z = o.if_contains("Size"); z && z->is_number()) font.Size = z->to_number<int>();
  return font;
}

// SentencesFrom reads the same member names, so a rename has to be made in both or saved templates
// lose the field.
json::array SentencesJson(const THPSentences& list) {
  json::array a;
  for (const THPSentence& s : list) a.push_back(json::object{{"id", s.id}, {"n", s.n}, {"t", s.t}, {"v", s.v}, {"e", s.e}});
  return a;
}

// Entries that are no objects are skipped, and members that are absent or of another kind keep the
// defaults of THPSentence.
THPSentences SentencesFrom(const json::array& a) {
  THPSentences list;
  for (const json::value& item : a) {
    if (!item.is_object()) continue;
    const json::object& o = item.as_object();
    THPSentence s;
    if (const json::value* v = o.if_contains("id"); v && v->is_number()) s.id = v->to_number<std::int64_t>();
    if (const json::value* v = o.if_contains("n"); v && v->is_string()) s.n = std::string(v->as_string());
    if (const json::value* v = o.if_contains("t"); v && v->is_string()) s.t = std::string(v->as_string());
    if (const json::value* v = o.if_contains("v"); v && v->is_bool()) s.v = v->as_bool();
    if (const json::value* v = o.if_contains("e"); v && v->is_bool()) s.e = v->as_bool();
    list.push_back(std::move(s));
  }
  return list;
}

// Only a JSON number is taken; a number stored as text, such as "5", gives the fallback.
std::int64_t IntegerMember(const json::object& o, std::string_view name, std::int64_t fallback) {
  const json::value* v = o.if_contains(name);
  if (!v) return fallback;
  if (v->is_number()) return v->to_number<std::int64_t>();
  return fallback;
}

// The saved form of a variant. Companies are stored by ID alone and loaded again on reading. H is
// not stored; it stays with the product loaded in the variant.
json::object VariantObject(const TLabelData& v) {
  const TLabelSize& z = v.LabelSize;
  json::object size{{"Headerfont", FontJson(z.Headerfont)}, {"TextFont", FontJson(z.TextFont)}, {"Typ", z.Typ},
                    {"etkSize", static_cast<int>(z.etkSize)}, {"width", z.width}, {"height", z.height},
                    {"imgsize", z.imgsize}, {"isdiagonal", z.isdiagonal}};
  json::array ghs;
  for (const std::string& code : v.GHS) ghs.emplace_back(code);
  return {{"LabelSize", std::move(size)}, {"ID", v.ID},           {"DistributorID", v.Distributor.ID},
          {"ProducerID", v.Producer.ID},  {"Name", v.Name},       {"Language", v.Language},
          {"GHS", std::move(ghs)},        {"P", SentencesJson(v.P)}, {"D", SentencesJson(v.D)},
          {"Volume", v.Volume},           {"Slozeni", v.Slozeni}, {"Note", v.Note},
          {"Sarze", v.Sarze},             {"UFI", v.UFI},         {"VolumeLabel", v.VolumeLabel}};
}

}  // namespace

std::string LabelVariantToJson(const TLabelData& variant) { return json::serialize(VariantObject(variant)); }

// Lays the saved members over a variant that already has its product: what is absent keeps its
// current value. Text that is no JSON object only makes the variant inactive.
bool LabelVariantFromJson(TLabelData& v, std::string_view text) {
  boost::system::error_code ec;
  const json::value doc = json::parse(text, ec);
  v.Active = !ec && doc.is_object();
  if (!v.Active) return false;
  const json::object& o = doc.as_object();
  if (const json::value* z = o.if_contains("LabelSize"); z && z->is_object()) {
    const json::object& size = z->as_object();
    TLabelSize& s = v.LabelSize;
    if (const json::value* f = size.if_contains("Headerfont")) s.Headerfont = FontFrom(*f, s.Headerfont);
    if (const json::value* f = size.if_contains("TextFont")) s.TextFont = FontFrom(*f, s.TextFont);
    if (const json::value* t = size.if_contains("Typ"); t && t->is_string()) s.Typ = std::string(t->as_string());
    s.etkSize = static_cast<TEtkSize>(IntegerMember(size, "etkSize", s.etkSize));
    s.width = static_cast<int>(IntegerMember(size, "width", s.width));
    s.height = static_cast<int>(IntegerMember(size, "height", s.height));
    s.imgsize = static_cast<int>(IntegerMember(size, "imgsize", s.imgsize));
    s.isdiagonal = static_cast<int>(IntegerMember(size, "isdiagonal", s.isdiagonal));
  }
  // Changes the ID alone; the product data is not loaded again.
  v.ID = IntegerMember(o, "ID", v.ID);
  // An absent member keeps the company, while one that is no number gives 0 and so empties it.
  if (o.contains("DistributorID")) v.SetDistributorID(IntegerMember(o, "DistributorID", 0));
  if (o.contains("ProducerID")) v.SetProducerID(IntegerMember(o, "ProducerID", 0));
  auto textOf = [&](const char* name, std::string& field) {
    if (const json::value* t = o.if_contains(name); t && t->is_string()) field = std::string(t->as_string());
  };
  textOf("Name", v.Name);
  // Sets the code only and loads no texts, which is why ApplyLabelTemplate switches the language
  // beforehand.
  textOf("Language", v.Language);
  if (const json::value* g = o.if_contains("GHS"); g && g->is_array()) {
    // Cleared only once an array was found, so the saved pictograms replace the current ones and
    // an empty array removes them all.
    v.GHS.clear();
    for (const json::value& code : g->as_array())
      if (code.is_string()) v.GHS.emplace_back(code.as_string());
  }
  if (const json::value* p = o.if_contains("P"); p && p->is_array()) v.P = SentencesFrom(p->as_array());
  if (const json::value* d = o.if_contains("D"); d && d->is_array()) v.D = SentencesFrom(d->as_array());
  textOf("Volume", v.Volume);
  textOf("Slozeni", v.Slozeni);
  textOf("Note", v.Note);
  textOf("Sarze", v.Sarze);
  textOf("UFI", v.UFI);
  textOf("VolumeLabel", v.VolumeLabel);
  return true;
}

// Inactive variants leave no gap: if the first and third are active, they become elements 0 and 1
// of "d". Table and product number are those of the last active variant.
std::string BuildLabelTemplateJson(const std::vector<TLabelData*>& variants) {
  json::array d;
  std::string table, prodId;
  for (const TLabelData* v : variants) {
    if (!v || !v->Active) continue;
    d.push_back(VariantObject(*v));
    table = v->Table ? v->Table->ServiceName() : std::string();
    prodId = v->ProdId;
  }
  return json::serialize(json::object{{"n", ""}, {"t", table}, {"prod_id", prodId}, {"d", std::move(d)}});
}

// Element i belongs to variant i, for the first three at most. A variant without a usable element
// is switched off, and text that does not parse switches off all of these.
void ApplyLabelTemplate(const std::vector<TLabelData*>& variants, std::string_view text) {
  boost::system::error_code ec;
  const json::value doc = json::parse(text, ec);
  // Points into doc, which therefore has to live until the loop is done.
  const json::array* elements = nullptr;
  if (!ec && doc.is_object())
    if (const json::value* d = doc.as_object().if_contains("d"); d && d->is_array()) elements = &d->as_array();
  for (std::size_t i = 0; i < variants.size() && i < 3; ++i) {
    TLabelData* v = variants[i];
    if (!v) continue;
    if (!elements || i >= elements->size() || !(*elements)[i].is_object()) {
      v->Active = false;
      continue;
    }
    const json::object& element = (*elements)[i].as_object();
    const json::value* language = element.if_contains("Language");
    // The language is switched first and the saved values are laid over it afterwards. The other
    // way round, the standard texts would overwrite those edited in the template.
    if (language && language->is_string() && language->as_string() != v->DataLanguage()) {
      v->Active = true;
      v->LoadLanguageTexts(std::string(language->as_string()));
    }
    LabelVariantFromJson(*v, json::serialize(element));
  }
}

// Uses the registry of the first variant, so that one must not be null. An empty result for an
// unknown id means that the variants were not touched.
std::string LoadLabelTemplate(const std::vector<TLabelData*>& variants, std::int64_t id) {
  if (variants.empty() || !variants.front()) return {};
  TBasicData* table = variants.front()->Registry().GetObject(ldLabelSave);
  if (!table) return {};
  auto row = table->SelectByID({"data"}, 0, id);
  if (!row || row->RowCount() == 0) return {};
  std::string text(row->GetU(1, 0));
  ApplyLabelTemplate(variants, text);
  return text;
}

}  // namespace reporting
