#include <fstream>
#include <string>
#include <string_view>

#include "core/snapshot.h"
#include "foundation/scramble_phrases.h"
#include "foundation/synlz_file.h"
#include "fuzz/fuzz_targets.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/load_data.h"
#include "support/temp_dir.h"

namespace fuzz_targets {

// The first byte says what the rest is: odd, the database image the file holds
// (packed and scrambled here as the program writes it, so that the fuzzer
// reaches the tables); even, the file's bytes as they stand.
int SnapshotReader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const testing_support::TempDir folder;
  const std::string path = folder / kSnapshotName;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    if (!WriteScrambledSynLzFile(path, rest, kDatabaseFileMagic, DataFilePassPhrase())) return 0;
  } else {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(rest.data(), static_cast<std::streamsize>(rest.size()));
  }
  tState state;
  TAllData registry(state);
  registry.StoreOpened = true;
  // Snapshot tables of each kind, and one that is never in a snapshot.
  for (LoadData ld : {ldLocalIni, ldTranslator, ldProducer, ldTemp}) registry.AddTable(ld);
  if (ImportSnapshotFile(registry, path, DataFilePassPhrase())) {
    // What was taken in must read back as rows.
    for (LoadData ld : {ldLocalIni, ldTranslator, ldProducer})
      if (TBasicData* table = registry.GetObject(ld)) (void)table->Count();
  }
  return 0;
}

}  // namespace fuzz_targets
