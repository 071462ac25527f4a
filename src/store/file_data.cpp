// The settings file "tolva.ini" and its table.
#include "store/file_data.h"

#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>

#include "foundation/files_folders.h"
#include "foundation/json_writing.h"
#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_crypt.h"
#include "foundation/tolva_exception.h"
#include "platform/mapped_file.h"
#include "store/app_state.h"
#include "store/result_table.h"

namespace json = boost::json;
namespace fs = std::filesystem;

#ifndef TOLVA_DEFAULT_SERVICE_URL
#define TOLVA_DEFAULT_SERVICE_URL "https://service.tolva.example/"
#endif

namespace {

constexpr const char* kOldSuffix = ".old";

// Follows the /proc/self/exe link to the running binary. The "/" at the end is needed because the
// caller appends the file name directly; an empty result means the link could not be read.
std::string ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

// The unscrambled text of a file; nothing when it is missing or unreadable.
std::optional<std::string> ReadScrambled(const std::string& path) {
  std::unique_ptr<MappedFile> file;
  try {
    file = MappedFile::Open(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!file) return std::nullopt;
  // A copy, because the unscrambling works in place. XOR undoes itself, so the pass phrase here
  // must be the one SaveIni gives to WriteScrambledFile.
  std::string bytes(file->Data());
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable(DataFilePassPhrase(), table);
  TolvaCrypt::XorWithKeyTable(reinterpret_cast<std::uint8_t*>(bytes.data()), 0, bytes.size(), table);
  return bytes;
}

// A text that gives a non-empty JSON object.
std::optional<std::string> UsableDocument(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  json::error_code ec;
  json::value v = json::parse(*text, ec);
  // An empty object "{}" counts as unusable too, so LoadIni goes on to the ".old" copy or the
  // defaults.
  if (ec || !v.is_object() || v.get_object().empty()) return std::nullopt;
  return json::serialize(v);
}

void Verbose(const tState& state, const std::string& text) {
  if (state.Verbose) TTolvaLog::Write(TLogLevel::Info, "TFileData.SaveIni", text);
}

}  // namespace

std::string DefaultServiceUrl() { return TOLVA_DEFAULT_SERVICE_URL; }

// Must hold a value for each name in kSettingsMembers: SaveIni looks the defaults up by name, and
// a name without one would be written as null.
json::object DefaultSettingsDocument() {
  json::object o;
  o["url"] = DefaultServiceUrl();
  o["spin"] = 10;
  o["proxy"] = "";
  o["proxyuser"] = "";
  o["proxyport"] = "";
  o["proxypass"] = "";
  o["useproxy"] = false;
  return o;
}

// The pointer leads into the document and is valid only while that lives unchanged. Of two names
// that differ only in case, the first is taken.
const json::value* SettingsMember(const json::value& document, std::string_view name) {
  if (!document.is_object()) return nullptr;
  for (const auto& m : document.get_object())
    if (SameTextASCII(m.key(), name)) return &m.value();
  return nullptr;
}

std::string SettingsText(const json::value& document, std::string_view name) {
  const json::value* v = SettingsMember(document, name);
  return v ? JsonValueText(*v) : std::string();
}

// Text is true only when it is exactly "true" or "1"; "True", a floating-point number or a missing
// member gives false.
bool SettingsBool(const json::value& document, std::string_view name) {
  const json::value* v = SettingsMember(document, name);
  if (v == nullptr) return false;
  if (v->is_bool()) return v->get_bool();
  if (v->is_int64()) return v->get_int64() != 0;
  if (v->is_string()) return v->get_string() == "true" || v->get_string() == "1";
  return false;
}

// A fraction is cut toward zero, so 2.9 gives 2. A missing member, a bool or text that is no
// number gives 0, which callers cannot tell from a stored 0.
std::int64_t SettingsInt(const json::value& document, std::string_view name) {
  const json::value* v = SettingsMember(document, name);
  if (v == nullptr) return 0;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->get_uint64());
  if (v->is_double()) return static_cast<std::int64_t>(v->get_double());
  if (v->is_string()) {
    std::int64_t n = 0;
    return TryTextToInt64(v->get_string(), n) ? n : 0;
  }
  return 0;
}

TFileData::TFileData(TAllData& registry, TTableCreation creation, LoadData value)
    : TBasicData(registry, creation, value) {
  fileName_ = TableName();
  for (char& c : fileName_)
    if (c == '_') c = '.';
  const std::string programFolder = ProgramFolder();
  // A settings file beside the program wins over the one in IniPath; IniPath then follows it, so
  // the state and this table name the same folder.
  if (!programFolder.empty() && fs::exists(programFolder + fileName_)) {
    folder_ = programFolder;
    State().IniPath = folder_;
  } else {
    folder_ = State().IniPath;
  }
  if (!LoadIni()) {
    folder_ = State().IniPath;
    try {
      // Saves the defaults LoadIni has just put in the row. The argument must be false, since the
      // state's settings are filled only further down. If the save fails, the error is shown and
      // the program goes on with the defaults in memory.
      SaveIni(false);
    } catch (ETolvaException& e) {
      e.LogError();
      e.ShowError();
    }
  }
  json::error_code ec;
  State().Settings = json::parse(Document(), ec);
  if (ec) State().Settings = DefaultSettingsDocument();
}

// Text taken from ".old" counts as success, so the constructor does not write the main file again
// in that case.
bool TFileData::LoadIni() {
  std::optional<std::string> text = UsableDocument(ReadScrambled(FilePath()));
  if (!text) {
    text = UsableDocument(ReadScrambled(FilePath() + kOldSuffix));
    if (text) TTolvaLog::Write(TLogLevel::Warning, "TFileData.LoadIni", "Settings read from " + FilePath() + kOldSuffix);
  }
  StoreIni(text ? *text : json::serialize(DefaultSettingsDocument()));
  return text.has_value();
}

void TFileData::StoreIni(const std::string& jsonText) {
  // The old row 1 has to go first, as the merge below inserts a row with the same id. MergeRows
  // takes an array of rows, here [{"id":1,"data":{...}}].
  DeleteRow(1);
  json::error_code ec;
  json::value document = json::parse(jsonText, ec);
  if (ec || !document.is_object()) document = DefaultSettingsDocument();
  json::array rows;
  rows.push_back(json::object{{"id", 1}, {"data", std::move(document)}});
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

std::string TFileData::Document() {
  auto found = SelectByID({"data"}, 0, 1);
  if (!found || found->RowCount() == 0) return {};
  return std::string(found->GetU(1, 0));
}

void TFileData::SaveIni(bool fromState) {
  if (fromState) {
    // Only the listed names and "lic" are carried over; other members of the state's settings are
    // dropped. Names are written as listed, so "URL" is saved as "url", and a missing "spin"
    // becomes 10.
    json::object o;
    for (const char* name : kSettingsMembers) {
      const json::value* v = SettingsMember(State().Settings, name);
      o[name] = v ? *v : DefaultSettingsDocument()[name];
    }
    // The customer account of an installation, when it has one, stays with it.
    if (const json::value* lic = SettingsMember(State().Settings, "lic")) o["lic"] = *lic;
    StoreIni(json::serialize(o));
  }
  const std::string document = Document();
  // Without a row 1 nothing is written and nothing is raised; the file on disk stays as it is.
  if (document.empty()) return;
  const std::string path = FilePath();
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(folder_, ec);
  if (folder_.empty() || !IsFolderWritable(folder_))
    throw ETolvaException(TError::Err_write_configfile, {path});
  // The old file stays as ".old" until the next save: a fall-back if the new one is ever lost.
  const std::string old = path + kOldSuffix;
  // A hard link keeps the old contents under ".old" without copying them. This relies on the new
  // file being renamed over the path: writing into the existing file would change both names. The
  // unlink comes first because link() refuses a name that exists; the copy serves file systems
  // without hard links.
  if (fs::exists(path, ec)) {
    ::unlink(old.c_str());
    if (::link(path.c_str(), old.c_str()) != 0) fs::copy_file(path, old, fs::copy_options::overwrite_existing, ec);
  }
  Verbose(State(), "Backup File " + old + " exist: " + (fs::exists(old, ec) ? "1" : "0"));
  if (!TolvaCrypt::WriteScrambledFile(path, document, DataFilePassPhrase())) {
    Verbose(State(), "Failed to write Ini File");
    throw ETolvaException(TError::Err_write_configfile, {path});
  }
  Verbose(State(), "Ini File " + path + " exist: " + (fs::exists(path, ec) ? "1" : "0"));
}
