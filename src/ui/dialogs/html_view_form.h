// THTMLViewForm: the base of windows that show a generated HTML page with a
// close button, and the model of a window here: built from layouts, every
// part named (the translation rows find them by name, the captions before
// translation are the Czech rows' texts), colours by named style kinds,
// parts reached through accessors, owned by the caller (MakeHTMLViewForm
// gives a std::unique_ptr).
// A descendant builds its page in ShowContent and finishes itself in
// AfterCreate (run by MakeHTMLViewForm once the window is made).
// Main thread.
#pragma once

#include <QPushButton>
#include <memory>
#include <string>

#include "ui/base_form.h"

class QPushButton;
class QTextBrowser;
class QTimer;
class TLabelPanel;
class TTolvaPanel;

class THTMLViewForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  explicit THTMLViewForm(QWidget* owner);
  ~THTMLViewForm() override;

  // Builds and shows the page from the data; nothing in the base.
  virtual void ShowContent(const std::string& data) { (void)data; }
  // Called once the window is made; nothing in the base.
  virtual void AfterCreate() {}
  void ApplyColours() override;

  QTextBrowser* HtmlInfo() const { return htmlinfo_; }
  QPushButton* ExportButton() const { return btn_export_; }
  QPushButton* CloseButton() const { return btn_close_; }
  QTimer* Timer() const { return timer_; }
  TLabelPanel* PanelTop() const { return panelTop_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TTolvaPanel* BuildFoot();
  TLabelPanel* panelTop_ = nullptr;
  QWidget* groupBox_ = nullptr;
  QWidget* panelBottom_ = nullptr;
  QTextBrowser* htmlinfo_ = nullptr;
  QPushButton* btn_export_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QTimer* timer_ = nullptr;
};

// Makes the window, hides its export button, gives its buttons their
// pictures and runs AfterCreate.
template <class T, class... Args>
TFormPtr<T> MakeHTMLViewForm(Args&&... args) {
  TFormPtr<T> form = MakeForm<T>(std::forward<Args>(args)...);
  form->ExportButton()->hide();
  form->AfterCreate();
  return form;
}
