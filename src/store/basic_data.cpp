// TBasicData: names, schemas, stamps, counting and deleting.
#include "store/basic_data.h"

#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/doc_fields.h"
#include "store/merge_rows.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

// Index 0 of schemas_ and stamps_ belongs to the main schema and index 1 to the customer's. Index
// 1 is filled only for tables flagged cfTwoSchemas or cfCustomerOnly. A catalogue entry without a
// table raises Err_init.
TBasicData::TBasicData(TAllData& registry, TTableCreation creation, LoadData value)
    : registry_(registry), state_(registry.State()), loadData_(value) {
  const TCatalogueEntry& entry = state_.Catalogue[value];
  if (!entry.HasTable())
    throw ETolvaException(TError::Err_init, {"No table for LoadData " + std::to_string(value)});
  recordClass_ = entry.RecordClass;
  // Only the low 16 bits of the catalogue flags are kept, so higher ones can't be seen through
  // Flags().
  flags_ = static_cast<std::uint16_t>(entry.Flags & 0xFFFF);
  if (flags_ & (cfTwoSchemas | cfCustomerOnly)) {
    schemas_[1] = state_.CustomerCode;
    stamps_[1] = "0";
  }
  schemas_[0] = std::string(kMainSchema);
  stamps_[0] = "0";
  // The first table object opens the store.
  if (!state_.Server) state_.Server = std::make_unique<SqliteStore>();
  tableName_ = TableObjectName(recordClass_);
  // The service name starts out as the table name but can be changed later; SQL goes on using the
  // name derived from recordClass_.
  serviceName_ = tableName_;
  // This has to follow the opening of the store, because Store() dereferences state_.Server.
  if (creation == TTableCreation::Now) CreateStoreTable(Store(), value);
}

TBasicData::~TBasicData() = default;

const SqliteStore& TBasicData::Store() const { return *state_.Server; }

std::string TBasicData::SqlName() const { return SqlTableName(recordClass_); }

std::string TBasicData::ServiceName() const {
  std::lock_guard lock(lock_);
  return serviceName_;
}

void TBasicData::SetServiceName(const std::string& name) {
  std::lock_guard lock(lock_);
  serviceName_ = name;
}

bool TBasicData::IsMultiLang() const { return IsMultiLangTable(loadData_); }

std::uint16_t TBasicData::Flags() const {
  std::lock_guard lock(lock_);
  return flags_;
}

void TBasicData::SetPulled(bool pulled) {
  std::lock_guard lock(lock_);
  if (pulled) {
    flags_ |= cfPulled;
  } else {
    flags_ &= static_cast<std::uint16_t>(~cfPulled);
  }
}

// The flag is cut to 16 bits, so a higher bit would change nothing.
void TBasicData::SetFlag(std::uint32_t flag, bool on) {
  std::lock_guard lock(lock_);
  if (on) {
    flags_ |= static_cast<std::uint16_t>(flag);
  } else {
    flags_ &= static_cast<std::uint16_t>(~flag);
  }
}

std::string TBasicData::GetSchema(int index) const {
  if (index < 0 || index > 1) return {};
  std::lock_guard lock(lock_);
  return schemas_[index];
}

void TBasicData::SetSchema(int index, const std::string& name) {
  if (index < 0 || index > 1) return;
  std::lock_guard lock(lock_);
  schemas_[index] = name;
}

std::string TBasicData::GetLastModifieddate(int index) const {
  if (index < 0 || index > 1) return {};
  std::lock_guard lock(lock_);
  return stamps_[index];
}

void TBasicData::SetLastModifiedDate(int index, const std::string& value) {
  if (index < 0 || index > 1) return;
  // An empty value asks for the stamp to be worked out from the rows. ComputeStamp takes lock_
  // itself, so it is called before the guard below.
  if (value.empty()) {
    ComputeStamp(index);
    return;
  }
  std::lock_guard lock(lock_);
  stamps_[index] = value;
}

// Rows with IDs below the own-ID bound count for index 0, the rest for index 1. Max over no rows
// gives null, which becomes "0". The query runs before lock_ is taken, so readers of the other
// fields don't wait for the store.
void TBasicData::ComputeStamp(int index) {
  const std::string sql = "SELECT Max(lastmodifieddate) from '" + SqlName() + "' where ID " +
                          (index == 0 ? "< " : ">= ") + std::string(kOwnIdBoundText);
  const std::optional<std::string> stamp = Store().QueryText(sql);
  std::lock_guard lock(lock_);
  stamps_[index] = stamp && !stamp->empty() ? *stamp : "0";
}

// Any schema name other than the main one is taken as the customer's, index 1.
std::string TBasicData::GetLastModifieddateS(const std::string& schema) const {
  return GetLastModifieddate(schema == kMainSchema ? 0 : 1);
}

void TBasicData::SetLastModifiedDateS(const std::string& schema, const std::string& value) {
  SetLastModifiedDate(schema == kMainSchema ? 0 : 1, value);
}

std::string TBasicData::GetSchemaOfID(std::int64_t id) const {
  const std::uint16_t flags = Flags();
  // Customer-only tables use the customer schema for every ID; tables with two schemas decide by
  // the ID, where the bound itself already belongs to the customer. All others use the main
  // schema.
  const bool customer = (flags & cfCustomerOnly) || ((flags & cfTwoSchemas) && id >= kOwnIdBound);
  return GetSchema(customer ? 1 : 0);
}

// Also refreshes rowCount_, so a call matters even when its result is ignored, as in MergeRows.
std::int64_t TBasicData::Count() {
  const std::int64_t n = Store().QueryInt64("select count(*) from " + SqlName()).value_or(0);
  rowCount_.store(n);
  return n;
}

std::int64_t TBasicData::GetLastRowID() const {
  const std::optional<std::string> text =
      Store().QueryText("select rowid from " + SqlName() + " order by rowid desc limit 1");
  if (!text) return 0;
  std::int64_t id = 0;
  // An empty table and a rowid that can't be read as a number both give 0.
  return TryTextToInt64(*text, id) ? id : 0;
}

std::string TBasicData::ExecuteValue(const std::string& sql) const {
  return Store().QueryText(sql).value_or(std::string());
}

bool TBasicData::EmptyTable() {
  {
    // Every row goes, also rows of the multi-language table without an identifier.
    auto lock = Store().Acquire();
    Store().Execute("delete from " + SqlName());
    // SQLITE_SEQUENCE holds SQLite's AUTOINCREMENT counters; set back to 0, new rows are numbered
    // from 1 again. The merge hook doesn't run for emptying, so follow-up work is left to the
    // caller.
    Store().Execute("UPDATE SQLITE_SEQUENCE SET SEQ=0 WHERE NAME=?", {std::string_view(SqlName())});
  }
  return Count() == 0;
}

bool TBasicData::DeleteOwnRows() {
  try {
    Store().Execute("delete from " + SqlName() + " where rowid >= ?", {kOwnIdBound});
    return true;
  } catch (const ETolvaException&) {
    // A failed delete is reported as false and not raised, unlike in DeleteRow, where the
    // exception reaches the caller.
    return false;
  }
}

void TBasicData::DeleteRow(std::int64_t id) {
  // Rows of a multi-language table may lack an identifier, so there the ID is matched against the
  // rowid. rowCount_ keeps its value until the next Count, which a following MergeRows makes.
  Store().Execute("delete from " + SqlName() + (IsMultiLang() ? " where rowid = ?" : " where id = ?"), {id});
}

// The "v" field of the translator entry "userlist" holds a JSON array: its first member names the
// origin of IDs below the bound, its second that of own IDs. A missing entry, unreadable JSON or a
// short array gives an empty text.
std::string TBasicData::GetOriginText(std::int64_t id) const {
  const std::optional<std::string> list = TranslatorField(registry_, "userlist", "v");
  if (!list) return {};
  boost::system::error_code ec;
  const json::value parsed = json::parse(*list, ec);
  const json::array* entries = ec ? nullptr : parsed.if_array();
  const std::size_t at = id < kOwnIdBound ? 0 : 1;
  if (!entries || entries->size() <= at) return {};
  return JsonValueToUTF8((*entries)[at]);
}

bool TBasicData::LoadHistory(std::int64_t id, const std::string& schema, THistoryLog log, TNoHistory none) {
  std::string s;
  // For a real row the schema follows from its ID, and the schema argument is ignored. It counts
  // only for an ID of 0 or less, with schema 0 as the fallback.
  if (id > 0) {
    s = GetSchemaOfID(id);
  } else {
    s = schema.empty() ? GetSchema(0) : schema;
  }
  return registry_.GetHistory(loadData_, ServiceName(), s, id, log, none);
}

void TBasicData::RefreshColumnsInfo() {
  // The columns are loaded and adjusted in a local copy and swapped in at the end, so readers on
  // other threads see the old set or the finished one.
  TColumnsInfo cols = registry_.LoadColumns(tableName_, std::string());
  if (tableName_ == "files") {
    for (TColumnInfo& c : cols)
      if (c.FieldName == "no") c.Alignment = 0;
  }
  SetColumnsInfo(std::move(cols));
}

TColumnsInfo TBasicData::ColumnsInfo() const {
  std::lock_guard lock(lock_);
  return columns_;
}

void TBasicData::SetColumnsInfo(TColumnsInfo cols) {
  std::lock_guard lock(lock_);
  columns_ = std::move(cols);
}

LoadData TBasicData::AouListLD() const {
  return IsDataFileTable(loadData_) ? AouListOf(loadData_) : ldNone;
}

std::string TBasicData::OtherLanguage() const {
  std::lock_guard lock(lock_);
  return otherLanguage_;
}

void TBasicData::SetOtherLanguage(const std::string& language) {
  std::lock_guard lock(lock_);
  otherLanguage_ = language;
}

void TBasicData::SetMergeHook(TMergeHook hook) {
  std::lock_guard lock(lock_);
  mergeHook_ = std::move(hook);
}

// Copies flags and index fields under one lock, so a query is built from values that belong
// together even while another thread changes the columns.
TQueryTable TBasicData::QueryTarget() const {
  std::lock_guard lock(lock_);
  TQueryTable t;
  t.name = tableName_;
  t.twoSchemas = (flags_ & cfTwoSchemas) != 0;
  t.indexCharField = GetIndexField(columns_, TIndexField::Text);
  t.indexIntField = GetIndexField(columns_, TIndexField::Number);
  return t;
}

void TBasicData::MergeRows(std::string_view text, std::int64_t& highestStamp, TUpdateRecordArray& actions,
                           TMergeMode mode) {
  // Runs after success and failure alike, since a merge that fails midway may already have changed
  // rows; the count and the hook then cover the actions recorded so far.
  auto finish = [&] {
    Count();
    TMergeHook hook;
    {
      std::lock_guard lock(lock_);
      // The hook is copied and called without lock_ held, because follow-up work may call methods
      // of this same table that take the lock, such as SetColumnsInfo.
      hook = mergeHook_;
    }
    if (hook) hook(loadData_, actions);
  };
  try {
    MergeServiceRows(Store(), loadData_, text, highestStamp, actions, mode);
  } catch (...) {
    finish();
    // The caller still gets the original exception, after the follow-up work is done.
    throw;
  }
  finish();
}

void TBasicData::UpdateRows(std::string_view text, std::int64_t& highestStamp, TUpdateRecordArray& actions) {
  MergeRows(text, highestStamp, actions, TMergeMode::Update);
}

// Merges documents made by the program itself, after emptying the table if start asks for it. The
// highest stamp is dropped: neither this nor MergeRows writes stamps_, so a caller that needs the
// new stamp sets it through SetLastModifiedDate.
void TBasicData::FillRows(const json::array& documents, TFillStart start, const std::string& language) {
  if (start == TFillStart::Empty) EmptyTable();
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  MergeRows(FillRowsText(documents, language), stamp, actions, TMergeMode::Insert);
}
