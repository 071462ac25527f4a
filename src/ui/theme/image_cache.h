// TPresizedImageList: the program's pictures (pictograms, transport labels,
// flags, icons) made once at one fixed size and handed out by name, so a
// grid that repaints many times a second only looks a name up. Main thread
// (or the one thread of the report that owns the list); no lock.
#pragma once

#include <QImage>
#include <QString>
#include <deque>
#include <map>
#include <string>
#include <vector>

class TPresizedImageList {
 public:
  // Edge length of the pictures; 0 counts as 1.
  explicit TPresizedImageList(int size);
  int Size() const { return size_; }

  // Makes every named picture not yet held (size 0: the list's size). An
  // empty name gives an empty picture. A name without a picture raises
  // ETolvaException and is not recorded.
  void AddImages(const std::vector<std::string>& names, int size = 0);
  // The picture of that name, made on first use; nullptr when there is none.
  // The list keeps it, at the same address for the list's life.
  const QImage* GetObjectPNG(const std::string& name);
  // One shared picture holding a copy of the latest name asked for; the same
  // object every time, so draw it before asking for the next.
  const QImage* GetObjectShared(const std::string& name);
  int Count() const { return static_cast<int>(images_.size()); }

 private:
  int size_;
  std::deque<QImage> images_;  // grows at the end without moving what it holds
  std::map<std::string, std::size_t> names_;
  QImage shared_;
};
