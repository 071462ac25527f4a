// TFormPtr: the handle MakeForm gives on a window it made.
//
// The handle is the window's one owner and frees it when it goes out of
// scope. The owner given to the window (its Qt parent) only places and stacks
// it: should the owner go first, the handle takes the window off it (hidden,
// which ends a modal run) and it lives on until the handle frees it. release()
// hands the window to one other owner (a pool, or the parent alone). After a
// modal run, code reads RunModal's answer before touching the window or its
// own object (dialog_form.h).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <type_traits>
#include <utility>

template <class T>
class TFormPtr {
 public:
  TFormPtr() = default;
  explicit TFormPtr(T* form) : form_(form) { WatchOwner(); }
  TFormPtr(TFormPtr&& other) noexcept : form_(other.release()) { WatchOwner(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TFormPtr(TFormPtr<U>&& other) noexcept : form_(other.release()) {  // NOLINT(google-explicit-constructor)
    WatchOwner();
  }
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
    QObject::disconnect(ownerWatch_);
    T* form = form_.data();
    form_.clear();
    return form;
  }
  void reset(T* form = nullptr) {
    T* old = release();
    form_ = form;
    WatchOwner();
    delete old;  // null when it was freed already
  }

 private:
  // Takes the window off its owner when the owner goes (QWidget sends
  // destroyed before it frees its children).
  void WatchOwner() {
    if constexpr (std::is_base_of_v<QWidget, T>) {
      QWidget* window = form_.data();
      QWidget* owner = window ? window->parentWidget() : nullptr;
      if (!owner) return;
      ownerWatch_ = QObject::connect(owner, &QObject::destroyed, window, [window] {
        window->hide();
        window->setParent(nullptr);
      });
    }
  }

  QPointer<T> form_;
  QMetaObject::Connection ownerWatch_;
};
