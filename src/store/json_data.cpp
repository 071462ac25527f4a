/*
 * Builds the editable documents of a table row, turns them into a save or delete request and
 * merges the answer back into the table. CreateFromTemplate lays one document per language, or a
 * single one, over the template and then fills in the placeholders of a new row or the fields of
 * the stored one. Update and Delete share Send, which writes Body first and then passes it to the
 * saver or, for a local table, skips the service. A waiting save applies its answer before
 * returning; after any other, ApplyResponse has to be called separately. Operation, NotSent and
 * LastStatus carry the outcome between these steps.
 */
#include "store/json_data.h"

#include <QDate>
#include <QObject>
#include <boost/json.hpp>
#include <algorithm>
#include <chrono>
#include <typeinfo>

#include "foundation/json_writing.h"
#include "foundation/text_arrays.h"
#include "foundation/dates_locale.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_upload.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "store/table_data.h"
#include "store/visual_data.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {
constexpr const char* kClassName = "TJSONData";

// The progress message of a finished save or send.
TThreadProgressInfo DoneInfo() {
  TThreadProgressInfo info;
  info.Kind = pkDone;
  return info;
}

std::string OwnerNameOf(QObject* owner) {
  if (!owner) return "nil";
  const std::string name = owner->objectName().toStdString();
  return name.empty() ? std::string(owner->metaObject()->className()) : name;
}

// The stamp of locally written rows: the low 32 bits of the UTC time in ms, as a signed number.
std::int64_t LocalStamp() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The signed reading makes half of the values negative: a low word of 0x7FFFFFFF stays
  // 2147483647, while 0xFFFFFFFF becomes -1. The word wraps after about 49.7 days, so a larger
  // stamp is not always a later one.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms & 0xFFFFFFFF));
}

json::value ParseDocument(std::string_view text) {
  // The error code keeps malformed text from throwing. A failed parse and the literal text null
  // both come back as null, so callers test the type of the result.
  json::error_code ec;
  json::value v = json::parse(text, ec);
  return ec ? json::value(nullptr) : v;
}

bool IsEmptyDocument(const json::value& v) { return v.is_null() || (v.is_object() && v.as_object().empty()); }

// A filter value as the record stores it: a number when it reads as one.
json::value FilterValue(const std::string& text) {
  std::int64_t n = 0;
  if (TryTextToInt64(text, n)) return n;
  return json::value(text);
}

}  // namespace

// ---- construction

std::unique_ptr<TJSONData> TJSONData::CreateFromJSON(QObject* owner, std::string_view text) {
  std::unique_ptr<TJSONData> d(new TJSONData);
  d->owner_ = owner;
  d->OwnerName = OwnerNameOf(owner);
  d->Operation = joNone;
  // Trailing commas, spaces and control characters are cut because the strict parser would reject
  // them inside the added brackets: {"a":1}, becomes {"a":1} and is read as [{"a":1}], one record.
  // The unsigned cast keeps UTF-8 bytes of 128 and above from counting as less than 33.
  std::string t = TrimUTF8(text);
  while (!t.empty() && (t.back() == ',' || static_cast<unsigned char>(t.back()) < 33)) t.pop_back();
  // Empty text yields one record holding an empty object, and that counts as valid.
  if (t.empty()) t = "{}";
  // The whole text is read as JSON, so objects nested in objects stay whole.
  json::value v = ParseDocument(t.front() == '[' ? t : "[" + t + "]");
  if (v.is_array()) {
    for (auto& item : v.as_array()) {
      d->Records.push_back({item, ""});
      if (!item.is_null()) ++d->RecordCount;
    }
  }
  // Text that cannot be parsed adds no records, so it ends here with Valid false and not with an
  // exception.
  d->Valid = d->RecordCount > 0;
  return d;
}

std::unique_ptr<TJSONData> TJSONData::CreateFromTemplate(QObject* owner, const std::string& schema, TBasicData* table,
                                                         std::int64_t id, TRecordLanguages languages,
                                                         const TWindowHandle& progressWindow,
                                                         const std::string& languageSet) {
  std::unique_ptr<TJSONData> d(new TJSONData);
  d->owner_ = owner;
  d->OwnerName = OwnerNameOf(owner);
  d->LastStatus = 200;
  d->Table = table;
  d->Schema = schema;
  d->MultiLanguage = languages == TRecordLanguages::All;
  d->ID = id;
  // For id -1 this also clears the stored rows; for an existing row it only sets IsNew to false.
  d->SetNewRecord(id == -1);
  // Without a table the object is returned with Valid still false, and with neither registry nor
  // saver.
  if (!table) return d;
  d->Registry = &table->Registry();
  // The saver has to exist before Build runs, because Build asks it whether the service can be
  // reached when the row is not found.
  if (table->GetLoadData() != ldNone) {
    d->saver_ = MakeRecordSaver(*d->Registry);
    if (d->saver_) d->saver_->SetProgressWindow(progressWindow);
  }
  try {
    d->Build(languageSet);
  } catch (ETolvaException& e) {
    d->Valid = false;
    d->Report(e);
  } catch (const std::exception& e) {
    d->Valid = false;
    // Other exceptions are wrapped so that Report can log and show them like the program's own,
    // with the exception type and the requested row in the text.
    ETolvaException error(TError::Err_connection_server,
                          {kClassName, typeid(e).name(), e.what(),
                           "Request: " + table->SqlName() + " " + std::to_string(id)});
    d->Report(error);
  }
  return d;
}

TJSONData::~TJSONData() {
  if (saver_) saver_->Stop();
}

// The order matters: the documents must have their template and filter fields before LoadRecord,
// which fills only fields that are already there. Failures are thrown from here and turned into
// Valid false by CreateFromTemplate.
void TJSONData::Build(const std::string& languageSet) {
  const std::string tableText = "table: " + Table->ServiceName() + " " + Table->SqlName();
  // 3. the template, shared by every table of a kind ("table7" reads "table")
  Valid = true;
  TBasicData* info = Registry->GetObject(ldTableInfo);
  std::unique_ptr<TSQLTolvaTableDB> rows;
  if (info) rows = info->Select({"n"}, {StripTrailingDigits(Table->TableName())}, {"template"}, so::NoCase, "");
  if (!rows || !rows->HasData()) {
    Valid = false;
    throw ETolvaException(TError::Err_table_template,
                          {std::string(kClassName) + ".Create", "Load Template fail", tableText});
  }
  Template = std::string(rows->GetU(1, 0));
  // 4.-5. one document per language in use, or one
  const TColumnsInfo columns = Table->ColumnsInfo();
  const bool hasLanguageColumn =
      std::any_of(columns.begin(), columns.end(), [](const TColumnInfo& c) { return c.PerLanguage; });
  // Both conditions are needed: asking for all languages of a table with no per-language column
  // still gives a single document.
  PerLanguage = MultiLanguage && hasLanguageColumn;
  std::vector<std::string> languages;
  if (PerLanguage) {
    if (TBasicData* langs = Registry->GetObject(ldLang)) {
      // The flag is compared as text first and, if that finds nothing, once more as a typed value.
      auto lr = langs->Select({languageSet}, {"1"}, {"n"}, so::OrderBy, "order by id");
      if (!lr || !lr->HasData()) lr = langs->Select({languageSet}, {"1"}, {"n"}, so::OrderBy | so::Typed, "order by id");
      for (int r = 1; lr && r <= lr->RowCount(); ++r) languages.emplace_back(lr->GetU(r, 0));
    }
  } else {
    languages.push_back(Table->HasFlag(cfPerLanguage) ? Registry->State().GetLanguage() : "A");
  }
  // 6. the documents over the template, with the table's fixed filter
  const std::vector<std::string> filterFields = columns.empty() ? std::vector<std::string>{} : columns.front().FilterFields;
  const std::vector<std::string> filterValues = columns.empty() ? std::vector<std::string>{} : columns.front().FilterValues;
  for (const auto& lang : languages) {
    json::value doc = ParseDocument(Template);
    if (IsEmptyDocument(doc) || !doc.is_object()) {
      Valid = false;
      throw ETolvaException(TError::Err_table_template, {std::string(kClassName) + ".Invalid_Template", tableText});
    }
    // Fields and values pair up by position, and the surplus of the longer list is ignored: three
    // fields with two values set two fields. A field the template lacks is added, which also lets
    // LoadRecord fill it.
    for (std::size_t i = 0; i < filterFields.size() && i < filterValues.size(); ++i)
      doc.as_object()[filterFields[i]] = FilterValue(filterValues[i]);
    Records.push_back({std::move(doc), lang});
  }
  RecordCount = static_cast<int>(Records.size());
  // 8.-9. placeholders of a new row, or the stored row
  if (ID == -1) {
    FillPlaceholders();
    return;
  }
  Valid = LoadRecord();
  if (!Valid) {
    // A missing row is an error only when the service can be reached. Otherwise the record is just
    // left with Valid false and no message.
    if (saver_ && saver_->Reachable(false))
      throw ETolvaException(TError::Err_table_template, {std::string(kClassName) + ".ResolveEntryData", tableText});
    return;
  }
  // Fields that are not per language must agree in every document, so the first document's value
  // overwrites the others. If such a field holds 5 in the first and 4 in the second, both end with
  // 5, while per-language fields keep their own values.
  if (Records.size() > 1) {
    auto perLanguage = [&](std::string_view field) {
      return std::any_of(columns.begin(), columns.end(),
                         [&](const TColumnInfo& c) { return c.PerLanguage && c.FieldName == field; });
    };
    const json::object& first = Records.front().Document.as_object();
    for (std::size_t i = 1; i < Records.size(); ++i)
      for (const auto& [name, value] : first)
        if (!perLanguage(name)) Records[i].Document.as_object()[name] = value;
  }
}

// Starts one above the last row ID. With a last ID of 41 the candidate is 42; in the tables
// checked below, a row whose prod_id is 42 moves it on to 43. Other tables return the first
// candidate unchecked.
std::int64_t TJSONData::NextFreeID() const {
  std::int64_t candidate = Table->GetLastRowID() + 1;
  if (!IsDataFileTable(Table->GetLoadData()) && !IsAouList(Table->GetLoadData())) return candidate;
  // Numbers already used as a product number are skipped, whether stored as text or number.
  for (;;) {
    const std::string text = std::to_string(candidate);
    auto asText = Table->Select({"prod_id"}, {text}, {"id"}, 0, "");
    auto asNumber = Table->Select({"prod_id"}, {text}, {"id"}, so::Typed, "");
    if ((!asText || !asText->HasData()) && (!asNumber || !asNumber->HasData())) return candidate;
    ++candidate;
  }
}

// The date and the number are worked out at the first placeholder that needs them and then reused,
// so all language documents get the same number and a template without <#next> runs no search.
// Only top-level strings that equal a placeholder exactly are replaced, and the number is stored
// as text.
void TJSONData::FillPlaceholders() {
  std::string today;
  std::string next;
  for (auto& rec : Records) {
    if (!rec.Document.is_object()) continue;
    for (auto& [name, value] : rec.Document.as_object()) {
      if (!value.is_string()) continue;
      if (value.as_string() == "<#date>") {
        if (today.empty()) today = DateToText(QDate::currentDate(), Registry->State().DataFormat);
        value = today;
      } else if (value.as_string() == "<#next>") {
        if (next.empty()) next = std::to_string(NextFreeID());
        value = next;
      }
    }
  }
}

// ---- documents

TJSONDataRecord TJSONData::GetObjectL(std::string_view language) const {
  // The result is a copy, so changes to it reach the record only through SetObjectL.
  if (Records.empty()) return {};
  if (!PerLanguage) return Records.front();
  for (const auto& rec : Records)
    if (rec.Lang == language) return rec;
  return {};
}

// The whole record is replaced, Lang included, so the value must carry the language it is stored
// under or later lookups will miss it. An unknown language changes nothing.
void TJSONData::SetObjectL(std::string_view language, const TJSONDataRecord& value) {
  if (Records.empty()) return;
  if (!PerLanguage) {
    Records.front() = value;
    return;
  }
  for (auto& rec : Records)
    if (rec.Lang == language) rec = value;
}

void TJSONData::SetValue(int index, std::string_view name, json::value value) {
  auto& doc = Records[static_cast<std::size_t>(index)].Document;
  // A document that is not an object is replaced by an empty one, and what it held is lost. The
  // index is not checked.
  if (!doc.is_object()) doc = json::object{};
  doc.as_object()[name] = std::move(value);
}

void TJSONData::SetNewRecord(bool value) {
  IsNew = value;
  if (!value) return;
  // With ID -1 the next save adds a row: a local table gets its number in BuildUpdateBody, any
  // other takes it from the answer in ApplyResponse.
  ID = -1;
  // A new row (a copy) holds what its documents hold, nothing of the source row.
  stored_.clear();
}

bool TJSONData::LoadRecord() {
  if (!Table) return false;
  std::unique_ptr<TSQLTolvaTableDB> rows;
  const bool languageTable = Table->HasFlag(cfPerLanguage) || Table->HasFlag(cfLanguageLoad);
  if (languageTable && MultiLanguage) {
    const std::string schema = Schema.empty() ? Table->GetSchemaOfID(ID) : Schema;
    rows = Table->SelectLang({"id"}, {std::to_string(ID)}, {"data", "lang"}, so::Typed, "", "ALL", schema);
  } else {
    rows = Table->SelectByID({"data", "lang"}, 0, ID);
    // The row found can carry a different ID from the one asked for; ID follows it so that a later
    // save addresses the row that was read.
    if (rows && rows->HasData() && rows->IDColumnHiddenValue(1) != 0) ID = rows->IDColumnHiddenValue(1);
  }
  if (!rows || !rows->HasData()) return false;
  // Cleared only once rows have been found, so a failed reload leaves the earlier stored rows in
  // place.
  stored_.clear();
  // When the template's first key is "data", the stored document goes whole into that field and is
  // not merged field by field. Only the first row is used, and stored_ stays empty, so
  // SavedDocument returns the document as it is.
  const bool templateIsData = !Records.empty() && Records.front().Document.is_object() &&
                              !Records.front().Document.as_object().empty() &&
                              Records.front().Document.as_object().begin()->key() == "data";
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const json::value stored = ParseDocument(rows->GetU(r, 0));
    const std::string lang = Table->HasFlag(cfPerLanguage) || (languageTable && MultiLanguage)
                                 ? std::string(rows->GetU(r, 1))
                                 : std::string("A");
    if (templateIsData) {
      Records.front().Document.as_object()["data"] = stored;
      break;
    }
    if (!stored.is_object()) continue;
    TJSONDataRecord* target = nullptr;
    // The second condition lets a single document take a row whose language differs from its own.
    for (auto& rec : Records)
      if (rec.Lang == lang || (!PerLanguage && Records.size() == 1)) target = &rec;
    if (!target || !target->Document.is_object()) continue;
    auto& doc = target->Document.as_object();
    // A stored null leaves the template's value, and fields unknown to the template stay out of
    // the document. Template {"a":"","b":1} with stored {"a":"x","b":null,"c":3} gives
    // {"a":"x","b":1}; c survives in stored_ for the next save.
    for (const auto& [name, value] : stored.as_object())
      if (!value.is_null() && doc.contains(name)) doc[name] = value;
    stored_.emplace_back(target->Lang, stored.as_object());
  }
  return true;
}

json::value TJSONData::SavedDocument(const TJSONDataRecord& rec) const {
  if (!rec.Document.is_object()) return rec.Document;
  const auto stored = std::find_if(stored_.begin(), stored_.end(), [&](const auto& s) { return s.first == rec.Lang; });
  if (stored == stored_.end()) return rec.Document;
  // The document wins over the stored row, which supplies only what the document lacks. A field
  // removed from the document therefore comes back on saving; to blank it, set it to null or
  // another value.
  json::object merged = stored->second;
  for (const auto& [name, value] : rec.Document.as_object()) merged[name] = value;
  return merged;
}

// ---- saving

namespace {
// The lists bound to the table show the saved or deleted rows at once: the
// next pull would not name a deletion again, the row being gone here already.
void ShowInGrids(TBasicData& table, TUpdateRecordArray actions) {
  if (auto* visual = dynamic_cast<TVisualData*>(&table)) visual->SynchronizeGrids(actions);
}

// A table held per language keeps the rows of the data language: the answer
// names every language row of a record, all under its one ID.
json::value RowsOfLanguage(const TBasicData& table, const json::value& rows, const std::string& language) {
  if (!table.HasFlag(cfPerLanguage) || !rows.is_array()) return rows;
  json::array kept;
  for (const auto& row : rows.as_array()) {
    const json::object* o = row.if_object();
    const json::value* lang = o ? o->if_contains("lang") : nullptr;
    // Rows without a language, or marked "A", belong to every language and are kept. With data
    // language "de", rows marked "de" and "A" stay and one marked "en" is dropped.
    const bool ours = !lang || !lang->is_string() || lang->as_string().empty() || lang->as_string() == "A" ||
                      lang->as_string() == language;
    if (ours) kept.push_back(row);
  }
  return kept;
}
}  // namespace

bool TJSONData::IsLocalTable() const { return Table && Table->HasFlag(cfLocalWorking); }

void TJSONData::BuildUpdateBody(bool remove) {
  Body.clear();
  Operation = remove ? joDelete : joSave;
  if (!Table) return;
  const std::string service = Table->ServiceName();
  if (IsLocalTable()) {
    // The number is taken once: after this ID is positive, so building the body again keeps it.
    if (!remove && ID <= 0) ID = Table->GetLastRowID() + 1;
    json::array rows;
    const std::int64_t stamp = LocalStamp();
    for (const auto& rec : Records) {
      rows.push_back(json::object{{"id", ID}, {"data", SavedDocument(rec)}, {"lang", "A"}, {"lastmodifieddate", stamp},
                                  {"state", remove ? 0 : 1}});
      // A delete names the record once, however many documents it has.
      if (remove) break;
    }
    Body = json::serialize(json::object{{"table", service}, {"schema", kMainSchema}, {"rows", std::move(rows)}});
    if (remove) Uploads.clear();
    return;
  }
  if (remove) {
    Body = json::serialize(json::object{{"t", service}, {"s", Schema}, {"id", ID}, {"state", 0}});
    Uploads.clear();
    const LoadData ld = Table->GetLoadData();
    // Only these kinds send file deletions along with the row; for other tables Uploads stays
    // empty.
    if (ld == ldMSDS || ld == ldDocTemplate || ld == ldTemplate || ld == ldAddon || ld == ldDistributor) {
      TFileUpload files;
      BuildFileUploads(*Registry, files, ID, ld, fcDelete);
      Uploads = FileUploadsToJSON(files);
    }
    return;
  }
  const TQueryTable target = Table->QueryTarget();
  std::vector<std::string> rows;
  for (const auto& rec : Records) {
    std::string indexChar;
    std::int64_t indexInt = 0;
    if (rec.Document.is_object()) {
      const auto& doc = rec.Document.as_object();
      if (!target.indexCharField.empty())
        if (const json::value* v = doc.if_contains(target.indexCharField)) indexChar = JsonValueText(*v);
      if (!target.indexIntField.empty())
        if (const json::value* v = doc.if_contains(target.indexIntField)) {
          std::int64_t n = 0;
          // Text that does not read as a whole number is sent as 0, the same as a missing field.
          indexInt = TryTextToInt64(StripBrackets(TrimUTF8(JsonValueText(*v))), n) ? n : 0;
        }
    }
    rows.push_back(json::serialize(json::object{{"t", service},
                                                {"s", Schema},
                                                {"id", ID},
                                                {"state", 1},
                                                {"data", json::array{SavedDocument(rec)}},
                                                {"lang", rec.Lang},
                                                {"indexchar", indexChar},
                                                {"indexint", indexInt}}));
  }
  // The rows are joined without enclosing brackets: two languages give {..},{..}. Unlike a delete,
  // a save leaves Uploads as it was set before.
  Body = JoinTexts(rows, ",");
}

bool TJSONData::Update(bool wait) { return Send(false, wait); }

bool TJSONData::Delete(bool wait) { return Send(true, wait); }

bool TJSONData::Send(bool remove, bool wait) {
  try {
    BuildUpdateBody(remove);
    // The body must be built before either path, as both send Body as it stands. A pending saver
    // takes its own path, and wait has no effect there.
    return saver_ && saver_->IsPending() ? SendPending() : SendDirect(wait);
  } catch (ETolvaException& e) {
    Report(e);
    return false;
  }
}

bool TJSONData::SendDirect(bool wait) {
  if (IsLocalTable()) {
    // Without wait the table is not touched yet; only the message goes out, and the rows are
    // written when ApplyResponse runs.
    if (wait) ApplyResponse();
    else PostProgressInfo(GetProgressWindow(), WM_SAVE_PROGRESS, DoneInfo());
    return true;
  }
  if (!saver_ || !saver_->Reachable(Silent)) {
    if (saver_) saver_->SetHttpStatus(503);
    // A waiting caller reads the status: a save that never left must not read as the last success.
    if (wait) RaiseUpdateError();
    // Reached only without wait, since RaiseUpdateError throws. The posted message is the same as
    // for a finished save, so the receiver has to ask Failed, which returns 1 while NotSent is
    // set.
    NotSent = true;
    PostProgressInfo(GetProgressWindow(), WM_SAVE_PROGRESS, DoneInfo());
    return false;
  }
  // Without wait, true means only that Send accepted the request; the answer is still to be
  // merged.
  const bool ok = saver_->Send("updatedata", Body, Uploads, wait);
  if (wait) {
    if (ok) ApplyResponse();
    else RaiseUpdateError();
  }
  return ok;
}

bool TJSONData::SendPending() {
  try {
    saver_->SetTableName(Table ? Table->ServiceName() : std::string());
    if (saver_->Reachable(Silent)) return saver_->Send("updatedata", Body, Uploads, false);
    NotSent = true;
    saver_->SetHttpStatus(503);
    // This path reports through WM_ASYNC_RESULT, where SendDirect uses WM_SAVE_PROGRESS.
    PostProgressInfo(GetProgressWindow(), WM_ASYNC_RESULT, DoneInfo());
    return false;
  } catch (ETolvaException& e) {
    Report(e);
    return false;
  }
}

void TJSONData::ApplyResponse() {
  // The destructor runs on every way out, early returns and exceptions included. Operation must
  // not be reset sooner, because the last step still needs it to recognise a save. A status of 0
  // is recorded as 200.
  struct Finish {
    TJSONData& d;
    ~Finish() {
      d.LastStatus = d.saver_ ? d.saver_->HttpStatus() : 200;
      if (d.LastStatus == 0) d.LastStatus = 200;
      d.Operation = joNone;
      d.NotSent = false;
    }
  } finish{*this};
  RowActions.clear();
  if (!Table) return;
  std::int64_t stamp = 0;
  if (IsLocalTable()) {
    // A local save has no answer from the service; the body written by BuildUpdateBody is read
    // back in its place.
    const json::value body = ParseDocument(Body);
    if (!body.is_object() || !body.as_object().contains("rows")) return;
    Table->UpdateRows(json::serialize(body.as_object().at("rows")), stamp, RowActions);
    ShowInGrids(*Table, RowActions);
    return;
  }
  if (!saver_) return;
  const json::value answer = ParseDocument(saver_->LastAnswer());
  if (!answer.is_array()) return;
  for (const auto& group : answer.as_array()) {
    if (!group.is_object()) continue;
    const auto& g = group.as_object();
    const json::value* rows = g.if_contains("Rows");
    if (!rows) rows = g.if_contains("rows");
    if (!rows || !g.contains("table") || !g.at("table").is_string()) continue;
    const std::string name(g.at("table").as_string());
    // The answer can name other tables than the record's own. Those are updated and shown too, but
    // RowActions collects only the changes of Table.
    TBasicData* target = name == Table->ServiceName() ? Table : Registry->GetObject(std::string_view(name));
    if (!target) continue;
    TUpdateRecordArray actions;
    target->UpdateRows(json::serialize(RowsOfLanguage(*target, *rows, Registry->State().GetLanguage())), stamp,
                       actions);
    ShowInGrids(*target, actions);
    if (target == Table) RowActions.insert(RowActions.end(), actions.begin(), actions.end());
  }
  // A new record now has the one ID the service gave its language rows: saved
  // again, it is changed, not added once more.
  if (Operation == joSave && ID <= 0 && !RowActions.empty()) ID = RowActions.front().ID;
}

void TJSONData::ShowUpdateError() {
  try {
    RaiseUpdateError();
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
}

void TJSONData::RaiseUpdateError() {
  LastStatus = saver_ ? saver_->HttpStatus() : 503;
  const std::string lastError = saver_ ? saver_->LastError() : std::string();
  const std::string tableText =
      Table ? "table: " + Table->ServiceName() + " LocalName:" + Table->SqlName() : std::string("table: ");
  // The service refused the change (no right, or shared data): not a connection fault.
  const TError failure = LastStatus == 403 ? TError::Err_user_rights : TError::Err_connection_server;
  // Operation picks the wording, so this has to run before ApplyResponse or Cancel resets it; with
  // joNone the failure is reported as an update. Only the update branch tells 514 and 515 apart
  // from other failures.
  if (Operation == joDelete) {
    if (LastStatus == 503) throw ETolvaException(TError::Err_no_connection);
    throw ETolvaException(failure,
                          {std::string(kClassName) + ".Delete HttpError:" + std::to_string(LastStatus) + " " + lastError,
                           tableText, Body});
  }
  switch (LastStatus) {
    case 503: throw ETolvaException(TError::Err_no_connection);
    case 514: throw ETolvaException(TError::Err_upload_file);
    case 515: throw ETolvaException(TError::Err_server_path);
    default:
      throw ETolvaException(failure,
                            {"Sender: " + OwnerName + "," + kClassName + ".Update HttpError:" +
                                 std::to_string(LastStatus) + " " + lastError,
                             tableText, Body});
  }
}

std::uint8_t TJSONData::Failed() const {
  // Tested first because the saver's state knows nothing of a request that was never handed to it.
  if (NotSent) return 1;
  // A save of a local work table never goes through the service's saver.
  if (IsLocalTable()) return 0;
  return saver_ ? static_cast<std::uint8_t>(saver_->State()) : 0;
}

void TJSONData::Cancel() {
  // The saver is stopped only while an operation is marked as running; Body and NotSent are left
  // as they are.
  if (Operation != joNone && saver_) saver_->Stop();
  Operation = joNone;
}

void TJSONData::SetProgressWindow(const TWindowHandle& window) {
  // Without a saver the window is not remembered, and GetProgressWindow returns an empty handle.
  if (saver_) saver_->SetProgressWindow(window);
}

TWindowHandle TJSONData::GetProgressWindow() const { return saver_ ? saver_->ProgressWindow() : TWindowHandle(); }

void TJSONData::SetSaver(std::unique_ptr<IRecordSaver> saver) {
  // The old saver is stopped before it is freed. Its progress window is not carried over, so it
  // must be set again on the new one.
  if (saver_) saver_->Stop();
  saver_ = std::move(saver);
}

void TJSONData::Report(ETolvaException& error) const {
  error.LogError();
  // Silent suppresses only the display, not the log entry. It is false during creation, so errors
  // from Build are shown.
  if (!Silent) error.ShowError();
}
