// ETolvaException: the one exception class of the program. It carries a TError
// code (or an HTTP status from the service threads) and the argument texts.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/tolva_error.h"

class ETolvaException : public std::runtime_error {
 public:
  // Raised by the program's own code: message built from the argument texts.
  ETolvaException(TError code, std::vector<std::string> texts = {});
  // Raised with a raw code, such as an HTTP status from a service thread.
  ETolvaException(int code, std::vector<std::string> texts);

  int Code() const { return code_; }
  const std::vector<std::string>& Texts() const { return texts_; }
  const std::string& Detail() const { return detail_; }
  std::string ErrorName() const;

 private:
  int code_;
  std::vector<std::string> texts_;
  std::string detail_;
};
