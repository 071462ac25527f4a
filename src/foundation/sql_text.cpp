// Quoting of SQL text values and checking of SQL field names.
#include "foundation/sql_text.h"

#include "foundation/tolva_exception.h"

std::string QuoteSQLText(std::string_view text, TSQLQuote quote) {
  const std::string_view mark = quote == TSQLQuote::JsonEscaped ? "\\u0027" : "'";
  std::string out;
  out.reserve(text.size() + 2 * mark.size());
  out.append(mark);
  for (char c : text) {
    if (c == '\'') {
      out.append(mark);  // doubled: the literal cannot end inside the value
      out.append(mark);
    } else {
      out += c;
    }
  }
  out.append(mark);
  return out;
}

bool IsSQLFieldName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string_view CheckSQLFieldName(std::string_view name) {
  if (!IsSQLFieldName(name))
    throw ETolvaException(TError::Err_invalid_name, {"Invalid field name: " + std::string(name)});
  return name;
}
