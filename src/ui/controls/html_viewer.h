// THTMLViewer: a read-only view of an HTML text (news, credits, information
// pages) whose links the window handles itself.
#pragma once

#include <QTextBrowser>

class THTMLViewer : public QTextBrowser {
  Q_OBJECT
 public:
  explicit THTMLViewer(QWidget* parent = nullptr);
};
