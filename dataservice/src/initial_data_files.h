// The initial data files of a new client installation, built from the global
// schema with the client's own database-file code: "cache_base.synlz" holds
// the snapshot tables common to all languages, "cache_<LANG>.synlz" the
// per-language snapshot tables of one language (the client asks for
// "cache.synlz" with its language). They lie among the shared account's
// templates and are served by "downloadfile".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TServiceDatabase;

// Writes the files into the folder (created when missing); gives the file
// names written. Throws ETolvaException when a file cannot be written.
std::vector<std::string> BuildInitialDataFiles(const TServiceDatabase& db, const std::filesystem::path& folder);

// The folder of the shared account's templates under the service's files root.
std::filesystem::path InitialDataFolder(const std::filesystem::path& filesRoot);
