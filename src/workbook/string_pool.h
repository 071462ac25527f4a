// The shared string table of a workbook: every distinct text is kept once in large
// blocks and cells refer to it by number. Texts are never removed; writers keep only
// the ones still in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace workbook::detail {

class StringPool {
 public:
  StringPool();
  // The number of the text, adding it when it is new.
  std::uint32_t intern(std::string_view text);
  std::string_view at(std::uint32_t id) const { return {entries_[id].data, entries_[id].size}; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    const char* data;
    std::uint32_t size;
    std::uint32_t hash;
  };
  const char* store(std::string_view text);
  void grow();

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> table_;  // open addressing: id + 1, 0 free
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* blockPos_ = nullptr;
  std::size_t blockLeft_ = 0;
};

}  // namespace workbook::detail
