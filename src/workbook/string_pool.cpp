// StringPool: texts in 256 KiB blocks, found again through an open-addressing table.
#include "workbook/string_pool.h"

#include <cstring>

namespace workbook::detail {

namespace {
// Turns texts into stable numbers. A lookup hashes the text and probes the table; it returns the
// id of an equal entry, or copies the bytes into a block, appends an entry and fills the free slot
// where the probe stopped. Growth rebuilds only the table from the hashes it holds, so ids and
// text pointers survive it. The shared blocks own the bytes that the entries point to.
constexpr std::size_t kBlockSize = 256 * 1024;

// Eight bytes a step: interning is a large part of filling big sheets.
std::uint32_t hashText(std::string_view s) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  const char* p = s.data();
  std::size_t n = s.size();
  const auto mix = [&h](std::uint64_t w) {
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  // The last 1 to 7 bytes are padded with zeros; the length in the seed gives "a" and "a" plus a
  // zero byte different starts.
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    mix(w);
  }
  h *= 0x94D049BB133111EBull;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h);
}
}  // namespace

StringPool::StringPool() { table_.assign(1024, 0); }

const char* StringPool::store(std::string_view text) {
  if (text.empty()) return "";
  // Texts over 64 KiB get a block of their own, so the current block stays open for small ones.
  if (text.size() > kBlockSize / 4) {
    std::shared_ptr<char[]> block(new char[text.size()]);
    std::memcpy(block.get(), text.data(), text.size());
    blocks_.push_back(block);
    return block.get();
  }
  // The unused tail of the old block is given up, at most 64 KiB less one byte.
  if (blockLeft_ < text.size()) {
    std::shared_ptr<char[]> block(new char[kBlockSize]);
    blockPos_ = block.get();
    blockLeft_ = kBlockSize;
    blocks_.push_back(std::move(block));
  }
  char* at = blockPos_;
  std::memcpy(at, text.data(), text.size());
  blockPos_ += text.size();
  blockLeft_ -= text.size();
  return at;
}

void StringPool::rehash(std::size_t slots) {
  std::vector<std::uint64_t> bigger(slots, 0);
  // The mask works only because the slot count is a power of two: 1024 at the start, then doubled.
  const std::size_t mask = bigger.size() - 1;
  for (const std::uint64_t v : table_) {
    if (!v) continue;
    std::size_t slot = (v >> 32) & mask;
    while (bigger[slot]) slot = (slot + 1) & mask;
    bigger[slot] = v;
  }
  table_.swap(bigger);
}

void StringPool::reserve(std::size_t more) {
  // Keeps the table at most half full, so a probe always meets a free slot: 600 texts in an empty
  // pool need 1200, which turns 1024 slots into 2048.
  std::size_t slots = table_.size();
  while ((entries_.size() + more) * 2 > slots) slots *= 2;
  if (slots == table_.size()) return;
  entries_.reserve(entries_.size() + more);
  rehash(slots);
}

void StringPool::shareTextsOf(const StringPool& other) {
  if (&other == this || !entries_.empty()) return;
  entries_ = other.entries_;
  table_ = other.table_;
  blocks_ = other.blocks_;
  // The rest of other's current block is other's to fill.
  blockPos_ = nullptr;
  blockLeft_ = 0;
}

std::uint32_t StringPool::intern(std::string_view text) {
  const std::uint32_t h = hashText(text);
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = h & mask;
  while (const std::uint64_t v = table_[slot]) {
    if (static_cast<std::uint32_t>(v >> 32) == h) {
      const auto id = static_cast<std::uint32_t>(v) - 1;
      const Entry& e = entries_[id];
      if (e.size == text.size() && std::memcmp(e.data, text.data(), text.size()) == 0) return id;
    }
    slot = (slot + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({store(text), static_cast<std::uint32_t>(text.size())});
  // Must precede the rehash, which moves slots and would make this index stale.
  table_[slot] = (static_cast<std::uint64_t>(h) << 32) | (id + 1);
  if (entries_.size() * 2 > table_.size()) rehash(table_.size() * 2);
  return id;
}

}  // namespace workbook::detail
