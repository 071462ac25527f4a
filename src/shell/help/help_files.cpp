#include "shell/help/help_files.h"

#include <filesystem>
#include <fstream>
#include <cctype>
#include <iterator>

#include "foundation/files_folders.h"
#include "shell/help/help_archive.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/table_catalogue.h"

namespace {

std::string HelpFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

bool DownloadHelp(TServiceClient& client, const std::string& helpFolder, const std::string& language) {
  const std::string account(kMainSchema);
  const std::string stored = HelpFileText(helpFolder + ".hash");
  const std::string archive = GetTemplateFile(client, nullptr, "help.zip", language, TWait::Wait, {}, account);
  if (archive.empty()) return false;
  std::string current = TemplateHash(client.Registry(), "help.zip", "help_" + language + ".zip", account);
  // Without a template row the archive's own digest tells a change.
  if (current.empty()) current = FileOrTextMD5(archive);
  if (!stored.empty() && current == stored) return true;
  UnpackHelpArchive(archive, helpFolder);
  std::ofstream(helpFolder + ".hash", std::ios::binary | std::ios::trunc) << current;
  return true;
}

std::string ReadHelpMenuTemplate(TServiceClient& client, const std::string& language) {
  const std::string archive = GetTemplateFile(client, nullptr, "HELPUTILS", language, TWait::Wait, {}, std::string(kMainSchema));
  return archive.empty() ? std::string() : ReadFirstHelpEntry(archive);
}

std::string HelpPdfName(const std::string& language) { return "help_" + language + ".pdf"; }

THelpContextRow ReadHelpContextRow(TAllData& registry, int context, const std::string& language) {
  THelpContextRow row;
  TBasicData* table = registry.GetObject(ldHelp);
  if (!table || context == 0) return row;
  // The language names a field: only a language code may.
  const bool code = language.size() == 2 && std::isupper(static_cast<unsigned char>(language[0])) &&
                    std::isupper(static_cast<unsigned char>(language[1]));
  std::vector<std::string> fields{"hcontent", "ref"};
  if (code) fields.push_back(language);
  const auto rows = table->Select({}, {}, fields, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    std::int64_t number = 0;
    if (!TryTextToInt64(rows->GetU(r, 0), number) || number != context) continue;
    row.found = true;
    row.ref = std::string(rows->GetU(r, 1));
    if (code) row.title = std::string(rows->GetU(r, 2));
    return row;
  }
  return row;
}
