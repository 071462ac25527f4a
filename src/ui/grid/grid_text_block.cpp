#include "ui/grid/grid_text_block.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {
// Big enough that a large list needs few chunks, small enough that a short
// list does not hold much unused room (chunks grow up to this size).
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kLargestChunk = std::size_t{1} << 20;
}  // namespace

TTextBlock::Ref TTextBlock::Add(std::string_view text) {
  static_assert(kLargestChunk <= (std::size_t{1} << kOffsetBits));
  if (text.empty()) return {};
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("grid text too long");
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < text.size()) {
    if (chunks_.size() >= kMaxChunks) throw std::length_error("grid texts too large");
    const std::size_t grown = chunks_.empty() ? kFirstChunk : std::min(chunks_.back().capacity * 2, kLargestChunk);
    Chunk chunk;
    chunk.capacity = std::max(grown, text.size());
    chunk.data = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_.back();
  Ref ref{static_cast<std::uint32_t>(((chunks_.size() - 1) << kOffsetBits) | chunk.used),
          static_cast<std::uint32_t>(text.size())};
  std::memcpy(chunk.data.get() + chunk.used, text.data(), text.size());
  chunk.used += text.size();
  usedBytes_ += text.size();
  // A text longer than a chunk fills its own: later texts start a new one,
  // so every offset stays below the largest chunk.
  if (chunk.capacity > kLargestChunk) chunk.used = chunk.capacity;
  return ref;
}

void TTextBlock::Clear() {
  chunks_.clear();
  usedBytes_ = deadBytes_ = 0;
}
