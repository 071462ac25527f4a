// xdg-open behind a check of what is opened.
#include "platform/shell_open.h"
#include "platform/run_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>


namespace {

// MIME types that xdg-open hands to a launcher or an interpreter.
constexpr std::array<std::string_view, 14> kRunnableTypes{{
    "application/x-desktop",
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
    "application/x-perl",
    "text/x-python",
}};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// An address with a host after the scheme and no blanks or control characters.
bool IsWebAddress(std::string_view text) {
  // Length of the matched scheme, 8 or 7; a text of exactly that length has no host and is
  // refused.
  size_t rest = 0;
  if (StartsWithNoCase(text, "https://")) rest = 8;
  else if (StartsWithNoCase(text, "http://")) rest = 7;
  else return false;
  if (text.size() == rest) return false;
  for (char c : text) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and would be refused as control characters.
    if (static_cast<unsigned char>(c) <= 32 || c == 0x7F) return false;
  }
  return true;
}

// inherits() is also true for types derived from a listed one, so the list needs only the base
// types.
bool IsRunnableType(const QMimeType& type) {
  for (std::string_view name : kRunnableTypes) {
    const QString qname = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    if (type.inherits(qname)) return true;
  }
  return false;
}

// Resolves symbolic links and requires the path to exist; any failure comes back as an empty
// string.
std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  return ec ? std::string() : canonical.string();
}

// The checks look at the resolved path, so a link named "a.pdf" that leads to a script is judged
// as the script. The resolved path is also what gets returned.
std::string DocumentTarget(const std::string& file) {
  const std::string path = CanonicalPath(file);
  if (path.empty() || EndsWithNoCase(path, ".desktop")) return {};
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // One execute bit for owner, group or others is enough to refuse: 0644 passes, 0755 and 0710 do
  // not.
  if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return {};
  // A name that does not survive the trip through QString cannot be checked by content.
  const QString name = QFile::decodeName(path.c_str());
  if (QFile::encodeName(name).toStdString() != path) return {};
  static const QMimeDatabase database;
  // Name and content are checked separately, and either can refuse. A file called "notes.txt" that
  // begins with a shell's "#!" line looks harmless by name but not by content.
  if (IsRunnableType(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension)) ||
      IsRunnableType(database.mimeTypeForFile(name, QMimeDatabase::MatchContent))) {
    return {};
  }
  return path;
}

}  // namespace

// A given folder decides alone: if it is missing or not a directory the result is empty, and file
// is not tried instead.
std::string ShellOpenTarget(const std::string& file, const std::string& folder) {
  if (!folder.empty()) {
    const std::string path = CanonicalPath(folder);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec) ? path : std::string();
  }
  if (file.empty()) return {};
  if (IsWebAddress(file)) return file;
  return DocumentTarget(file);
}

bool ShellOpen(const std::string& file, const std::string& folder) {
  const std::string target = ShellOpenTarget(file, folder);
  if (target.empty()) return false;

  // The target starts with "/" or with an http(s) scheme, so xdg-open cannot take it for an
  // option.
  return RunProgram({"xdg-open", target});
}
