// The one folding of texts that are searched: letters lose their diacritics
// (compatibility decomposition with the marks dropped, plus a small table for
// letters that do not decompose, such as "ł", "đ", "ø"), and everything is
// lower case. Typed search texts, cell texts and filter texts go through the
// same function, so a search ignores case and diacritics alike everywhere.
// Any thread.
#pragma once

#include <string>
#include <string_view>

#include <QString>

// UTF-8 in, UTF-8 out; bytes that are not UTF-8 are kept as they are.
std::string FoldSearchText(std::string_view text);
QString FoldSearchText(const QString& text);
// Appends the folded text to out (no allocation when out has room).
void AppendFoldedText(std::string& out, std::string_view text);
