// File-system helpers shared by the data module, the report builders, the
// export and import windows and the service client. Paths are UTF-8 with "/"
// as delimiter; folders are given and returned with a trailing "/". Calling
// thread, except RunExternal. Known folders: platform/known_folders.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/mapped_file.h"

// True when the file does not exist, or exists, can be read and no other
// program holds a lock on it (flock, fcntl, or an office lock file beside it).
bool CanOpenExclusive(const std::string& fileName);

// True when a new file "chk.tmp" could be created in the folder (it is removed
// at once); false when it cannot, or when such a file is already there.
bool IsFolderWritable(const std::string& folder);

// True when the file system would take every component of the path as a name
// (no zero byte, no component longer than the file system allows, not too long).
bool IsValidPath(const std::string& path);

// Every character not allowed in file names (safe_path.h) replaced.
std::string ReplaceInvalidFileChars(std::string_view text, char replacement);

// The first name not yet in the folder: the name itself for number 0, else
// base + "(n)" + extension, counting up from start ("a.txt", "a(1).txt", ...).
std::string NumberedFileName(const std::string& folder, const std::string& name, int start);

// The folder of the path + NumberedFileName of its file name from 0.
std::string UniqueFileName(const std::string& path);

// "report.xlsx" with "CZ" gives "report_CZ.xlsx", "readme" gives "readme_CZ";
// an empty suffix leaves the name unchanged.
std::string AddFileSuffix(const std::string& name, std::string_view suffix);

// Upper-case hex MD5 of the file's content when the text names an existing
// file, else of the text's bytes; the empty text gives the empty text.
std::string FileOrTextMD5(const std::string& textOrPath);

// The whole file mapped read-only; nothing when it does not exist. Throws
// ETolvaException(Err_Unable_Read_File) when it exists but cannot be read.
std::unique_ptr<MappedFile> OpenMappedFile(const std::string& fileName);

// Deletes the folder with everything in it; symbolic links inside are removed,
// never followed. Every failure is ignored.
void DeleteFolderTree(const std::string& folder);

// Opens the folder in the file manager when one is given, else the document
// or http(s) address with the user's program (platform/shell_open.h), on a
// free-running worker thread; returns at once. Executables, .desktop files
// and other kinds of address are refused. Nothing happens when both are empty.
void RunExternal(const std::string& file, const std::string& folder);

// What the report folder of the current company is made of; the state fills it.
struct TReportFolderParts {
  std::string reportPath;    // the settings' report output folder
  std::string companyName;   // "n" of the current company; empty for none
  std::string dataFileName;  // display name of the current data file, when wanted
};

// reportPath + company name + subFolder + data file name, each with a "/";
// names from data go through SafePathComponent. Not created here.
std::string CompanyReportFolder(const TReportFolderParts& parts, std::string_view subFolder);
