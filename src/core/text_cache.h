// A name-to-text cache of frequent screen texts of the current language, each
// with a number tag, bounded in bytes. Main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

class TTextCache {
 public:
  explicit TTextCache(std::size_t maxBytes = 16777216) : maxBytes_(maxBytes) {}

  void Clear();
  bool Empty() const { return entries_.empty(); }
  // Stores a text; false (nothing stored) when it would pass the bound.
  bool Add(const std::string& name, const std::string& text, int tag = 1000);
  std::optional<std::string> Find(const std::string& name) const;
  int Tag(const std::string& name) const;  // -1 when absent

 private:
  struct Entry {
    std::string text;
    int tag;
  };
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Entry> entries_;
};
