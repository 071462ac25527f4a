// Opening a document, a web address or a folder with the desktop's programs,
// and telling the user when nothing could open it (no opener, a refused
// target, or the opener failing). Main thread; it does not wait.
#pragma once

#include <string>

class QWidget;

// What was asked to open; it chooses the message when nothing opens it.
enum class TOpenKind { Document, Link, Folder };

// Opens `target` (a file path, a folder or an http(s) address) through
// xdg-open without waiting; a failure is shown over `owner` (or the active window).
void OpenExternal(const std::string& target, TOpenKind kind, QWidget* owner = nullptr);

// The translated message that `kind` cannot be opened, with the target on its own line.
std::string NotOpenedMessage(TOpenKind kind, const std::string& target);
