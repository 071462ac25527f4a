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
  // Room for that many more texts without growing the table on the way.
  void reserve(std::size_t more);
  // Makes this empty pool hold the texts of other under the same numbers, sharing its
  // blocks: texts are never changed once stored, and each pool adds new ones to blocks
  // of its own.
  void shareTextsOf(const StringPool& other);
  std::string_view at(std::uint32_t id) const { return {entries_[id].data, entries_[id].size}; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    const char* data;
    std::uint32_t size;
  };
  const char* store(std::string_view text);
  void rehash(std::size_t slots);

  std::vector<Entry> entries_;
  // Open addressing: the hash in the high half, id + 1 in the low one, 0 free.
  // A probe compares hashes without reading the entry.
  std::vector<std::uint64_t> table_;
  std::vector<std::shared_ptr<const char[]>> blocks_;  // shared with pools that took the texts
  char* blockPos_ = nullptr;
  std::size_t blockLeft_ = 0;
};

}  // namespace workbook::detail
