// ETolvaException: the one exception class of the program. It carries a TError
// code (or an HTTP status from the service threads) and the argument texts;
// its message is the translation row "e" + code when a registry can translate
// it, else the argument texts. Handlers log it once (LogError) and, on the
// main thread, show it (ShowError); background code only logs.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/tolva_error.h"

class ITranslationSource;
class QObject;

// Icon kinds of the error box.
inline constexpr int kBoxKindError = 3;  // error icon and beep
inline constexpr int kBoxKindInfo = 4;   // information icon and beep

class ETolvaException : public std::runtime_error {
 public:
  // The program's own code: translated through the default registry when one
  // is set (code 13 then reloads the definitions and waits: main thread only).
  ETolvaException(TError code, std::vector<std::string> texts = {});
  ETolvaException(int code, std::vector<std::string> texts);

  // The main form: owner (may be null) and registry (may be null) given.
  // Code 13 reloads the table definitions and waits for it: main thread only.
  static ETolvaException Create(std::vector<std::string> texts, QObject* owner,
                                ITranslationSource* tables, TError code);
  // The service threads' form: never translated; `code` may be an HTTP status.
  static ETolvaException CreateForThread(std::vector<std::string> texts, TLogLevel level, int code);

  int Code() const { return code_; }
  // The argument texts, the first prefixed "Error: " + the code's name + " "
  // (the name is empty for codes outside TError, such as HTTP statuses).
  const std::vector<std::string>& Texts() const { return texts_; }
  // The lines LogError writes: the texts, or " Error: " + the code's name without texts.
  std::vector<std::string> LogLines() const;
  const std::string& Detail() const { return detail_; }
  // The box caption from "ecaption" ("Chyba" when missing); empty when not translated.
  const std::string& Caption() const { return caption_; }
  TLogLevel Level() const { return level_; }
  int BoxKind() const { return boxKind_; }
  bool Logged() const { return logged_; }
  // The owner while it lives; null when none was given or it is gone.
  QObject* Owner() const;
  // Class name of the owner, "ETolvaException" without one; names the log scope.
  const std::string& OwnerName() const;
  ITranslationSource* Tables() const { return tables_; }
  // The name of the code ("Err_data_parse"); empty outside TError.
  std::string ErrorName() const;

  // Writes the exception to the log once per call; sets Logged. Any thread.
  void LogError();
  // True when it was logged and the current log file exists.
  bool LogExists() const;
  // Shows the error box through the presenter, offering a report when the log
  // holds it; without a presenter it is logged instead. Never throws. Main thread.
  void ShowError();

 private:
  struct OwnerRef;
  struct Built;
  // Message, detail, caption and box kind from the code, texts and registry.
  static Built BuildMessage(int code, const std::vector<std::string>& texts,
                            ITranslationSource* tables);
  ETolvaException(const Built& built, int code, const std::vector<std::string>& texts,
                  QObject* owner, ITranslationSource* tables, TLogLevel level);
  // Code 13 only: the registry pulls the definitions and translations again.
  void RefreshDefinitions();

  int code_;
  std::vector<std::string> texts_;
  std::string detail_;
  std::string caption_;
  TLogLevel level_ = TLogLevel::Error;
  int boxKind_ = kBoxKindInfo;
  bool logged_ = false;
  ITranslationSource* tables_ = nullptr;
  std::shared_ptr<const OwnerRef> owner_;
};
