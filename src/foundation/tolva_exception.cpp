// Construction of ETolvaException: message from the argument texts.
#include "foundation/tolva_exception.h"

namespace {
std::string JoinTexts(const std::vector<std::string>& texts) {
  std::string message;
  for (const auto& t : texts) {
    if (!message.empty()) message += "\r\n";
    message += t;
  }
  return message;
}
}  // namespace

ETolvaException::ETolvaException(TError code, std::vector<std::string> texts)
    : ETolvaException(static_cast<int>(code), std::move(texts)) {}

ETolvaException::ETolvaException(int code, std::vector<std::string> texts)
    : std::runtime_error(JoinTexts(texts)), code_(code), texts_(std::move(texts)) {
  if (!texts_.empty()) detail_ = texts_.front();
}

std::string ETolvaException::ErrorName() const { return std::string(::ErrorName(code_)); }
