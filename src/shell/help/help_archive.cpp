/*
 * Reads the help zip and unpacks it into the help folder. UnpackHelpArchive lists the entries,
 * checks each name before it writes anything, writes the files to a folder beside the target and
 * then puts that folder in the target's place. The zip is opened once for the list and again for
 * the content, and an entry's position in the list is its index in the zip. ReadFirstHelpEntry
 * reads one entry straight into memory and writes no file.
 */
#include "shell/help/help_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "foundation/tolva_exception.h"

namespace fs = std::filesystem;

namespace {

// Unpacked help is small; a larger archive is not help.
constexpr zip_uint64_t kHelpArchiveMaxBytes = 256ull * 1024 * 1024;

using TZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

TZipHandle OpenHelpZip(const std::string& path) {
  int error = 0;
  TZipHandle archive(zip_open(path.c_str(), ZIP_RDONLY, &error), &zip_discard);
  if (!archive) throw ETolvaException(TError::Err_Unable_Read_File, {path});
  return archive;
}

bool IsHelpEntryLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // For an entry made on Unix the upper 16 bits hold the file mode: attributes 0xA1FF0000 give
  // 0xA1FF, octal 120777, a symbolic link.
  return system == ZIP_OPSYS_UNIX && S_ISLNK((attributes >> 16) & 0xFFFF);
}

// "help\a.htm" and "help/a.htm" name the same file.
std::string HelpEntryPath(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

std::vector<THelpArchiveEntry> ReadHelpArchiveEntries(const std::string& archivePath) {
  TZipHandle archive = OpenHelpZip(archivePath);
  std::vector<THelpArchiveEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    // A name that cannot be read is kept as an empty one, so positions still match the zip's;
    // IsSafeHelpEntry then refuses it.
    entries.push_back({name ? name : "", IsHelpEntryLink(archive.get(), index)});
  }
  return entries;
}

bool IsSafeHelpEntry(const THelpArchiveEntry& entry) {
  if (entry.link || entry.name.empty()) return false;
  // Backslashes are turned first, so "..\a.htm" is seen as a step up. Whole steps are compared, so
  // "a..b.htm" passes. A colon in second place is a drive, as in "C:a.htm".
  const std::string path = HelpEntryPath(entry.name);
  if (path.front() == '/' || (path.size() > 1 && path[1] == ':')) return false;
  for (const auto& part : fs::path(path))
    if (part == "..") return false;
  return true;
}

void UnpackHelpArchive(const std::string& archivePath, const std::string& helpFolder) {
  const std::vector<THelpArchiveEntry> entries = ReadHelpArchiveEntries(archivePath);
  for (const auto& entry : entries)
    if (!IsSafeHelpEntry(entry)) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath, entry.name});
  if (entries.empty()) return;

  fs::path target = fs::path(helpFolder);
  // Without its closing slash the folder has a name: "x/help/" becomes "x/help", and the staging
  // folder "x/help.new" lies beside it, not inside it.
  if (!target.has_filename()) target = target.parent_path();
  const fs::path staging = target.string() + ".new";
  std::error_code ec;
  // Leftovers of an interrupted run would otherwise mix with the new files.
  fs::remove_all(staging, ec);
  fs::create_directories(staging);
  const std::string first = HelpEntryPath(entries.front().name);
  const bool carriesFolder = first.rfind("help/", 0) == 0;

  TZipHandle archive = OpenHelpZip(archivePath);
  try {
    zip_uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string path = HelpEntryPath(entries[i].name);
      // "help/a.htm" becomes "a.htm"; the entry "help/" itself and entries outside it become empty
      // and are skipped.
      if (carriesFolder) path = path.rfind("help/", 0) == 0 ? path.substr(5) : std::string();
      if (path.empty()) continue;
      const fs::path out = staging / path;
      if (path.back() == '/') {
        fs::create_directories(out);
        continue;
      }
      zip_stat_t st;
      zip_stat_init(&st);
      // Adds up the sizes the zip states: 200 MiB followed by 100 MiB is refused at the second
      // entry, before that entry is unpacked.
      if (zip_stat_index(archive.get(), i, 0, &st) != 0 || (total += st.size) > kHelpArchiveMaxBytes)
        throw ETolvaException(TError::Err_Unable_Read_File, {archivePath, entries[i].name});
      fs::create_directories(out.parent_path());
      std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), i, 0), &zip_fclose);
      if (!file) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath, entries[i].name});
      std::ofstream stream(out, std::ios::binary | std::ios::trunc);
      char buffer[65536];
      zip_int64_t n = 0;
      zip_uint64_t written = 0;
      while ((n = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
        written += static_cast<zip_uint64_t>(n);
        // The bytes that really come out may not exceed the stated size, or the limit on the sum
        // would mean nothing.
        if (written > st.size) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath, entries[i].name});
        stream.write(buffer, n);
      }
      // Also catches an output file that could not be opened, even for an empty entry.
      if (n < 0 || !stream) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath, entries[i].name});
    }
    // A rename does not replace a folder that still has content, so the old one goes first. Until
    // this step the target has not been touched.
    fs::remove_all(target, ec);
    fs::rename(staging, target);
  } catch (...) {
    // With ec a failed clean-up does not throw in place of the error being passed on.
    fs::remove_all(staging, ec);
    throw;
  }
}

std::string ReadFirstHelpEntry(const std::string& archivePath) {
  TZipHandle archive = OpenHelpZip(archivePath);
  if (zip_get_num_entries(archive.get(), 0) <= 0) return {};
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive.get(), 0, 0, &st) != 0 || st.size > kHelpArchiveMaxBytes)
    throw ETolvaException(TError::Err_Unable_Read_File, {archivePath});
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), 0, 0), &zip_fclose);
  if (!file) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath});
  std::string text(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t n = zip_fread(file.get(), text.data(), st.size);
  if (n < 0) throw ETolvaException(TError::Err_Unable_Read_File, {archivePath});
  text.resize(static_cast<std::size_t>(n));
  return text;
}
