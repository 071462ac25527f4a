// The bounded text cache.
#include "core/text_cache.h"

// Counts the bytes of names and texts as they are stored, and refuses what passes the bound rather
// than evicting.
void TTextCache::Clear() {
  entries_.clear();
  bytes_ = 0;
}

bool TTextCache::Add(const std::string& name, const std::string& text, int tag) {
  std::size_t bytes = bytes_;
  // A replaced entry gives back its bytes first: a 12-byte text over a 10-byte one adds 2.
  if (auto it = entries_.find(name); it != entries_.end()) bytes -= it->first.size() + it->second.text.size();
  bytes += name.size() + text.size();
  if (bytes > maxBytes_) return false;
  entries_[name] = Entry{text, tag};
  bytes_ = bytes;
  return true;
}

std::optional<std::string> TTextCache::Find(const std::string& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second.text;
}

int TTextCache::Tag(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? -1 : it->second.tag;
}
