// The fuzz targets: each hands one input of outside data to a reader as the program
// does, and must neither crash, leak nor misbehave whatever the bytes. libFuzzer
// drives them (make fuzz); test_fuzz replays their corpora under the usual build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_targets {

// A workbook file opened by the user (quantity import, an edited report).
int XlsxReader(const std::uint8_t* data, std::size_t size);
// JSON texts as the data service and older files write them.
int TolerantJson(const std::uint8_t* data, std::size_t size);
// A table answer of the data service, split into its tables.
int ServiceTableAnswer(const std::uint8_t* data, std::size_t size);
// A path asked of the web server: decoded and confined to the web root.
int WebPaths(const std::uint8_t* data, std::size_t size);
// A request body sent to the stand-in data service.
int ServiceRequests(const std::uint8_t* data, std::size_t size);
// The snapshot file of the cache folder, read at the program's start.
int SnapshotReader(const std::uint8_t* data, std::size_t size);
// An exchange file of a data file, imported by the user.
int FileImport(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_targets
