// Every fuzz target's corpus (the seeds made here and each input a fuzzing run
// found at fault) replayed under the usual build: a fault fixed stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_targets.h"

namespace {

// Pairs a fuzz target with its inputs; the name also becomes the last part of the test's name.
struct Target {
  const char* name;  // the corpus folder
  int (*run)(const std::uint8_t*, std::size_t);
};

// Each name must match a folder under tests/fuzz/corpus and, as googletest requires of parameter
// names, be unique and hold only letters, digits and underscores.
const Target kTargets[] = {
    {"xlsx_reader", fuzz_targets::XlsxReader},
    {"tolerant_json", fuzz_targets::TolerantJson},
    {"service_table_answer", fuzz_targets::ServiceTableAnswer},
    {"web_paths", fuzz_targets::WebPaths},
    {"service_requests", fuzz_targets::ServiceRequests},
    {"snapshot_reader", fuzz_targets::SnapshotReader},
    {"file_import", fuzz_targets::FileImport},
};

}  // namespace

class FuzzCorpora : public testing::TestWithParam<Target> {};

TEST_P(FuzzCorpora, EveryInputRunsClean) {
  const Target& t = GetParam();
  const std::filesystem::path corpus = std::filesystem::path(TOLVA_SOURCE_DIR) / "tests/fuzz/corpus" / t.name;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Set before the run, so that a failed check names the input file.
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(t.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++inputs;
  }
  // Without this check an empty folder would pass with nothing replayed.
  EXPECT_GT(inputs, 0) << "no corpus for " << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpora, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });
