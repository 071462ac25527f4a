// The browser application of the program's web server: the archive
// "webapi.zip" among the shared account's templates, with its template row.
#pragma once

#include <filesystem>
#include <string>

class TServiceDatabase;

inline constexpr const char* kWebAppArchiveName = "webapi.zip";

// Puts the archive into the template folder of the shared account and makes
// its template row carry the MD5 of exactly those bytes (the row is written
// only when it is missing or names another hash, so clients see a change only
// when the archive changed). Gives the hash. Throws ETolvaException when the
// archive cannot be read or copied.
std::string InstallWebAppArchive(TServiceDatabase& db, const std::filesystem::path& archive,
                                 const std::filesystem::path& templateFolder);
