// StringPool: texts in 256 KiB blocks, found again through an open-addressing table.
#include "workbook/string_pool.h"

#include <cstring>

namespace workbook::detail {

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;

std::uint32_t hashText(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}
}  // namespace

StringPool::StringPool() { table_.assign(1024, 0); }

const char* StringPool::store(std::string_view text) {
  if (text.empty()) return "";
  if (text.size() > kBlockSize / 4) {
    blocks_.push_back(std::make_unique<char[]>(text.size()));
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    return blocks_.back().get();
  }
  if (blockLeft_ < text.size()) {
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    blockPos_ = blocks_.back().get();
    blockLeft_ = kBlockSize;
  }
  char* at = blockPos_;
  std::memcpy(at, text.data(), text.size());
  blockPos_ += text.size();
  blockLeft_ -= text.size();
  return at;
}

void StringPool::grow() {
  std::vector<std::uint32_t> bigger(table_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::uint32_t id = 0; id < entries_.size(); ++id) {
    std::size_t slot = entries_[id].hash & mask;
    while (bigger[slot]) slot = (slot + 1) & mask;
    bigger[slot] = id + 1;
  }
  table_.swap(bigger);
}

std::uint32_t StringPool::intern(std::string_view text) {
  const std::uint32_t h = hashText(text);
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = h & mask;
  while (std::uint32_t v = table_[slot]) {
    const Entry& e = entries_[v - 1];
    if (e.hash == h && e.size == text.size() && std::memcmp(e.data, text.data(), text.size()) == 0)
      return v - 1;
    slot = (slot + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({store(text), static_cast<std::uint32_t>(text.size()), h});
  table_[slot] = id + 1;
  if (entries_.size() * 2 > table_.size()) grow();
  return id;
}

}  // namespace workbook::detail
