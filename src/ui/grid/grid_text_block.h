// Texts of many grid rows kept in a few large chunks instead of a heap
// string per row: a 100 000-row list then costs a handful of allocations.
// A text never moves once added, so the view of one row's text stays valid
// while texts of other rows are added; Clear and a compaction by the owner
// (a new block filled with the live texts) end all views. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TTextBlock {
 public:
  // Where a text lies; a default one is the empty text. Eight bytes, as a
  // large list keeps several per row: the chunk in the high bits of at, the
  // offset in it in the low kOffsetBits (a chunk holds at most 1 MB, or one
  // longer text).
  struct Ref {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  static constexpr int kOffsetBits = 20;
  // At most this many chunks (about 4 GB of texts); more raise std::length_error.
  static constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - kOffsetBits);

  TTextBlock() = default;
  TTextBlock(TTextBlock&&) noexcept = default;
  TTextBlock& operator=(TTextBlock&&) noexcept = default;

  Ref Add(std::string_view text);
  std::string_view View(const Ref& ref) const {
    return ref.size == 0 ? std::string_view{}
                         : std::string_view(chunks_[ref.at >> kOffsetBits].data.get() +
                                                (ref.at & ((std::uint32_t{1} << kOffsetBits) - 1)),
                                            ref.size);
  }
  // The text is no longer used: its bytes count as dead until a compaction.
  void Forget(const Ref& ref) { deadBytes_ += ref.size; }
  void Clear();
  std::size_t LiveBytes() const { return usedBytes_ - deadBytes_; }
  std::size_t DeadBytes() const { return deadBytes_; }

 private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t usedBytes_ = 0;
  std::size_t deadBytes_ = 0;
};
