/*
 * Fetches the help's files from the template store and decides whether the unpacked help has to be
 * renewed. DownloadHelp compares the hash noted in the ".hash" file with the current one and
 * unpacks only on a difference. ReadHelpMenuTemplate takes the menu page from the first entry of
 * another archive, without unpacking it to disk.
 */
#include "shell/help/help_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/files_folders.h"
#include "shell/help/help_archive.h"
#include "foundation/text_conversion.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/table_catalogue.h"

std::string HelpFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool DownloadHelp(TServiceClient& client, const std::string& helpFolder, const std::string& language) {
  const std::string account(kMainSchema);
  const std::string stored = HelpFileText(helpFolder + ".hash");
  const std::string archive = GetTemplateFile(client, nullptr, "help.zip", language, TWait::Wait, {}, account);
  if (archive.empty()) return false;
  std::string current = TemplateHash(client.Registry(), "help.zip", "help_" + language + ".zip", account);
  // Without a template row the archive's own digest tells a change.
  if (current.empty()) current = FileOrTextMD5(archive);
  // A missing or empty note counts as out of date.
  if (!stored.empty() && current == stored) return true;
  UnpackHelpArchive(archive, helpFolder);
  // Written after unpacking: with a folder name that ends in a slash, ".hash" lies inside the
  // folder that UnpackHelpArchive replaces. If unpacking throws, no new hash is noted and the next
  // call tries again.
  std::ofstream(helpFolder + ".hash", std::ios::binary | std::ios::trunc) << current;
  return true;
}

std::string ReadHelpMenuTemplate(TServiceClient& client, const std::string& language) {
  const std::string archive = GetTemplateFile(client, nullptr, "HELPUTILS", language, TWait::Wait, {}, std::string(kMainSchema));
  return archive.empty() ? std::string() : ReadFirstHelpEntry(archive);
}

std::string HelpPdfName(const std::string& language) { return "help_" + language + ".pdf"; }
