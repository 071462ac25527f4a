#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "records/file_export.h"

namespace fuzz_targets {

// An exchange file the user imports, read as the import does, its amounts
// changed as a quantity workbook changes them, and written again.
int FileImport(const std::uint8_t* data, std::size_t size) {
  auto file = FileExportFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file || !FileExportCountsMatch(*file)) return 0;
  // Every product's workplaces, the amount and kind taken from the file itself.
  const auto products = file->Rows;
  for (const TExportRecord& product : products)
    for (const TExportRecord& workplace : file->Aou)
      (void)UpdateProductAouAmount(*file, product.IndexChar, workplace.IndexChar, product.Lang,
                                   static_cast<int>(product.IndexInt % 8) - 1);
  // What the import writes must read back whole.
  const auto again = FileExportFromJson(FileExportToJson(*file));
  if (!again || !FileExportCountsMatch(*again) || again->Rows.size() != file->Rows.size()) std::abort();
  return 0;
}

}  // namespace fuzz_targets
