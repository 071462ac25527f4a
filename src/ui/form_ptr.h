// TFormPtr: the handle MakeForm gives on a window it made.
//
// The handle owns the window and frees it when it goes out of scope. A
// window with a parent can also be freed by that parent (the parent closed
// while the window ran modally): the handle notices, reads null afterwards
// and frees nothing, so a window is never freed twice. Code that runs on
// after a modal run checks the handle (and its own window) before using them.
#pragma once

#include <QObject>
#include <QPointer>
#include <type_traits>
#include <utility>

template <class T>
class TFormPtr {
 public:
  TFormPtr() = default;
  explicit TFormPtr(T* form) : form_(form) {}
  TFormPtr(TFormPtr&& other) noexcept : form_(other.release()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TFormPtr(TFormPtr<U>&& other) noexcept : form_(other.release()) {}  // NOLINT(google-explicit-constructor)
  TFormPtr& operator=(TFormPtr&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  TFormPtr(const TFormPtr&) = delete;
  TFormPtr& operator=(const TFormPtr&) = delete;
  ~TFormPtr() { reset(); }

  T* get() const { return form_.data(); }
  T* operator->() const { return form_.data(); }
  T& operator*() const { return *form_; }
  explicit operator bool() const { return !form_.isNull(); }

  // Gives the window up (to a pool, or to its parent alone); null when it is gone.
  T* release() {
    T* form = form_.data();
    form_.clear();
    return form;
  }
  void reset(T* form = nullptr) {
    T* old = form_.data();
    form_ = form;
    delete old;  // null when a parent freed it already
  }

 private:
  QPointer<T> form_;
};
