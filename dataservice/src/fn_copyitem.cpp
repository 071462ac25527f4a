// "copyitem": one item of a register file copied or moved into a register
// file of the same customer; answers the new row as a table answer.
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>

#include "register_files.h"
#include "service_call.h"
#include "service_database.h"

namespace json = boost::json;

namespace {

// Matches the name exactly and returns a reference into the caller's vector, so that vector has to
// outlive the result. An unknown name ends in a 404, so callers need no check of their own.
const TRegisterFile& CopyItemFile(const std::vector<TRegisterFile>& files, const std::string& table) {
  for (const TRegisterFile& file : files)
    if (file.fileName == table) return file;
  throw TRefusal(404, "copyitem: no register file \"" + table + "\"");
}

// The next free product number of a file: above every numeric "prod_id".
std::int64_t NextProductNumber(const TServiceDatabase& db, const std::string& schema, const std::string& table) {
  // Starting from 0 makes the first number 1 in a file with no rows or no positive numbers.
  std::int64_t highest = 0;
  for (const json::value& row : db.RowsSince(schema, table, 0, {})) {
    const json::object& o = row.as_object();
    const auto* data = o.if_contains("data");
    const auto* number = data && data->is_object() ? data->as_object().if_contains("prod_id") : nullptr;
    std::int64_t value = 0;
    if (number && number->is_string()) {
      const std::string_view text = number->as_string();
      // Only leading digits count: "12a" gives 12, while "A12" or a number too large for 64 bits
      // leaves value at 0, which cannot raise the maximum.
      std::from_chars(text.data(), text.data() + text.size(), value);
    } else if (number && number->is_int64()) {
      value = number->as_int64();
    }
    highest = std::max(highest, value);
  }
  // Gaps are not refilled: rows with "7", 12 and "x3" give 13.
  return highest + 1;
}

// The workplace assignments the copy keeps: none without "addaou"; those the
// target file knows, with their amounts only with "useaou".
json::array CopiedAssignments(const TServiceDatabase& db, const std::string& schema, const std::string& target,
                              const json::value* assignments, bool addAou, bool useAou) {
  json::array kept;
  // These cases return an empty array, not null, so the copy still gets a list in "aou".
  if (!addAou || !assignments || !assignments->is_array()) return kept;
  const std::string aouList = target + "_aoulist";
  for (const json::value& entry : assignments->as_array()) {
    // The id is read from element 0 below, so an entry without one is dropped first.
    if (!entry.is_array() || entry.as_array().empty()) continue;
    json::array copy = entry.as_array();
    std::int64_t aou = 0;
    if (copy[0].is_string()) {
      const std::string_view text = copy[0].as_string();
      std::from_chars(text.data(), text.data() + text.size(), aou);
    } else if (copy[0].is_int64()) {
      aou = copy[0].as_int64();
    }
    // An id that was neither text nor integer is still 0 here and drops out before the database is
    // asked. The list table's existence is tested before its row is looked up.
    if (aou <= 0 || !db.TableExists(schema, aouList) || !db.Row(schema, aouList, aou)) continue;
    // Element 0, the id, stays and the entry keeps its length: ["5","2","3"] becomes
    // ["5","0","0"].
    if (!useAou)
      for (std::size_t i = 1; i < copy.size(); ++i) copy[i] = "0";
    kept.push_back(std::move(copy));
  }
  return kept;
}

}  // namespace

// data: {"operation": "copy"/"move", "id", "ss", "source", "ts", "target", "addaou", "useaou"}.
TServiceResponse FnCopyItem(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string operation = TextOf(body, "operation");
  if (operation != "copy" && operation != "move") throw TRefusal(400, "copyitem: unknown operation \"" + operation + "\"");
  const bool move = operation == "move";
  // A missing id becomes -1 and meets the same refusal as zero or a negative one.
  const std::int64_t id = IntegerOf(body, "id", -1);
  if (id <= 0) throw TRefusal(400, "copyitem: no item \"id\"");
  const std::string sourceSchema = TextOf(body, "ss");
  const std::string targetSchema = TextOf(body, "ts");
  RequireOwnSchema(call, sourceSchema);
  RequireOwnSchema(call, targetSchema);
  if (sourceSchema != targetSchema) throw TRefusal(400, "copyitem: items stay within one customer");
  // Either right is enough; a copy needs the same rights as a move.
  if (!(call.caller.access.level & (kRightEdit | kRightAdmin))) throw TRefusal(403, "copyitem: editing is not allowed");
  auto& db = call.service.Database();
  // source and target below refer into this vector, so it must stay alive and unchanged. One list
  // serves both because the schemas are equal.
  const std::vector<TRegisterFile> files = RegisterFilesOf(db, sourceSchema);
  const std::string sourceTable = TextOf(body, "source");
  const std::string targetTable = TextOf(body, "target");
  const TRegisterFile& source = CopyItemFile(files, sourceTable);
  const TRegisterFile& target = CopyItemFile(files, targetTable);
  // Copying within one file is allowed and yields a second row with its own number.
  if (move && sourceTable == targetTable) throw TRefusal(400, "copyitem: an item cannot move into its own file");
  // A user limited to some companies copies only between their files.
  if (!call.caller.access.HoldsCompany(source.company) || !call.caller.access.HoldsCompany(target.company))
    throw TRefusal(403, "copyitem: the file belongs to another company");
  const std::optional<TServiceRow> row = db.Row(sourceSchema, sourceTable, id);
  if (!row) throw TRefusal(404, "copyitem: no item " + std::to_string(id) + " in \"" + sourceTable + "\"");

  json::value data = ParseClientJson(call, row->data, "copyitem: the item");
  if (!data.is_object()) throw TRefusal(500, "copyitem: the stored item is not an object");
  json::object& item = data.as_object();
  const std::int64_t number = NextProductNumber(db, targetSchema, targetTable);
  // A moved item is renumbered too; its old number is not carried over.
  item["prod_id"] = std::to_string(number);
  // The new list is complete before the assignment replaces the old one it was read from. An item
  // without "aou" gains an empty list.
  item["aou"] = CopiedAssignments(db, targetSchema, targetTable, item.if_contains("aou"),
                                  IntegerOf(body, "addaou", 0) == 1, IntegerOf(body, "useaou", 0) == 1);
  item.erase("mark");

  // The write and the delete share this transaction, and Commit is reached only when both went
  // through; a failed delete throws before it.
  TWriteTransaction both(db.Store());
  TServiceRow copy;
  copy.lang = row->lang;
  // item refers into data, so the changes made above are part of this text.
  copy.data = json::serialize(data);
  copy.indexChar = row->indexChar;
  // Same value as the "prod_id" text set above; the two have to stay equal.
  copy.indexInt = number;
  const TServiceRow stored = db.WriteRow(targetSchema, targetTable, copy, call.caller.user, kFirstOwnID);
  // For a copy the condition stops at move, so the source row is left alone.
  if (move && !db.DeleteRow(sourceSchema, sourceTable, id, call.caller.user))
    throw TRefusal(404, "copyitem: item " + std::to_string(id) + " went meanwhile");
  both.Commit();
  return OkAnswer(json::array{TableAnswer(targetTable, targetSchema, json::array{TServiceDatabase::RowJson(stored)})});
}
