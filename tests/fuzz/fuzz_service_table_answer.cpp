#include <string_view>

#include "client/table_answer.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz_targets {

int ServiceTableAnswer(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)SplitTableAnswer(text);
  // The walk that splits an array while it finds its end.
  tolerant_json::JsonCursor cursor(text);
  std::vector<TTableAnswerPart> walked;
  (void)SplitTableArray(cursor, walked);
  return 0;
}

}  // namespace fuzz_targets
