// A bounded cache of decoded pictures. It keeps the bytes alive with each entry, so an
// address is never reused for other bytes while it is a key.
#include "workbook/page_picture_cache.h"

#include <mutex>
#include <utility>
#include <vector>

namespace workbook::detail {
namespace {
constexpr std::size_t kEntries = 32;

std::mutex cacheLock;
std::vector<std::pair<ImageBytes, QImage>> cache;  // newest last
}  // namespace

QImage decodedPicture(const ImageBytes& bytes) {
  if (!bytes || bytes->empty()) return {};
  {
    std::lock_guard lock(cacheLock);
    for (const auto& [key, image] : cache)
      if (key == bytes) return image;
  }
  QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
  std::lock_guard lock(cacheLock);
  if (cache.size() >= kEntries) cache.erase(cache.begin());
  cache.emplace_back(bytes, image);
  return image;
}

const QImage& PictureImages::of(const ImageBytes& bytes) {
  auto found = images_.find(bytes.get());
  if (found == images_.end()) found = images_.emplace(bytes.get(), std::pair{bytes, decodedPicture(bytes)}).first;
  return found->second.second;
}

}  // namespace workbook::detail
