/*
 * Keeps the queue of file operations that go with a change to a row and turns it into the JSON
 * list for the service. New files enter through AddFileUpload as pending adds, and
 * UpdateUploadProgress completes them when their upload ends. For a delete or copy,
 * BuildFileUploads reads the row's stored files from its table and queues them with nothing
 * pending. FileUploadsToJSON then writes the entries whose command is not fcNone, so it should run
 * once HasPendingUpload is false for the kind.
 */
#include "store/file_upload.h"

#include <boost/json.hpp>

#include "client/service_result.h"
#include "foundation/thread_progress.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/msds_files.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {
// "uf" and "nf" go as the array they hold when they begin with "[", else as a string.
json::value FileValue(const std::string& text) {
  // A file name may begin with "[" as well: "[draft].pdf" does not parse as JSON and is sent as a
  // string.
  if (!text.empty() && text.front() == '[') {
    json::error_code ec;
    json::value v = json::parse(text, ec);
    if (!ec) return v;
  }
  return json::value(text);
}

// Indexed by TFileCommand, so the order must follow the enum. fcNone has no letter here and must
// be skipped before the lookup.
constexpr const char* kCommands[] = {"a", "d", "c", "r"};
}  // namespace

// ldMSDS has no folder of its own; BuildFileUploads queues its files under ldMSDSI, which has one.
std::string UploadFolderOfKind(int kind) {
  switch (kind) {
    case ldDocTemplate: return "doctemplate";
    case ldMSDSI: return "msds";
    case ldTemplate: return "template";
    case ldCompany: return "logo";
    case ldFiles: return "files";
    case ldUser: return "user";
    case ldView: return "watermark";
    case ldAddon: return "addon";
    case ldAddonPublic: return "addonpublic";
    case ldDistributor: return "dlogo";
    default: return {};
  }
}

int AddFileUpload(TFileUpload& queue, std::uint8_t kind, std::int64_t id) {
  if (id == -1) id = kind;
  int at = IndexOfUploadID(queue, id);
  if (at < 0) {
    queue.emplace_back();
    at = static_cast<int>(queue.size()) - 1;
  }
  auto& e = queue[static_cast<std::size_t>(at)];
  // comp is the one value that survives the reset of an entry already in the queue.
  const std::int32_t comp = e.comp;
  e = TUPloadFileRecord{};
  e.comp = comp;
  e.Kind = kind;
  e.ID = id;
  e.Pending = true;
  e.Cmd = fcAdd;
  return at;
}

bool HasPendingUpload(const TFileUpload& queue, std::uint8_t kind) {
  for (const auto& e : queue)
    if (e.Kind == kind && e.Pending) return true;
  return false;
}

int IndexOfUploadKind(const TFileUpload& queue, std::uint8_t kind) {
  for (std::size_t i = 0; i < queue.size(); ++i)
    if (queue[i].Kind == kind) return static_cast<int>(i);
  return -1;
}

int IndexOfUploadID(const TFileUpload& queue, std::int64_t id) {
  for (std::size_t i = 0; i < queue.size(); ++i)
    if (queue[i].ID == id) return static_cast<int>(i);
  return -1;
}

void BuildFileUploads(TAllData& registry, TFileUpload& queue, std::int64_t id, std::uint8_t kind, std::uint8_t cmd) {
  std::vector<std::string> fields;
  std::vector<std::string> condFields, condValues;
  switch (kind) {
    case ldMSDS: fields = {"files", "producer_id"}; break;
    case ldDocTemplate: fields = {"file"}; break;
    case ldTemplate: fields = {"n", "lic"}; break;
    case ldAddon: fields = {"fname"}; break;
    case ldDistributor: fields = {"id"}; break;
    default: return;
  }
  TBasicData* table = registry.GetObject(static_cast<LoadData>(kind));
  if (!table) return;
  auto rows = table->SelectByID(fields, 0, id);
  if (kind == ldAddon && rows && rows->HasData()) {
    // Only the add-on's own file (file type 0) lives in the file store.
    auto typed = table->SelectByID({"filetyp"}, 0, id);
    // The type is read in a separate query, so the columns read below keep their positions: 0 is
    // the file value, 1 the "lic" of a template.
    if (!typed || typed->GetU(1, 0) != "0") return;
  }
  const std::uint8_t queueKind = kind == ldMSDS ? static_cast<std::uint8_t>(ldMSDSI) : kind;
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const int at = AddFileUpload(queue, queueKind, -1);
    auto& e = queue[static_cast<std::size_t>(at)];
    // AddFileUpload marks entries as pending, but these files are already in the store and no
    // upload will report on them.
    e.Pending = false;
    e.Cmd = cmd;
    e.uf = std::string(rows->GetU(r, 0));
    switch (kind) {
      case ldDocTemplate: e.lic = table->GetSchemaOfID(id); break;
      case ldTemplate: e.lic = std::string(rows->GetU(r, 1)); break;
      case ldAddon: e.lic = registry.State().CustomerCode; break;
      case ldDistributor:
        e.lic = registry.State().CustomerCode;
        e.comp = static_cast<std::int32_t>(id);
        break;
      case ldMSDS: {
        e.Cmd = fcNone;  // the list itself is not sent, its sheet files are
        const std::string files = e.uf;
        TMSDSFiles sheets;
        ParseMSDSFiles(registry, sheets, files, TFilesTable::Skip);
        // The ID is the position in the whole parsed list, skipped files included: file types 0,
        // 1, 0 give the IDs 0 and 2.
        for (std::size_t i = 0; i < sheets.size(); ++i) {
          if (sheets[i].filetyp != 0) continue;
          // This may append to the queue and move its elements, so the reference e must not be
          // used from here on.
          const int s = AddFileUpload(queue, queueKind, static_cast<std::int64_t>(i));
          auto& sheet = queue[static_cast<std::size_t>(s)];
          sheet.Pending = false;
          sheet.Cmd = cmd;
          sheet.uf = sheets[i].file;
          sheet.lic = table->GetSchemaOfID(id);
        }
        break;
      }
      default: break;
    }
  }
}

std::string FileUploadsToJSON(const TFileUpload& queue) {
  json::array list;
  for (const auto& e : queue) {
    if (e.Cmd >= fcNone) continue;
    json::object o;
    o["typ"] = UploadFolderOfKind(e.Kind);
    o["cmd"] = kCommands[e.Cmd];
    o["uf"] = FileValue(e.uf);
    o["nf"] = FileValue(e.nf);
    o["olic"] = e.olic;
    o["lic"] = e.lic;
    o["comp"] = e.comp;
    o["log"] = e.log;
    list.push_back(std::move(o));
  }
  // An empty list gives the empty text, not "[]", so callers can test for "nothing to send".
  return list.empty() ? std::string() : json::serialize(list);
}

// The result -1 does not mean the queue is unchanged: a failed upload also returns it, after its
// entry has stopped pending and been set to fcNone. Unreadable messages, uploads still running and
// unknown IDs return -1 and change nothing.
int UpdateUploadProgress(TFileUpload& queue, std::string_view message) {
  TThreadProgressInfo info;
  if (!ProgressInfoFromJson(message, info)) return -1;
  if (info.State == static_cast<std::uint8_t>(TServiceResult::Request) ||
      info.State == static_cast<std::uint8_t>(TServiceResult::Uploading))
    return -1;
  const int at = IndexOfUploadID(queue, info.Event);
  if (at < 0) return -1;
  auto& e = queue[static_cast<std::size_t>(at)];
  e.Pending = false;
  if (info.State != static_cast<std::uint8_t>(TServiceResult::Ok)) {
    e.Cmd = fcNone;
    return -1;
  }
  // The caption of the finished upload replaces the file value and is what FileUploadsToJSON sends
  // as "uf".
  e.uf = info.Caption;
  return at;
}
