// A whole file mapped read-only into memory; unmapped when the object ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class MappedFile {
  struct Key {  // only Open makes objects
    explicit Key() = default;
  };

 public:
  // Maps the file; nothing when it does not exist. Throws std::system_error
  // when it exists but cannot be opened or mapped. Any thread.
  static std::unique_ptr<MappedFile> Open(const std::string& path);

  MappedFile(Key, void* data, size_t size) : data_(data), size_(size) {}
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Data() const { return {static_cast<const char*>(data_), size_}; }
  size_t Size() const { return size_; }

 private:
  void* data_;  // null for an empty file: there is nothing to map
  size_t size_;
};
