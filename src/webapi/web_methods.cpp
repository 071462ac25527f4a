// The data methods of the web API: init, refresh, files, msds, addon, scard
// and adr. JSON answers keep the members of their fixed template in order.
#include <sys/stat.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <charconv>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "foundation/document_format.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/units_texts.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/unique_id.h"
#include "foundation/variant.h"
#include "platform/descriptor_limit.h"
#include "records/cell_texts.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "records/statement_markers.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "webapi/rest_server.h"
#include "webapi/web_paths.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// IDs below this are the data service's shared rows.
constexpr std::int64_t kOwnIdStart = 2000000;
// SheetAnswer fetches sheets with an ID below kOwnIdStart under this account and the others under
// options_.customerCode.
constexpr const char* kSharedAccount = "tolva";

// The HTTP status is 200 whatever the document says. The outcome travels in its "status" member,
// so the 400 of a failed init or refresh still arrives as a normal JSON answer.
void SendJSON(const json::object& document, TWebResponse& response) {
  response.status = 200;
  response.body = json::serialize(document);
  response.SetHeader("Content-Type", "application/json; charset=UTF-8");
}

// A record member as text: strings as they are, numbers locale-free and never
// in exponent form (the serialiser writes 0.5 as "5E-1"), other values as JSON,
// none empty.
std::string MemberText(const json::object& record, std::string_view name) {
  // An absent member and a JSON null both give an empty text, so callers test for emptiness
  // instead of looking at the record again.
  const json::value* v = record.if_contains(name);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return std::string(v->as_string());
  if (v->is_double()) return FloatToUTF8(v->as_double());
  // A stored list comes back as its JSON text, [1,2] as "[1,2]", which is the form ListItems can
  // take apart again.
  return json::serialize(*v);
}

// A member as the page shows it: a number with the language's decimal separator.
std::string MemberDisplayText(const json::object& record, std::string_view name, std::string_view language) {
  std::string text = MemberText(record, name);
  // Only a member stored as a JSON floating-point number is changed. A text such as "1.5" keeps
  // its point, because it may be a name or a code and not an amount.
  if (const json::value* v = record.if_contains(name); v && v->is_double())
    std::replace(text.begin(), text.end(), '.', DocumentDecimalSeparator(language));
  return text;
}

// With an error code given, the parser reports malformed text through it instead of throwing.
// Empty text counts as malformed too and gives the fallback.
json::value ParseOr(std::string_view text, json::value fallback) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  return ec ? fallback : v;
}

// A JSON array of texts or numbers, or one value; the items as texts.
std::vector<std::string> ListItems(std::string_view text) {
  // The null fallback sends text that is not JSON to the last branch. So [12,"x"] gives "12" and
  // "x", 12 gives "12", a bare word gives itself as the one item, and empty text gives no items.
  const json::value v = ParseOr(text, nullptr);
  std::vector<std::string> out;
  if (v.is_array()) {
    for (const json::value& item : v.as_array())
      out.push_back(item.is_string() ? std::string(item.as_string()) : json::serialize(item));
  } else if (!v.is_null()) {
    out.push_back(v.is_string() ? std::string(v.as_string()) : json::serialize(v));
  } else if (!text.empty()) {
    out.emplace_back(text);
  }
  return out;
}

// The product's class names joined. Classes that differ only by route share a
// short name ("Acute Tox. 3" oral, dermal, inhaled): those get their H statement.
std::string ClassNamesApart(TAllData& registry, LoadData table, const std::string& lang, std::int64_t rowId,
                            const std::vector<std::pair<std::int64_t, std::string>>& named) {
  // Filled at the first name that occurs twice, then used for the rest. A product whose class
  // names all differ costs no extra load.
  THGHSInfo info;
  bool loaded = false;
  std::string joined;
  for (const auto& [id, name] : named) {
    if (!joined.empty()) joined += ", ";
    joined += name;
    // Captured by name: clang 14 cannot capture a structured binding.
    const auto same =
        std::count_if(named.begin(), named.end(), [&name = name](const auto& other) { return other.second == name; });
    // The count includes the entry itself, so 1 means the name is unique and stays bare. With
    // "Acute Tox. 3" twice, holding H301 and H311, and "Eye Irrit. 2" once, the result is "Acute
    // Tox. 3 (H301), Acute Tox. 3 (H311), Eye Irrit. 2".
    if (same < 2) continue;
    if (!loaded) LoadHGHSInfoOfRow(registry, info, table, lang, rowId);
    loaded = true;
    // A class that is not found, or that has no H statement, keeps its plain name even when the
    // name is repeated.
    const int at = IndexOfClassID(info, static_cast<std::int32_t>(id));
    if (at >= 0 && !info[static_cast<std::size_t>(at)].h.empty()) joined += " (" + info[static_cast<std::size_t>(at)].h + ")";
  }
  return joined;
}

// FilesKey starts with this value, so a change of language makes the answers kept for the old one
// stop matching.
std::string Language(TAllData* registry, const TWebServerOptions& options) {
  return registry ? registry->State().GetLanguage() : options.language;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string TTolvaRestServer::GetWebColumnsJSON() const {
  // The two columns added here stand first in every answer; the configured ones follow in the
  // order of the setting. BuildProductJSON fills both without being asked, which is why
  // WebColumnKeys does not list them.
  json::array columns;
  TAllData* reg = host_.registry;
  // Captions of the register-file item table, as its list windows show them.
  const TColumnsInfo itemColumns = reg ? LoadColumnsInfo(*reg, "table", Language(reg, options_)) : TColumnsInfo{};
  columns.push_back(json::object{{"key", "nazev_prod"}, {"title", GetColumnCaption(itemColumns, "nazev_prod")},
                                 {"width", 220}, {"sort", true}, {"multirow", false}, {"typ", "c"}});
  columns.push_back(json::object{{"key", "msds"}, {"title", GetColumnCaption(itemColumns, "bl")},
                                 {"width", 110}, {"sort", false}, {"multirow", false}, {"typ", "c"}});
  // Without a register or a column table the page still gets the two fixed columns.
  TBasicData* web = reg ? reg->GetObject(ldWebColumns) : nullptr;
  if (!web) return json::serialize(columns);
  for (const std::string& item : ListItems(GetServerSetting(ldWebColumns))) {
    const std::int64_t id = UTF8ToIDDef(item);
    // Entries that are no positive ID, and IDs whose column row is gone, are passed over.
    // WebColumnKeys must skip by the same rules, or headings and product members would no longer
    // match.
    if (id <= 0) continue;
    const auto row = web->SelectByID({"n", "t", "w", "s", "m", "typ"}, 0, id);
    if (!row || row->RowCount() < 1) continue;
    // Values are read by position in the field list of the query above, so the two lists have to
    // change together. A width that is no number becomes 0, and a flag is true only for the exact
    // text "1".
    columns.push_back(json::object{{"key", row->GetU(1, 0)},
                                   {"title", row->GetU(1, 1)},
                                   {"width", UTF8ToInt64Def(row->GetU(1, 2), 0)},
                                   {"sort", row->GetU(1, 3) == "1"},
                                   {"multirow", row->GetU(1, 4) == "1"},
                                   {"typ", row->GetU(1, 5)}});
  }
  return json::serialize(columns);
}

// Gives an object from phrase code to text for kind "h" or "p", and "{}" without a register. If a
// code occurs in several rows, the last one wins, because assigning to an existing member replaces
// its value.
std::string TTolvaRestServer::GetPhrasesJSON(const std::string& kind) const {
  json::object phrases;
  TBasicData* t = host_.registry ? host_.registry->GetObject(ldGHSHP) : nullptr;
  if (!t) return json::serialize(phrases);
  // The kinds are stored in either case.
  const auto rows = t->Select({"typ"}, {kind}, {"veta", "t"}, SelectOption::NoCase, {});
  // As on the documents: the regulation's fill-in markers never reach the reader.
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    // EUH208 names the product's sensitisers, which a list shared by every product cannot know: left out rather
    // than shown as "Contains . May produce an allergic reaction."
    if (kind == "h" && rows->GetU(r, 0) == "EUH208") continue;
    phrases[rows->GetU(r, 0)] =
        kind == "h" ? ResolveHazardMarkers(rows->GetU(r, 1), {}) : ResolveChoiceBrackets(rows->GetU(r, 1));
  }
  return json::serialize(phrases);
}

// Names of the configured columns in the order of the setting. Files reads them once and passes
// them to BuildProductJSON for every row, so the column table is not queried per product.
std::vector<std::string> TTolvaRestServer::WebColumnKeys() const {
  std::vector<std::string> keys;
  TBasicData* web = host_.registry ? host_.registry->GetObject(ldWebColumns) : nullptr;
  if (!web) return keys;
  for (const std::string& item : ListItems(GetServerSetting(ldWebColumns))) {
    const std::int64_t id = UTF8ToIDDef(item);
    if (id <= 0) continue;
    const auto row = web->SelectByID({"n"}, 0, id);
    if (row && row->RowCount() >= 1) keys.emplace_back(row->GetU(1, 0));
  }
  return keys;
}

// Builds one entry of "rows": first the base members every product has, then one member per
// configured key. A key named like a base member replaces its value, since the keys are handled
// last. The caller must have a register, which is used here without a test.
json::object TTolvaRestServer::BuildProductJSON(TBasicData& table, std::int64_t rowId, std::string_view recordText,
                                                const std::vector<std::string>& keys, bool englishClasses,
                                                const std::map<std::int64_t, std::string>& places) const {
  TAllData& reg = *host_.registry;
  const std::string lang = Language(host_.registry, options_);
  // A record that is unreadable or not an object is treated as empty. The product still appears
  // with its ID, and its other members hold nulls, empty lists or defaults.
  json::value parsed = ParseOr(recordText, json::object());
  json::object record = parsed.is_object() ? std::move(parsed.as_object()) : json::object();
  // Sets the order of the base members. The assignments below replace values in place, so the
  // zeros are placeholders and the order stays as written here.
  json::object row{{"id", 0}, {"nazev_prod", 0}, {"msds", 0}, {"addon", json::array()}, {"aou", json::array()}};
  row["nazev_prod"] = record.contains("nazev_prod") ? record["nazev_prod"] : json::value(nullptr);
  row["msds"] = record.contains("bl") ? record["bl"] : json::value(nullptr);

  // Workplaces by name from the file's own workplace list.
  const std::string aouText = MemberText(record, "aou");
  // The IDs come from the first column of the list. The same text is read again further down for
  // "avg_storage", which takes another column of it.
  TTextArray aouIds;
  ParseListColumn(aouText, 0, aouIds);
  if (!aouIds.empty()) {
    // An ID missing from the workplace list is dropped without a gap, so the array can be shorter
    // than the record's list, or empty.
    json::array names;
    for (const std::string& id : aouIds)
      if (const auto place = places.find(UTF8ToIDDef(id)); place != places.end()) names.emplace_back(place->second);
    row["aou"] = std::move(names);
  }

  const std::string addonText = MemberText(record, "addonpublic");
  TBasicData* addons = reg.GetObject(ldAddon);
  // An unset callback means allowed. AddonAnswer applies the same rule, so a page is not offered
  // attachments that the download would then refuse.
  const bool addonsAllowed = !host_.addonsAllowed || host_.addonsAllowed();
  if (!addonText.empty() && addons && addonsAllowed) {
    TBasicData* categories = reg.GetObject(ldAddonCategory);
    json::array list;
    for (const std::string& item : ListItems(addonText)) {
      const std::int64_t id = UTF8ToIDDef(item);
      const auto a = id > 0 ? addons->SelectByID({"description", "atyp"}, 0, id) : nullptr;
      if (!a || a->RowCount() < 1) continue;
      std::string category(a->GetU(1, 1));
      // A category held as a one-item list loses its brackets to become an ID text: "[5]" gives
      // "5". The length test keeps a lone "[" from counting as both ends.
      if (category.size() >= 2 && category.front() == '[' && category.back() == ']')
        category = category.substr(1, category.size() - 2);
      // Stays empty when the attachment has no category or the category has no row. The attachment
      // is listed all the same.
      std::string atyp;
      if (const auto c = categories ? categories->SelectByID({"atyp"}, 0, UTF8ToIDDef(category)) : nullptr;
          c && c->RowCount() >= 1)
        atyp = c->GetU(1, 0);
      list.push_back(json::object{{"id", id}, {"name", a->GetU(1, 0)}, {"atyp", atyp}});
    }
    row["addon"] = std::move(list);
  }

  // Names the web columns may ask for.
  record["url"] = record.contains("bl") ? record["bl"] : json::value(nullptr);
  // These aliases go into the record and not into the row, so they reach the page only if a
  // configured column asks for them. They then pass through the general branch at the end of the
  // loop like any other member.
  record["sword"] = record.contains("class") ? record["class"] : json::value(nullptr);
  record["cllabel"] = record.contains("h") ? record["h"] : json::value(nullptr);
  row["id"] = rowId;

  for (const std::string& key : keys) {
    if (key == "ghs") {
      THGHSInfo info;
      // Pictograms are worked out from the product's hazard data and not read from a member of the
      // record, hence a load for each product when this column is configured.
      LoadHGHSInfoOfRow(reg, info, table.GetLoadData(), lang, rowId);
      json::array codes;
      for (const std::string& code : HGHSPictograms(reg, info)) codes.emplace_back(code);
      row[key] = std::move(codes);
    } else if (key == "h" || key == "p") {
      // Handed on as stored JSON, not as text, so that a list stays a list.
      row[key] = record.contains(key) ? record[key] : json::value(nullptr);
    } else if (key == "adr") {
      // Just a yes or no: true when the record names a positive ID. The form itself is built by
      // Document on request.
      row[key] = UTF8ToIDDef(MemberText(record, "adr")) > 0;
    } else if (key == "scard") {
      // Does not depend on the record, because Document builds the card when it is asked for.
      row[key] = true;
    } else if (key == "avg_storage") {
      std::string joined;
      // Takes the fourth element of each workplace entry: [[3,"a","b","10"],[4,"a","b","25"]]
      // gives "10, 25".
      for (const TTextArray& entry : JSON2DToTexts(aouText)) {
        if (!joined.empty()) joined += ", ";
        if (entry.size() > 3) joined += entry[3];
      }
      row[key] = joined;
    } else if (key == "package") {
      std::string text = MemberDisplayText(record, "baleni", lang);
      // The unit is added only to an amount that exists, so a product without one shows an empty
      // cell and not a lone unit.
      if (!text.empty()) text += " " + UnitName(MemberText(record, "jn"));
      row[key] = text;
    } else if (key == "class") {
      // The language of class names is this server's own choice, not the program's.
      const auto classes = LookupTableFor(reg, MemberText(record, "class"), {}, lang, TLookupKey::With, ldClass);
      // A lookup that failed or lacks the wanted column gives -1. The loop below then does not run
      // and the cell stays empty.
      const int column = classes ? classes->FieldIndex(englishClasses ? "cl" : "t") : -1;
      const int idColumn = classes ? classes->FieldIndex("id") : -1;
      // IDs are kept beside the names because ClassNamesApart needs them to find the H statement
      // of a repeated name. They come from the "id" column where the result has one, otherwise
      // from the row's hidden ID.
      std::vector<std::pair<std::int64_t, std::string>> named;
      for (int r = 1; column >= 0 && r <= classes->RowCount(); ++r)
        named.emplace_back(idColumn >= 0 ? UTF8ToInt64Def(classes->GetU(r, idColumn), 0) : classes->IDColumnHiddenValue(r),
                           std::string(classes->GetU(r, column)));
      row[key] = ClassNamesApart(reg, table.GetLoadData(), lang, rowId, named);
    } else {
      // Every other key goes through the general cell resolver as text, including keys the record
      // does not have, which arrive as empty text.
      row[key] = ResolveCellText(reg, TVariant(MemberText(record, key)), lang, &table, table.GetLoadData(), key, -1,
                                 rowId);
    }
  }
  return row;
}

// The two publishing settings decide which files are read for the index. An index built under
// other settings must not match, even when the store itself is unchanged.
std::string TTolvaRestServer::ReferencesKey() const {
  return GetServerSetting(ldFiles) + '\n' + GetServerSetting(ldCompany);
}

// Gives the index only while both the store's change count and the settings still match, and never
// builds one. The shared pointer lets a caller go on using its index after another thread has put
// a newer one in place.
std::shared_ptr<const TTolvaRestServer::TReferences> TTolvaRestServer::CurrentReferences() const {
  const std::int64_t changes = Changes();
  if (changes < 0) return nullptr;
  const std::string key = ReferencesKey();
  std::lock_guard guard(referencesLock_);
  if (references_ && references_->changes == changes && references_->key == key) return references_;
  return nullptr;
}

// Tells whether a product of a published file names this sheet ("bl") or attachment
// ("addonpublic"). Both download methods rely on it to refuse IDs that no published product
// mentions. It may build the index, which reads every published file.
bool TTolvaRestServer::ProductsReference(const char* field, std::int64_t id) {
  if (!host_.registry || !host_.registry->State().Server) return false;
  const SqliteStore& store = *host_.registry->State().Server;
  // What the published files name is read once per change of the store (or
  // of the publishing settings), not for every request.
  std::shared_ptr<const TReferences> index = CurrentReferences();
  if (!index) {
    auto built = std::make_shared<TReferences>();
    built->key = ReferencesKey();
    // Opening a published file changes the store: the count is read after.
    const auto tables = PublishedTables();
    // If opening the files moves the count from 40 to 43, an index stamped 40 would be out of date
    // at once and be rebuilt for each request.
    built->changes = store.ChangeCount();
    for (const auto& [fileId, ld] : tables) {
      TBasicData* t = host_.registry->GetObject(ld);
      const auto rows = t ? t->Select({}, {}, {"bl", "addonpublic"}, 0, {}) : nullptr;
      for (int r = 1; rows && r <= rows->RowCount(); ++r) {
        // One product may name several sheets, so the value is taken as a list. The callers refuse
        // IDs of 0 or less beforehand, so such entries in the set have no effect.
        for (const std::string& item : ListItems(rows->GetU(r, 0))) built->sheets.insert(UTF8ToIDDef(item));
        for (const std::string& item : ListItems(rows->GetU(r, 1))) built->addons.insert(UTF8ToIDDef(item));
      }
    }
    // The lock covers the exchange alone, so the long read above holds up no other request. Two
    // threads may build at the same time; each answers from its own index and the later one stays.
    std::lock_guard guard(referencesLock_);
    references_ = built;
    index = std::move(built);
  }
  // Every field other than "bl" is answered from the attachments.
  const std::set<std::int64_t>& ids = std::string_view(field) == "bl" ? index->sheets : index->addons;
  return ids.count(id) > 0;
}

// ---------------------------------------------------------------- kept answers

std::int64_t TTolvaRestServer::Changes() const {
  // -1 stands for "no store". Callers take a negative count as a sign not to keep what they build.
  if (!host_.registry || !host_.registry->State().Server) return -1;
  return host_.registry->State().Server->ChangeCount();
}

// Joins everything outside the store's rows that shapes the answers: language, class name setting,
// columns and the two publishing settings. A new setting that affects these answers has to be
// added here, or old answers would still be handed out after it changes.
std::string TTolvaRestServer::FilesKey() const {
  std::string key = Language(host_.registry, options_);
  for (const std::string& part : {GetServerSetting(ldClass), GetServerSetting(ldWebColumns), GetServerSetting(ldFiles),
                                  GetServerSetting(ldCompany)}) {
    key += '\n';
    key += part;
  }
  return key;
}

std::string TTolvaRestServer::InitKey(std::int64_t now, std::shared_ptr<const TFileCopy>& translate, bool read) const {
  const std::string folder = webFolder_;
  const std::string fileKey = FileKey(folder, "translate.json");
  translate = fileMemory_.Current(fileKey);
  // With "read" false a copy missing from memory stays missing and the key ends in "-". It then
  // does not match an answer built with the file.
  if (!translate && read) {
    if (const auto path = ConfinedPath(folder, "translate.json")) translate = fileMemory_.Load(fileKey, *path, TFileTypes::Web);
  }
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return FilesKey() + '\n' + std::to_string(tm.tm_year + 1900) + '\n' + (translate ? translate->etag : "-");
}

// Joins the fixed pieces around the time and, for refresh, the flag. Requests with the same second
// and flag share one finished body, so a burst of polls makes the text once.
std::shared_ptr<const TSharedBody> TTolvaRestServer::TTimedAnswer::Body(std::int64_t time, bool flag) const {
  {
    std::lock_guard guard(lastLock);
    if (last && last->time == time && last->flag == flag) return last->body;
  }
  // The lock is not held while the text is made. Two threads may make the same text; both are
  // right and the later one is remembered.
  std::string text = beforeFlag;
  // An empty beforeFlag means the answer has no flag, as with init. Refresh gives
  // {"status":200,"forcerefresh": then false, then the middle piece, the time and the rest.
  if (!beforeFlag.empty()) text += flag ? "true" : "false";
  text += beforeTime;
  // A 64-bit number needs at most 20 characters with its sign, so the conversion cannot run out of
  // room and its error code is not looked at.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, time);
  text.append(digits, end);
  text += afterTime;
  auto stamped = std::make_shared<TStamped>();
  stamped->time = time;
  stamped->flag = flag;
  stamped->body = std::make_shared<const TSharedBody>(std::move(text));
  {
    std::lock_guard guard(lastLock);
    last = stamped;
  }
  // Returns this call's own body and not "last", which another thread may have replaced since the
  // lock was released.
  return stamped->body;
}

void TTolvaRestServer::SendTimed(const TTimedAnswer& answer, std::int64_t time, bool flag, TWebResponse& response) {
  response.status = 200;
  response.shared = answer.Body(time, flag);
  response.SetHeader("Content-Type", "application/json; charset=UTF-8");
}

// ---------------------------------------------------------------- init

void TTolvaRestServer::Init(const TWebRequest& request, const TWebParams&, std::string_view, TWebResponse& response) {
  InitAnswer(request, response, TAnswerPath::Full);
}

// False means that nothing was written to the response and the request has to go the full way;
// this happens only for KeptOnly. The full way answers every request, a failed build included, so
// Init can ignore the result.
bool TTolvaRestServer::InitAnswer(const TWebRequest&, TWebResponse& response, TAnswerPath source) {
  const std::int64_t now = Now();
  std::shared_ptr<const TFileCopy> translate;
  // The sockets' threads read no file: a changed translate.json goes the whole way.
  const std::string key = InitKey(now, translate, source == TAnswerPath::Full);
  std::shared_ptr<const TTimedAnswer> kept;
  if (source == TAnswerPath::KeptOnly) {
    kept = timedAnswers_.Find("init", key, Changes());
    if (!kept) return false;
    // Comes after the lookup, so a request that is passed on is not marked here.
    MarkActivity(0);
  } else if (Changes() >= 0) {
    kept = timedAnswers_.FindOrClaim("init", key, [this] { return Changes(); }, kFilesBuildWaitSeconds);
  }
  if (!kept) {
    // The claim lives to the end of this block, past Keep, and is also destroyed on the early
    // return or an exception. Moving it into a narrower scope would end it before the answer is
    // kept.
    std::optional<TKeptAnswers<TTimedAnswer>::TClaim> claim;
    if (Changes() >= 0) claim.emplace(timedAnswers_, "init");
    // Read before the build: a change meanwhile makes the next request build again.
    const std::int64_t changes = Changes();
    kept = BuildInit(now, translate.get(), response);
    // BuildInit returns nothing only after it has written its own error answer to the response.
    if (!kept) return true;  // the failure is answered
    if (changes >= 0) timedAnswers_.Keep("init", key, changes, kept);
  }
  // The flag has no effect here, since BuildInit leaves beforeFlag empty.
  SendTimed(*kept, now, false, response);
  return true;
}

std::shared_ptr<const TTolvaRestServer::TTimedAnswer> TTolvaRestServer::BuildInit(std::int64_t now,
                                                                                const TFileCopy* translateFile,
                                                                                TWebResponse& failed) {
  // Sets the member order of the answer and the values that remain when a part has no data, such
  // as an empty list for "files" without a register.
  json::object d{{"status", 200},       {"translate", json::array()}, {"columns", json::array()},
                 {"files", json::array()}, {"p", json::object()},      {"h", json::object()},
                 {"copyright", ""},      {"timestamp", 0}};
  TAllData* reg = host_.registry;
  json::object support{{"email", options_.supportEmail}, {"tel", options_.supportTel}};
  try {
    const TPublished filter = PublishedFilter();
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    d["copyright"] = "\xC2\xA9 " + std::to_string(tm.tm_year + 1900) + " Tolva";
    d["timestamp"] = now;

    std::vector<std::string> keys;
    // The file is expected to be an array of key names. A missing file, broken JSON or another
    // shape gives no keys, and "translate" then stays an empty array.
    if (const json::value v = ParseOr(translateFile ? translateFile->body->Text() : std::string(), nullptr);
        v.is_array())
      for (const json::value& k : v.as_array())
        if (k.is_string()) keys.emplace_back(k.as_string());
    if (!keys.empty() && reg) {
      json::object translate;
      if (const auto rows = reg->SelectTranslation(keys, 0, Language(reg, options_))) {
        const int n = rows->FieldIndex("n"), tt = rows->FieldIndex("t");
        for (int r = 1; n >= 0 && tt >= 0 && r <= rows->RowCount(); ++r) translate[rows->GetU(r, n)] = rows->GetU(r, tt);
      }
      // Becomes an object from key to text only when at least one translation was found.
      if (!translate.empty()) d["translate"] = std::move(translate);
    }
    d["support"] = support;
    d["columns"] = json::parse(GetWebColumnsJSON());

    json::array files;
    TBasicData* fileTable = reg ? reg->GetObject(ldFiles) : nullptr;
    TBasicData* companies = reg ? reg->GetObject(ldCompany) : nullptr;
    const auto rows = fileTable ? fileTable->Select({}, {}, {"no", "name", "filename"}, 0, {}) : nullptr;
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      const std::int64_t company = UTF8ToIDDef(rows->GetU(r, 0));
      // Unpublished files are left out of the list, judged by their company and file name.
      if (!IsPublished(filter, company, std::string(rows->GetU(r, 2)))) continue;
      std::string companyName;
      if (const auto c = companies && company > 0 ? companies->SelectByID({"n"}, 0, company) : nullptr;
          c && c->RowCount() >= 1)
        companyName = c->GetU(1, 0);
      // This ID is the one the page sends back as the first parameter of Files.
      files.push_back(json::object{{"id", rows->IDColumnHiddenValue(r)}, {"name", rows->GetU(r, 1)},
                                   {"company", companyName}});
    }
    d["files"] = std::move(files);
    d["h"] = json::parse(GetPhrasesJSON("h"));
    d["p"] = json::parse(GetPhrasesJSON("p"));
  } catch (const std::exception& e) {
    // One failing part gives up the whole answer. Nothing is kept, so the next request tries
    // again.
    TTolvaLog::Write(TLogLevel::Warning, "WebAPI", std::string("init: ") + e.what());
    d["status"] = 400;
    SendJSON(d, failed);
    return nullptr;
  }
  // The members in their template order; the time and what follows it are put in per request.
  json::object head;
  for (const auto& member : d)
    if (member.key() != "timestamp" && member.key() != "support") head.emplace(member.key(), member.value());
  auto answer = std::make_shared<TTimedAnswer>();
  answer->beforeTime = json::serialize(head);
  // The object is reopened so that the time can be added as text: {"status":200, and so on, then
  // ,"timestamp":1700000000 and last ,"support":{...}}. If nothing stood before the time, only "{"
  // would be left and no comma may follow it.
  answer->beforeTime.pop_back();  // the closing brace
  answer->beforeTime += answer->beforeTime.size() > 1 ? ",\"timestamp\":" : "\"timestamp\":";
  answer->afterTime = ",\"support\":" + json::serialize(support) + "}";
  return answer;
}

// ---------------------------------------------------------------- refresh

void TTolvaRestServer::Refresh(const TWebRequest&, const TWebParams& params, std::string_view,
                               TWebResponse& response) {
  RefreshAnswer(params, response, TAnswerPath::Full);
}

bool TTolvaRestServer::RefreshAnswer(const TWebParams& params, TWebResponse& response, TAnswerPath source) {
  const std::string key = FilesKey();
  std::shared_ptr<const TTimedAnswer> kept;
  if (source == TAnswerPath::KeptOnly) {
    // Looked up before anything below changes state. A request that is passed on has then not
    // touched the refresh window or the activity time, and the full way handles both once.
    kept = timedAnswers_.Find("refresh", key, Changes());
    if (!kept) return false;
  }
  const std::int64_t now = Now();
  if (forceRefresh_) {
    const std::uint32_t tick = Tick();
    // 0 means the window has not begun, so a real tick of 0 is stored as 1. The first refresh
    // starts the window, and the first one after its end already answers with false.
    if (forceRefreshTick_ == 0) {
      forceRefreshTick_ = tick == 0 ? 1 : tick;
    } else if (static_cast<std::uint32_t>(tick - forceRefreshTick_) > kForceRefreshMs) {
      forceRefresh_ = false;
    }
  }
  // A browser's clock ahead of ours must not keep the pull alive for ever.
  const std::int64_t clientTime = std::min(ParamID(params, 0), now);
  // The activity time only moves forward here, so a browser sending an older time cannot set it
  // back.
  if (LastActivity() < clientTime) MarkActivity(clientTime);
  if (!kept && Changes() >= 0)
    kept = timedAnswers_.FindOrClaim("refresh", key, [this] { return Changes(); }, kFilesBuildWaitSeconds);
  if (!kept) {
    std::optional<TKeptAnswers<TTimedAnswer>::TClaim> claim;
    if (Changes() >= 0) claim.emplace(timedAnswers_, "refresh");
    bool complete = true;
    try {
      kept = BuildRefresh(complete);
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Warning, "WebAPI", std::string("refresh: ") + e.what());
      // Has the same members as a good answer, so the page can read both in the same way.
      SendJSON(json::object{{"status", 400}, {"forcerefresh", forceRefresh_.load()}, {"refresh", json::object()},
                            {"timestamp", now}, {"columns", json::array()}},
               response);
      return true;
    }
    // A file that could not be opened now may open at the next try: not kept.
    if (complete && kept->changes >= 0) timedAnswers_.Keep("refresh", key, kept->changes, kept);
  }
  SendTimed(*kept, now, forceRefresh_.load(), response);
  return true;
}

std::shared_ptr<const TTolvaRestServer::TTimedAnswer> TTolvaRestServer::BuildRefresh(bool& complete) {
  const std::string columns = json::serialize(json::parse(GetWebColumnsJSON()));
  json::object stamps;
  bool unavailable = false;
  // Files that cannot be opened are missing from the list and reported through the flag. The
  // caller still sends this answer but does not keep it.
  const auto tables = PublishedTables(&unavailable);
  // Opening a published file changes the store: the count is read after.
  auto answer = std::make_shared<TTimedAnswer>();
  answer->changes = Changes();
  for (const auto& [fileId, ld] : tables) {
    TBasicData* t = host_.registry->GetObject(ld);
    if (!t) continue;
    // -1 marks a file without rows, which sets it apart from 0, a date that does not read as a
    // number.
    std::int64_t stamp = -1;
    if (t->Count() > 0) stamp = UTF8ToInt64Def(t->GetLastModifieddate(1), 0);
    stamps[std::to_string(fileId)] = stamp;
  }
  complete = !unavailable;
  // 204 in the document means that no file has a stamp. The HTTP status is still 200, as SendTimed
  // sets it.
  answer->beforeFlag = std::string("{\"status\":") + (stamps.empty() ? "204" : "200") + ",\"forcerefresh\":";
  answer->beforeTime = ",\"refresh\":" + json::serialize(stamps) + ",\"timestamp\":";
  answer->afterTime = ",\"columns\":" + columns + "}";
  return answer;
}

// ---------------------------------------------------------------- files

void TTolvaRestServer::Files(const TWebRequest&, const TWebParams& params, std::string_view,
                             TWebResponse& response) {
  // Sets the member order. The values below are those of an answer without a file: status 204 and
  // no rows, which stands at each early return.
  json::object d{{"status", 200}, {"rowcount", 0}, {"id", 0}, {"lmd", 0}, {"name", ""}, {"rows", json::array()}};
  d["status"] = 204;
  d["name"] = "";
  d["lmd"] = "";
  d["id"] = 0;
  if (params.empty()) return SendJSON(d, response);
  const std::int64_t id = ParamID(params, 0);
  d["id"] = id;
  if (!host_.registry || !host_.registry->State().Server) return SendJSON(d, response);
  // Browsers poll the same file over and over: an answer is built again only
  // after a row of the store changed or when the request asks otherwise. The
  // key holds every setting the answer depends on (the publishing filter too),
  // so a kept answer is handed out before the store is asked anything.
  const std::string english = GetServerSetting(ldClass);
  // One slot for each file, so different files are kept and built apart from each other.
  const std::string slot = "files/" + std::to_string(id);
  std::string key = FilesKey();
  // The count is passed as a function and not as a number, so that it can be asked again after a
  // wait for another request's build.
  if (auto kept = filesAnswers_.FindOrClaim(slot, key, [this] { return Changes(); }, kFilesBuildWaitSeconds)) {
    response.status = 200;
    response.shared = std::move(kept);
    response.SetHeader("Content-Type", "application/json; charset=UTF-8");
    return;
  }
  // Held until the method ends, through the build and Keep, and also destroyed when the file turns
  // out not to exist. No test for a store is needed, as the method has already returned without
  // one.
  const TKeptAnswers<TSharedBody>::TClaim claim(filesAnswers_, slot);
  const LoadData ld = GetFileData(id);
  TBasicData* t = ld != ldNone ? host_.registry->GetObject(ld) : nullptr;
  if (!t) return SendJSON(d, response);
  // Read before the build: a change meanwhile makes the next request build again.
  const std::int64_t changes = Changes();
  const std::vector<std::string> keys = WebColumnKeys();
  if (const auto f = host_.registry->GetObject(ldFiles)->SelectByID({"name"}, 0, id); f && f->RowCount() >= 1)
    d["name"] = f->GetU(1, 0);
  d["lmd"] = t->GetLastModifieddate(1);
  const auto rows = t->Select({}, {}, {"data", "lastmodifieddate"}, 0, {});
  const int count = rows ? rows->RowCount() : 0;
  d["rowcount"] = count;
  // An existing file without products answers 200 with an empty list; 204 is left for a file that
  // is not there.
  d["status"] = 200;
  if (count > 0) {
    // Read once for the whole file and passed to every product, instead of one query per workplace
    // and row.
    std::map<std::int64_t, std::string> places;
    if (TBasicData* list = host_.registry->GetObject(t->AouListLD())) {
      const auto names = list->Select({}, {}, {"aou"}, 0, {});
      for (int r = 1; names && r <= names->RowCount(); ++r) places[names->IDColumnHiddenValue(r)] = names->GetU(r, 0);
    }
    json::array list;
    list.reserve(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r)
      list.push_back(BuildProductJSON(*t, rows->IDColumnHiddenValue(r), rows->GetU(r, 0), keys, english == "1", places));
    d["rows"] = std::move(list);
  }
  // The response and the kept answer share this one body. It is constant, so a later request can
  // send it while an earlier one is still going out.
  auto body = std::make_shared<const TSharedBody>(json::serialize(d));
  response.status = 200;
  response.shared = body;
  response.SetHeader("Content-Type", "application/json; charset=UTF-8");
  filesAnswers_.Keep(slot, std::move(key), changes, std::move(body));
}

// ---------------------------------------------------------------- msds and addon

void TTolvaRestServer::Msds(const TWebRequest& request, const TWebParams& params, std::string_view,
                            TWebResponse& response) {
  SheetAnswer(request, params, response, TAnswerPath::Full);
}

void TTolvaRestServer::Addon(const TWebRequest& request, const TWebParams& params, std::string_view,
                             TWebResponse& response) {
  AddonAnswer(request, params, response, TAnswerPath::Full);
}

// Two things must still hold: the path remembered for this slot under the same index, and a copy
// of that file in memory. If either is missing the response is left untouched and the caller goes
// the full way.
bool TTolvaRestServer::SendKeptDocument(const TWebRequest& request, const std::string& folder,
                                        const std::string& slot, const std::string& key, std::int64_t changes,
                                        TWebResponse& response) {
  const auto relative = documentFiles_.Find(slot, key, changes);
  if (!relative) return false;
  const auto copy = fileMemory_.Current(FileKey(folder, *relative));
  if (!copy) return false;
  AnswerWithCopy(*copy, request, response);
  return true;
}

bool TTolvaRestServer::SheetAnswer(const TWebRequest& request, const TWebParams& params, TWebResponse& response,
                                   TAnswerPath source) {
  const std::int64_t id = ParamID(params, 0);
  const std::string folder = options_.tempFolder + "msds/";
  const std::string slot = "msds/" + std::to_string(id);
  if (source == TAnswerPath::KeptOnly) {
    // Only an ID the current index knows about: a sheet no product names is refused at once.
    const auto index = CurrentReferences();
    // Without a current index the request is passed on, since building one means reading every
    // published file.
    if (!index || !host_.cachedFile) return false;
    MarkActivity(0);
    if (id <= 0 || index->sheets.count(id) == 0) {
      NotFound(response);
      return true;
    }
    if (!SendKeptDocument(request, folder, slot, index->key, index->changes, response)) return false;
    return true;
  }
  // The index test stands last because it may have to build the index; the cheap refusals come
  // first.
  if (id <= 0 || !host_.registry || !host_.cachedFile || !ProductsReference("bl", id)) {
    NotFound(response);
    return true;
  }
  // Normally the index that ProductsReference has just used. It is empty when the store changed in
  // between; the sheet is then still sent, but its path is not remembered.
  const auto index = CurrentReferences();
  TMSDSFiles files;
  LoadMSDSFilesOfRow(*host_.registry, files, TFilesTable::Skip, id);
  // Only files the data service holds: a path named in a record is never served.
  if (files.empty() || files.front().filetyp != 0) {
    NotFound(response);
    return true;
  }
  // Sheet 1999999 is fetched under the shared account, 2000000 under the customer's own code.
  const std::string account = id < kOwnIdStart ? kSharedAccount : options_.customerCode;
  const std::string path = host_.cachedFile(TServiceFileKind::Msds, {files.front().file, account, id}, folder);
  ReturnFetchedDocument(request, folder, slot, path, index.get(), response);
  return true;
}

bool TTolvaRestServer::AddonAnswer(const TWebRequest& request, const TWebParams& params, TWebResponse& response,
                                   TAnswerPath source) {
  const std::int64_t id = ParamID(params, 0);
  // Asked before the two ways part, so a withdrawn permission also stops attachments that are
  // still in memory.
  const bool allowed = !host_.addonsAllowed || host_.addonsAllowed();
  const std::string folder = options_.tempFolder + "addon/";
  const std::string slot = "addon/" + std::to_string(id);
  if (source == TAnswerPath::KeptOnly) {
    const auto index = CurrentReferences();
    if (!index || !host_.cachedFile) return false;
    MarkActivity(0);
    if (id <= 0 || !allowed || index->addons.count(id) == 0) {
      NotFound(response);
      return true;
    }
    return SendKeptDocument(request, folder, slot, index->key, index->changes, response);
  }
  TBasicData* addons = host_.registry ? host_.registry->GetObject(ldAddon) : nullptr;
  if (id <= 0 || !addons || !allowed || !host_.cachedFile || !ProductsReference("addonpublic", id)) {
    NotFound(response);
    return true;
  }
  const auto index = CurrentReferences();
  const auto row = addons->SelectByID({"fname", "filetyp"}, 0, id);
  // Only type 0 is served, as with the sheets; here a type that does not read as a number counts
  // as 0. A missing row is refused too.
  if (!row || row->RowCount() < 1 || UTF8ToInt64Def(row->GetU(1, 1), 0) != 0) {
    NotFound(response);
    return true;
  }
  // Attachments go under the customer's code whatever their ID; the split at kOwnIdStart applies
  // to sheets only.
  const std::string path =
      host_.cachedFile(TServiceFileKind::Addon, {std::string(row->GetU(1, 0)), options_.customerCode, id}, folder);
  ReturnFetchedDocument(request, folder, slot, path, index.get(), response);
  return true;
}

void TTolvaRestServer::ReturnFetchedDocument(const TWebRequest& request, const std::string& folder,
                                             const std::string& slot, const std::string& path,
                                             const TReferences* index, TWebResponse& response) {
  // The path must begin with the folder: for "t/msds/" the path "t/msds/12/a.pdf" gives
  // "12/a.pdf". An empty path, one elsewhere or the folder itself leaves nothing and ends in
  // NotFound.
  const std::string relative = path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : std::string();
  if (relative.empty() || !ReturnFile(request, folder, relative, response, TFileTypes::Attachment)) {
    NotFound(response);
  } else if (index) {
    // Remembered only after the file was really sent, and under the index that allowed it. Once
    // the store or the settings change, SendKeptDocument no longer finds it and the ID is checked
    // anew.
    documentFiles_.Keep(slot, index->key, index->changes, std::make_shared<const std::string>(relative));
  }
}

// ---------------------------------------------------------------- scard and adr

void TTolvaRestServer::SCard(const TWebRequest& r, const TWebParams& p, std::string_view, TWebResponse& a) {
  Document(TWebDocumentKind::SafetyCard, r, p, a);
}

void TTolvaRestServer::ADR(const TWebRequest& r, const TWebParams& p, std::string_view, TWebResponse& a) {
  Document(TWebDocumentKind::ADRForm, r, p, a);
}

void TTolvaRestServer::Document(TWebDocumentKind kind, const TWebRequest& request, const TWebParams& params,
                                TWebResponse& response) {
  const std::int64_t fileId = ParamID(params, 0), productId = ParamID(params, 1);
  if (fileId <= 0 || productId <= 0) return NotFound(response);
  const LoadData ld = GetFileData(fileId);
  TBasicData* t = ld != ldNone ? host_.registry->GetObject(ld) : nullptr;
  // Looks the product up in this very file, so a product ID belonging to another file is refused
  // before any costly work starts.
  const auto product = t ? t->SelectByID({"prod_id"}, 0, productId) : nullptr;
  if (!product || product->RowCount() < 1) return NotFound(response);
  // The report builder opens files and may start the thread machinery of
  // the toolkit, which aborts the program when it finds no descriptor: a
  // short table answers "busy" instead.
  if (!host_.makeDocument || !DescriptorsFree(kDocumentDescriptors)) {
    // Logged only for the shortage. A host without a document builder gives the same 503 silently.
    if (host_.makeDocument) TTolvaLog::Write(TLogLevel::Warning, "WebAPI", "document refused: descriptors short");
    response.status = 503;
    response.SetHeader("Content-Type", "text/html; charset=UTF-8");
    return;
  }
  const std::string folder = WebCacheFolder();
  std::error_code ec;
  // A folder that already exists is no error, and the error code keeps a failure from throwing out
  // of the request.
  fs::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
  // A new name for each request, so two readers asking for the same product at once do not write
  // over each other's PDF.
  const std::string name = options_.serverID + NewGUIDText() + ".pdf";
  TWebDocumentRequest job;
  job.kind = kind;
  job.fileId = fileId;
  job.table = ld;
  job.productId = productId;
  job.language = Language(host_.registry, options_);
  job.title = kind == TWebDocumentKind::ADRForm ? "ADR" : (job.language == "CZ" ? "Bezpečnostní karta" : "Safety card");
  job.pdfPath = folder + name;
  // Stays like this when the builder throws, so an exception is logged and then ends in NotFound
  // like a product without data.
  TWebDocumentResult result = TWebDocumentResult::NoData;
  try {
    result = host_.makeDocument(job);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "WebAPI", std::string("document: ") + e.what());
  }
  // Told apart from NotFound: the builder cannot work at the moment, while the document itself may
  // well exist.
  if (result == TWebDocumentResult::Unavailable) {
    response.status = 503;
    response.SetHeader("Content-Type", "text/html; charset=UTF-8");
  } else if (result != TWebDocumentResult::Made || !ReturnFile(request, folder, name, response, TFileTypes::Web, TFileKeep::Once)) {
    NotFound(response);
  }
  // Has to follow ReturnFile, which takes the PDF from this folder. It runs whatever the outcome,
  // so a failed build is cleared up after as well.
  ClearWebCache();
}
