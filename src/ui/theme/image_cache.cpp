/*
 * Keeps pictures in a deque and maps each name to its index there. GetObjectPNG looks the name up
 * and makes a missing picture through AddImages; GetObjectShared copies that result.
 */
#include "ui/theme/image_cache.h"

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "ui/theme/picture_store.h"

TPresizedImageList::TPresizedImageList(int size) : size_(size <= 0 ? 1 : size) {}

void TPresizedImageList::AddImages(const std::vector<std::string>& names, int size) {
  const int edge = size <= 0 ? size_ : size;
  for (const std::string& name : names) {
    // A name already held is skipped even if another size is asked for, so its first size stays.
    if (names_.count(name)) continue;
    QImage image;
    if (!name.empty()) {
      const QString picture = UTF8ToStr(name);
      // Names earlier in the list stay added when a later one throws.
      if (!HasPicture(picture)) throw ETolvaException(TError::Err_file_exists, {name, "TPresizedImageList.AddImages"});
      image = PictureByName(picture, edge).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    images_.push_back(std::move(image));
    names_.emplace(name, images_.size() - 1);
  }
}

const QImage* TPresizedImageList::GetObjectPNG(const std::string& name) {
  auto it = names_.find(name);
  if (it == names_.end()) {
    try {
      AddImages({name});
    } catch (const ETolvaException&) {
      return nullptr;
    }
    it = names_.find(name);
  }
  return &images_[it->second];
}

const QImage* TPresizedImageList::GetObjectShared(const std::string& name) {
  const QImage* image = GetObjectPNG(name);
  if (!image) return nullptr;
  // A deep copy, so drawing on the shared picture leaves the list's own untouched.
  shared_ = image->copy();
  return &shared_;
}
