// Record saves and deletes: "updatedata" (direct on "api/db/", asynchronous
// on "api/script/"), with the file orders of its "upload" member.
#include <boost/json.hpp>
#include <algorithm>
#include <filesystem>
#include <set>

#include "client/service_answer.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "data_file_orders.h"
#include "service_call.h"
#include "service_files.h"
#include "user_saves.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// One checked row order: ReadWrite fills it and RunWrites carries it out. A delete sets only the
// table, the schema, "remove" and the row's ID; the other row fields keep their defaults.
struct Write {
  std::string table, schema;
  bool remove = false;
  TServiceRow row;
};

// One checked file order. The command 'a' moves an uploaded file in, 'd' deletes, 'c' copies and
// 'r' renames; "uf" names the file worked on and "nf" its new name, which may be empty.
struct FileOrder {
  char cmd;
  std::string typ, uf, nf;
  std::string from;  // the account whose file a copy reads: the caller's or the shared one
};

// The right a table needs to be written; administrators pass every check.
std::int64_t RequiredRight(const std::string& table) {
  static const std::pair<const char*, std::int64_t> kTables[] = {
      {"users", kRightAdmUsers},  {"company", kRightAdmin},        {"infomail", kRightAdmin},
      {"files", kRightFiles},      {"addon", kRightFiles},          {"eccs", kRightCiselnik},
      {"producer", kRightCiselnik}, {"msds", kRightCiselnik},       {"msdscategory", kRightCiselnik},
      {"svhc", kRightCiselnik},    {"msdstemplate", kRightCiselnik}, {"msds_templatetext", kRightCiselnik},
      {"colors_msds", kRightCiselnik}, {"classi", kRightCiselnik},  {"msdsmixture", kRightCiselnik},
      {"view", kRightCiselnik},    {"lstatus", kRightCiselnik},     {"usage", kRightCiselnik},
      {"storage", kRightCiselnik}, {"distributor", kRightCiselnik}, {"cars", kRightCiselnik},
      {"report", kRightCiselnik},  {"eccsinfo", kRightCiselnik},    {"addoncategory", kRightCiselnik},
      {"person", kRightCiselnik}};
  for (const auto& [name, right] : kTables)
    if (table == name) return right;
  // The suffix has 8 characters, so the length test asks for a name in front of it; a table called
  // just "_aoulist" falls through to the edit right.
  if (table.size() > 8 && table.ends_with("_aoulist")) return kRightCiselnik;
  return kRightEdit;
}

// Rights are bit masks: one shared bit is enough, and the administrator bit passes whatever is
// needed.
bool HasRight(std::int64_t rights, std::int64_t needed) {
  return (rights & kRightAdmin) || (rights & needed);
}

// A customer writes the tables it has, the two-schema tables of the global
// data, and the tables of its data files (named by "filename" in its "files").
bool WritableTable(TServiceDatabase& db, const std::string& schema, const std::string& table) {
  if (db.TableExists(schema, table) || db.TableExists(std::string(kGlobalSchema), table)) return true;
  // The query below reads the customer's "files" table, so a schema without one has to be answered
  // first.
  if (!db.TableExists(schema, "files")) return false;
  std::string file = table;
  // A workplace list is writable if its data file is known: "paints_aoulist" is cut from 14 to 6
  // characters and looked up as "paints".
  if (file.ends_with("_aoulist")) file.resize(file.size() - 8);
  return db.Reader()
      .QueryInt64("SELECT 1 FROM " + QualifiedTable(schema, "files") +
                      " WHERE JsonGet(Data, 'filename') = ?",
                  {std::string_view(file)})
      .has_value();
}

// Turns one entry of the request into a Write or throws at the first rule it breaks. The order
// matters: schema and table name are checked before they reach a database lookup, and the right
// before the row itself is looked at. "n" counts from 0, the messages from 1.
Write ReadWrite(const TServiceCall& call, const json::value& item, std::size_t n) {
  const std::string where = "updatedata row " + std::to_string(n + 1) + ": ";
  if (!item.is_object()) throw TRefusal(400, where + "not an object");
  const auto& o = item.as_object();
  Write w;
  w.table = TextOf(o, "t");
  w.schema = TextOf(o, "s");
  RequireOwnSchema(call, w.schema);
  if (!TServiceDatabase::ValidName(w.table)) throw TRefusal(400, where + "invalid table name");
  auto& db = call.service.Database();
  if (!WritableTable(db, w.schema, w.table))
    throw TRefusal(403, where + "unknown table \"" + w.table + "\"");
  // Users write their own row of "users"; the row's own check says what they may change.
  if (w.table == "users" ? !MayWriteUsers(call.caller) : !HasRight(call.caller.access.level, RequiredRight(w.table)))
    throw TRefusal(403, where + "user \"" + call.caller.user + "\" may not write \"" + w.table + "\"");
  // A missing ID reads as -1. Zero and negative IDs stand for a new record throughout, so the
  // range checks below let them pass.
  w.row.id = IntegerOf(o, "id", -1);
  // Only "state" 0 deletes; an entry without "state" counts as 1 and is saved.
  w.remove = IntegerOf(o, "state", 1) == 0;
  if (w.row.id > 0 && w.row.id < kFirstOwnID)
    throw TRefusal(403, where + "IDs below 2000000 are global data");
  if (w.row.id > kLastOwnID)
    throw TRefusal(403, where + "ID " + std::to_string(w.row.id) + " lies outside the customer's range");
  if (w.remove) {
    // A delete needs an ID and an existing row. RunWrites tests the row again, because it may be
    // gone by the time the write runs.
    if (w.row.id <= 0 || !db.Row(w.schema, w.table, w.row.id))
      throw TRefusal(404, where + "no row " + std::to_string(w.row.id) + " to delete");
    if (w.table == "users") CheckUserRowWrite(call, w.schema, w.row.id, {}, true);
    return w;
  }
  const json::value* data = o.if_contains("data");
  // The object may come bare or as the only element of an array: [{"a":1}] is read as {"a":1},
  // while an array of two is refused below.
  if (data && data->is_array() && data->as_array().size() == 1) data = &data->as_array()[0];
  if (!data || !data->is_object()) throw TRefusal(400, where + "\"data\" must hold one object");
  w.row.data = json::serialize(*data);
  // Without "lang" the row is stored under "A", the mark for a row that serves every language.
  w.row.lang = o.contains("lang") ? TextOf(o, "lang") : "A";
  if (w.row.lang.empty() || w.row.lang.size() > 8) throw TRefusal(400, where + "invalid \"lang\"");
  // An index value that is not text is kept as its JSON text, so the number 12 becomes "12".
  if (const auto* ic = o.if_contains("indexchar"))
    w.row.indexChar = ic->is_string() ? std::string(ic->as_string()) : json::serialize(*ic);
  w.row.indexInt = IntegerOf(o, "indexint", 0);
  if (w.table == "users") CheckUserRowWrite(call, w.schema, w.row.id, w.row.data, false);
  return w;
}

// Reads and checks the file orders without changing a file; ApplyFileOrders carries them out
// later. The "upload" member may be an array, an object with a "files" array, or one single order.
std::vector<FileOrder> ReadFileOrders(const TServiceCall& call) {
  std::vector<FileOrder> orders;
  if (!call.envelope.upload) return orders;
  const json::value& upload = *call.envelope.upload;
  const json::array* list = nullptr;
  json::array single;
  if (upload.is_array()) {
    list = &upload.as_array();
  } else if (const auto* files = upload.as_object().if_contains("files"); files && files->is_array()) {
    list = &files->as_array();
  } else {
    // The lone order is wrapped in an array so that one loop serves all forms; "single" is
    // declared outside this branch because "list" keeps pointing to it.
    single.push_back(upload);
    list = &single;
  }
  for (const auto& item : *list) {
    // Password orders go with the user row (user_saves.h).
    if (IsPasswordEntry(item)) continue;
    if (!HasRight(call.caller.access.level, kRightFiles))
      throw TRefusal(403, "upload: user \"" + call.caller.user + "\" may not change files");
    if (!item.is_object()) throw TRefusal(400, "upload: an entry is not an object");
    const auto& o = item.as_object();
    FileOrder order;
    const std::string cmd = TextOf(o, "cmd");
    // The length test is needed besides the letter test, which looks at the first character only:
    // "ad" would otherwise pass as 'a'.
    if (cmd.size() != 1 || std::string_view("adcr").find(cmd[0]) == std::string_view::npos)
      throw TRefusal(400, "upload: unknown command \"" + cmd + "\"");
    order.cmd = cmd[0];
    order.typ = TextOf(o, "typ");
    // The kind becomes a folder name in ApplyFileOrders, so an unknown one must stop here.
    if (!IsServiceFileKind(order.typ)) throw TRefusal(400, "upload: unknown kind \"" + order.typ + "\"");
    const std::string lic = TextOf(o, "lic", false), olic = TextOf(o, "olic", false);
    // A copy may read the shared files every customer sees; nothing else leaves the caller's own.
    const bool sharedSource = order.cmd == 'c' && olic == kGlobalSchema;
    // Empty "lic" and "olic" mean the caller's own files. A filled one must name the caller's
    // customer, except the "olic" of a copy from the shared files.
    if ((!lic.empty() && lic != call.caller.lic) || (!olic.empty() && olic != call.caller.lic && !sharedSource))
      throw TRefusal(403, "upload: files of another customer");
    order.from = sharedSource ? olic : call.caller.lic;
    order.uf = o.contains("uf") && o.at("uf").is_string() ? std::string(o.at("uf").as_string()) : "";
    order.nf = o.contains("nf") && o.at("nf").is_string() ? std::string(o.at("nf").as_string()) : "";
    // Both names are later joined to folder paths, so each is checked here. An empty "nf" is
    // allowed, and a name that is missing or not text reads as empty.
    if (!SafeFileName(order.uf) || (!order.nf.empty() && !SafeFileName(order.nf)))
      throw TRefusal(515, "upload: invalid file name");
    if (order.cmd == 'a') {
      // For 'a' the "uf" is the name of an upload: it must belong to this customer and already lie
      // in the upload area as a regular file.
      if (RemoteNameOwner(order.uf) != call.caller.lic ||
          !fs::is_regular_file(call.service.Uploads().PathOf(call.caller.lic, order.uf)))
        throw TRefusal(514, "upload: file \"" + order.uf + "\" was not uploaded");
      // The uploader is compared as customer and user in lower case, so "ABC" and "Eva" give
      // "abc/eva" however the login was typed.
      if (!call.service.Uploads().StartedBy(call.caller.lic, order.uf,
                                            LowerUTF8(call.caller.lic) + "/" + LowerUTF8(call.caller.user)))
        throw TRefusal(403, "upload: file \"" + order.uf + "\" was uploaded by another user");
    }
    orders.push_back(std::move(order));
  }
  return orders;
}

// Carries out the orders in the sequence given, so a later one can use the result of an earlier
// one. A failure throws, which keeps RunWrites from reaching its commit.
void ApplyFileOrders(const TServiceCall& call, const std::vector<FileOrder>& orders) {
  for (const auto& order : orders) {
    const fs::path folder = call.service.FilesRoot() / call.caller.lic / order.typ;
    fs::create_directories(folder);
    // Without a new name the file keeps its own: "uf" "a.pdf" with an empty "nf" ends as "a.pdf"
    // in the kind's folder.
    const fs::path target = folder / (order.nf.empty() ? order.uf : order.nf);
    const fs::path source = call.service.FilesRoot() / order.from / order.typ / order.uf;
    std::error_code ec;
    switch (order.cmd) {
      // A rename cannot cross file systems, so the upload area and the files root must share one;
      // otherwise "ec" is set and the order is refused.
      case 'a': fs::rename(call.service.Uploads().PathOf(call.caller.lic, order.uf), target, ec); break;
      // Deleting a file that is not there sets no error, so the order counts as done.
      case 'd': fs::remove(folder / order.uf, ec); break;
      case 'c':
        // A copy without a new name or without an existing source is skipped silently, and the
        // request goes on.
        if (!order.nf.empty() && fs::exists(source)) {
          auto& uploads = call.service.Uploads();
          // The quota may be reached but not passed: with 80 held of 100, a file of 20 is copied
          // and one of 21 refused. The size of a file being overwritten is not deducted.
          if (uploads.Held(call.caller.lic) + fs::file_size(source, ec) > uploads.Quota())
            throw TRefusal(413, "upload: the customer's file quota of " + std::to_string(uploads.Quota()) +
                                    " bytes is used up");
          fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        }
        break;
      case 'r':
        // As with a copy, a missing file or new name makes this order do nothing.
        if (!order.nf.empty() && fs::exists(folder / order.uf)) fs::rename(folder / order.uf, target, ec);
        break;
    }
    if (ec) throw TRefusal(515, "upload: " + ec.message());
  }
}

// Checks everything first, so a refused request stores nothing.
std::vector<Write> ReadWrites(const TServiceCall& call) {
  if (call.envelope.data.empty()) throw TRefusal(400, "updatedata: no rows");
  // Parsing keeps the last of two equal member names; a user row read another
  // way could see the first, so a save of user rows holds each name once.
  const bool savesUsers = std::any_of(call.envelope.data.begin(), call.envelope.data.end(), [](const json::value& v) {
    const auto* table = v.is_object() ? v.as_object().if_contains("t") : nullptr;
    return table && *table == "users";
  });
  // The raw request text is searched, since the parsed rows no longer show a repeat. It covers the
  // whole body, so a repeat outside the user rows refuses the save too.
  if (savesUsers && JsonHasRepeatedMember(call.request.body))
    throw TRefusal(400, "updatedata: an object of the request names a member twice");
  std::vector<Write> writes;
  for (std::size_t i = 0; i < call.envelope.data.size(); ++i)
    writes.push_back(ReadWrite(call, call.envelope.data[i], i));
  return writes;
}

// The language rows of a new record come in one request, each without an ID:
// they are one record, so the rows after the first take the ID given to it.
// A second row in a language already taken starts another record.
class NewRecordIDs {
 public:
  // Gives the ID a new row should share, or 0 when it starts a record of its own. For rows "cs",
  // "en", "cs" without IDs, the first gets 0 and is stored under a new ID, "en" joins that ID, and
  // the second "cs" gets 0 again.
  std::int64_t Joining(const Write& w) const {
    for (const auto& r : records_)
      if (r.table == w.table && r.schema == w.schema && !r.languages.contains(w.row.lang)) return r.id;
    return 0;
  }
  // To be called after the row is stored, with the ID it was stored under; the next Joining relies
  // on it.
  void Note(const Write& w, std::int64_t id) {
    for (auto& r : records_)
      if (r.table == w.table && r.schema == w.schema && r.id == id) {
        r.languages.insert(w.row.lang);
        return;
      }
    // The newest record of a table is the one its next rows join.
    std::erase_if(records_, [&](const Record& r) { return r.table == w.table && r.schema == w.schema; });
    records_.push_back({w.table, w.schema, id, {w.row.lang}});
  }

 private:
  struct Record {
    std::string table, schema;
    std::int64_t id = 0;
    std::set<std::string> languages;
  };
  // Holds at most one record for a table and schema, because Note drops the former one before
  // adding, so Joining cannot meet two candidates.
  std::vector<Record> records_;
};

// One request, one transaction: a failure anywhere stores none of its rows.
// The file orders run last, inside it, so a refused order undoes the rows.
json::array RunWrites(const TServiceCall& call, const std::vector<Write>& writes,
                      const std::vector<FileOrder>& orders, const std::vector<TPasswordOrder>& passwords,
                      const TOperationRegistry::PartialSink* sink) {
  auto& db = call.service.Database();
  std::vector<std::int64_t> userIDs;
  for (const auto& w : writes)
    if (w.table == "users" && w.schema == call.caller.lic && !w.remove && w.row.id > 0) userIDs.push_back(w.row.id);
  // The old user names have to be read before the rows are overwritten; ApplyPasswordOrders gets
  // old and new names together.
  std::vector<TUserNameChange> userNames = UserNamesBefore(call, call.caller.lic, userIDs);
  // Stays blank unless a user row without an ID is stored below.
  TUserNameChange newUser;
  TWriteTransaction batch(db.Store());
  // An operation may start well after its request was checked, so the caller's rights are asked
  // for again, now inside the transaction.
  RequireRightsStillHeld(call);
  json::array answer;
  std::vector<std::string> written;
  NewRecordIDs newIDs;
  for (const auto& w : writes) {
    json::object row;
    if (w.remove) {
      // The row can go between the request's check and this write: another
      // operation queued before this one deleted it.
      if (!db.DeleteRow(w.schema, w.table, w.row.id, call.caller.user))
        throw TRefusal(404, "updatedata: no row " + std::to_string(w.row.id) + " to delete");
      // The request's row holds little more than the ID, so the answer for a delete is that ID
      // with a fresh stamp.
      TServiceRow gone = w.row;
      gone.lastModified = db.NextStamp();
      row = TServiceDatabase::RowJson(gone, true);
    } else {
      TServiceRow target = w.row;
      // Only the copy takes the joined ID. The request's own ID stays at zero or below, which is
      // how the tests further down still recognise a new row.
      if (target.id <= 0) target.id = newIDs.Joining(w);
      TServiceRow stored = db.WriteRow(w.schema, w.table, target, call.caller.user, kFirstOwnID);
      // A new data file: its tables, and the copy or merge it orders.
      if (w.table == "files" && w.row.id <= 0 && w.schema != kGlobalSchema)
        stored = ApplyDataFileOrders(call, w.schema, stored);
      if (w.row.id <= 0) newIDs.Note(w, stored.id);
      if (w.table == "users" && w.schema == call.caller.lic) {
        if (w.row.id <= 0) newUser = {stored.id, {}, UserNameOfData(stored.data)};
        for (auto& change : userNames)
          if (change.id == stored.id) change.newName = UserNameOfData(stored.data);
      }
      row = TServiceDatabase::RowJson(stored);
    }
    written.push_back(w.table + ":" + std::to_string(row.at("id").as_int64()));
    // Looked up anew for each row, because adding a group can move the others and leave an older
    // pointer dangling. Rows for tables a, b, a give two groups, a with two rows and b with one.
    json::object* group = nullptr;
    for (auto& g : answer)
      if (g.as_object().at("table") == w.table.c_str() && g.as_object().at("schema") == w.schema.c_str())
        group = &g.as_object();
    if (!group) {
      answer.push_back(TableAnswer(w.table, w.schema, {}));
      group = &answer.back().as_object();
    }
    group->at("Rows").as_array().push_back(std::move(row));
  }
  ApplyFileOrders(call, orders);
  // Comes after the rows because it needs the IDs and names the loop has just filled in.
  ApplyPasswordOrders(call, passwords, userNames, newUser);
  batch.Commit();
  // Reported only after the commit, so a polling client is not told of a row that could still be
  // undone. An item reads like "users:2000005".
  if (sink)
    for (const auto& item : written) (*sink)(json::value(item));
  return answer;
}
}  // namespace

// All three readers finish before the first write, and outside the "try", so only a failure while
// writing is turned into the 409 answer.
TServiceResponse FnUpdateData(const TServiceCall& call) {
  const auto writes = ReadWrites(call);
  const auto orders = ReadFileOrders(call);
  const auto passwords = ReadPasswordOrders(call);
  try {
    return OkAnswer(RunWrites(call, writes, orders, passwords, nullptr));
  } catch (const ETolvaException& e) {
    throw TRefusal(409, std::string("updatedata: nothing stored: ") + e.what());
  }
}

// Runs the same checks within the request, so a faulty order is refused at once; only RunWrites is
// put off. The client gets an "oid" and asks for the outcome through FnOid.
TServiceResponse FnUpdateDataAsync(const TServiceCall& call) {
  auto writes = ReadWrites(call);
  auto orders = ReadFileOrders(call);
  auto passwords = ReadPasswordOrders(call);
  // The operation outlives this request: it keeps copies of what it needs.
  auto envelope = std::make_shared<TParsedEnvelope>(call.envelope);
  auto caller = std::make_shared<TCaller>(call.caller);
  auto request = std::make_shared<TServiceRequest>(call.request);
  // The service is captured by reference, unlike the copies above, so it has to outlive its
  // operations.
  TDataService& service = call.service;
  const std::string oid = service.Operations().Start(
      OperationOwner(*caller), [&service, envelope, caller, request, writes = std::move(writes),
                    orders = std::move(orders), passwords = std::move(passwords)](
                       const TOperationRegistry::PartialSink& sink) {
        // The call is put together again from the captured copies, since the original belongs to a
        // request that may be finished by now.
        const TServiceCall later{service, *request, *envelope, *caller};
        return json::value(RunWrites(later, writes, orders, passwords, &sink));
      },
      TOperationRegistry::TKind::Write);
  // An empty "oid" means the operation was not started, so nothing will be written.
  if (oid.empty()) throw TRefusal(503, "too many operations running");
  return StateAnswer(TServiceResult::Pending, json::object{{"oid", oid}});
}

// Answers a poll for operations started here or by FnTranslate. The owner is formed by
// OperationOwner as at the start, so that both sides agree. A failed operation gives an error
// answer with its payload, and with a general text if it left none.
TServiceResponse FnOid(const TServiceCall& call) {
  const std::string oid = TextOf(PayloadObject(call), "oid");
  auto poll = call.service.Operations().Poll(oid, OperationOwner(call.caller));
  if (poll.state == TServiceResult::Error) {
    TServiceResponse r;
    r.body = MakeErrorAnswer(poll.error.empty() ? "operation failed" : poll.error, poll.payload);
    return r;
  }
  return StateAnswer(poll.state, poll.payload);
}
