// The remembered folders of the file dialogs.
#include "store/recent_folders.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <boost/json.hpp>

#include "store/all_data.h"

namespace json = boost::json;

namespace {
// The row's document; none when there is no row or it holds no object.
std::optional<json::object> RecentFolders(TAllData& tables) {
  const std::optional<std::string> text = tables.LocalRowData(kRecentFoldersRow);
  if (!text) return std::nullopt;
  json::error_code ec;
  json::value document = json::parse(*text, ec);
  // Parsing reports through ec instead of throwing, so damaged text is treated like a missing row;
  // valid JSON such as [1] is refused as well.
  if (ec || !document.is_object()) return std::nullopt;
  return std::move(document.as_object());
}

// The error_code overload keeps a failure, such as a deleted working folder, from throwing; the
// result is then empty.
std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
}
}  // namespace

std::optional<std::string> RememberedFolder(TAllData& tables, const std::string& key) {
  const std::optional<json::object> folders = RecentFolders(tables);
  if (folders) {
    if (const json::value* folder = folders->if_contains(key); folder && folder->is_string())
      return std::string(folder->get_string());
  }
  return std::nullopt;
}

std::string LoadLastFolder(TAllData& tables, const std::string& key) {
  // The argument of value_or is evaluated first, so the current folder is queried even when a
  // remembered one is returned.
  return RememberedFolder(tables, key).value_or(CurrentFolder());
}

bool StoreLastFolder(TAllData& tables, const std::string& key, const std::string& folder) {
  // Without a usable row a new object starts with its n member, so storing pathimport then writes
  // two members, n and pathimport.
  json::object folders = RecentFolders(tables).value_or(json::object{{"n", kRecentFoldersRow}});
  folders[key] = folder;
  return tables.StoreLocalRecord(folders, kRecentFoldersRow);
}
