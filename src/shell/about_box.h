// TAboutBox: the modal about dialog of the home page's help button: the
// product with its version, a credits text and three task items (help, the
// newest version, the web page). Main thread.
#pragma once

#include <QDialog>

class QCommandLinkButton;
class QTextBrowser;
class TLabelPanel;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner = nullptr);
  // The base part (translation, colours); MakeForm calls it.
  void AfterConstruction();
  void ApplyColours();

  TLabelPanel* Header() const { return header_; }
  QTextBrowser* Credits() const { return credits_; }
  QCommandLinkButton* Item(const char* name) const;

 private:
  TLabelPanel* header_;
  QTextBrowser* credits_;
};
