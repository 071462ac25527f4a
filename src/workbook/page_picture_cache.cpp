// A bounded cache of decoded pictures. It keeps the bytes alive with each entry, so an
// address is never reused for other bytes while it is a key.
#include "workbook/page_picture_cache.h"

#include <mutex>
#include <utility>
#include <vector>

namespace workbook::detail {
namespace {
constexpr std::size_t kEntries = 32;
constexpr qsizetype kKeptPixelBytes = qsizetype{256} << 20;  // decoded pictures one drawing job keeps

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
  if (const auto found = images_.find(bytes.get()); found != images_.end()) return found->second.second;
  QImage image = decodedPicture(bytes);
  // A document of many large photographs is not held decoded whole; those beyond
  // the budget are decoded again where they repeat.
  if (keptBytes_ + image.sizeInBytes() > kKeptPixelBytes) {
    passing_ = std::move(image);
    return passing_;
  }
  keptBytes_ += image.sizeInBytes();
  return images_.emplace(bytes.get(), std::pair{bytes, std::move(image)}).first->second.second;
}

}  // namespace workbook::detail
