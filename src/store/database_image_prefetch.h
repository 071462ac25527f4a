// One database file read, unpacked and checked page by page on a thread of
// its own while the start does other work. ReadDatabaseImage takes the result instead of reading the
// file again: once, for the same path and pass phrase, and only while the
// file is still the one that was read. Whatever is not taken is freed when
// the object goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/database_file.h"

class TDatabaseImagePrefetch {
 public:
  TDatabaseImagePrefetch(std::string path, std::string passPhrase);
  ~TDatabaseImagePrefetch();
  TDatabaseImagePrefetch(const TDatabaseImagePrefetch&) = delete;
  TDatabaseImagePrefetch& operator=(const TDatabaseImagePrefetch&) = delete;

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

// The prefetched image of the file with the verdict of its check, waiting for
// the thread if it still works; none when nothing was read ahead for this path
// and phrase, it was taken already, the read failed or the file changed since.
std::optional<TCheckedDatabaseImage> TakePrefetchedDatabaseImage(const std::string& path, std::string_view passPhrase);
