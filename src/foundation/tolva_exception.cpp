// ETolvaException: message building with the translation rows, logging and
// showing. The message of a code without a translation row falls back to the
// argument texts, and to the code's name without texts, so no error is ever
// logged or shown blank.
#include "foundation/tolva_exception.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <filesystem>

#include "foundation/error_presenter.h"
#include "foundation/translation_source.h"

// QPointer turns null when the object is destroyed, while the class name is a copy, so an error
// that outlives its owner can still be logged under the right name.
struct ETolvaException::OwnerRef {
  QPointer<QObject> object;
  std::string className;
};

// Everything derived from code and texts, worked out before construction because
// std::runtime_error needs the finished message in its initializer.
struct ETolvaException::Built {
  std::string message, detail, caption;
  int boxKind = kBoxKindInfo;
};

namespace {

// The atomics protect only the pointers. Nothing here deletes the objects, so whoever sets them
// must keep them alive while errors may still use them.
std::atomic<ITranslationSource*> gDefaultSource{nullptr};
std::atomic<IErrorPresenter*> gPresenter{nullptr};

// A named string and not a literal, because OwnerName returns a reference to it.
const std::string kOwnClassName = "ETolvaException";

// The code's name, or its number for codes outside TError (HTTP statuses).
std::string CodeName(int code) {
  const std::string_view name = ErrorName(code);
  return name.empty() ? std::to_string(code) : std::string(name);
}

// The first text carries the code's name (none for codes outside TError), so
// every logged line says what failed.
std::vector<std::string> NamedTexts(int code, std::vector<std::string> texts) {
  // Only the stored texts get this prefix; the message is built from the texts as passed, so the
  // user does not see it there.
  if (!texts.empty()) texts.front() = "Error: " + std::string(ErrorName(code)) + " " + texts.front();
  return texts;
}

std::string Argument(const std::vector<std::string>& texts, std::size_t i) {
  // Codes are raised with differing numbers of texts; a missing one counts as empty.
  return i < texts.size() ? texts[i] : std::string();
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that itself holds "%" is not
  // replaced again. what must not be empty, or the loop would not end.
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
}

// The first number placeholder of a format text ("%d", "%5.2u", ...) gets the
// value; "%%" becomes "%". Other placeholders stay as they are.
std::string FormatNumber(const std::string& format, long value) {
  std::string out;
  bool done = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%" as the last character has nothing after it to form a placeholder and is kept.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Width and precision are skipped, not applied: "%5.2u" with 50 gives plain "50".
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) ||
                                 format[j] == '-' || format[j] == '.' || format[j] == ':'))
      ++j;
    const char kind = j < format.size() ? static_cast<char>(std::tolower(format[j])) : '\0';
    if (!done && kind != '\0' && std::string_view("dusxnfg").find(kind) != std::string_view::npos) {
      out += std::to_string(value);
      done = true;
      // Lands on the type letter, which the loop's own step then passes. "%d of %d" with 50 gives
      // "50 of %d".
      i = j;
    } else {
      // Only the "%" is copied; i stays, so the rest of the placeholder follows as ordinary text.
      out += format[i];
    }
  }
  return out;
}

// Empty lines go (the texts keep their line breaks), then blanks and control
// characters at both ends.
std::string Tidy(std::string message) {
  // Each search starts again from the beginning, so longer rows of breaks shrink too: three in a
  // row become two, then one.
  std::size_t at;
  while ((at = message.find("\r\n\r\n")) != std::string::npos) message.erase(at, 2);
  std::size_t begin = 0, end = message.size();
  while (begin < end && static_cast<unsigned char>(message[begin]) < 33) ++begin;
  while (end > begin && static_cast<unsigned char>(message[end - 1]) < 33) --end;
  return message.substr(begin, end - begin);
}

}  // namespace

void SetDefaultTranslationSource(ITranslationSource* source) { gDefaultSource = source; }
ITranslationSource* DefaultTranslationSource() { return gDefaultSource; }
void SetErrorPresenter(IErrorPresenter* presenter) { gPresenter = presenter; }
IErrorPresenter* ErrorPresenter() { return gPresenter; }

// Starts from the raw texts, puts the translation in their place when there is one, then adjusts
// by code. The order matters: the cases read the detail set first, and the fallbacks at the end
// fill what the cases have emptied.
ETolvaException::Built ETolvaException::BuildMessage(int code,
                                                     const std::vector<std::string>& texts,
                                                     ITranslationSource* tables) {
  Built b;
  b.detail = Argument(texts, 0);
  // Texts "a" and "b" give "a", a line break, "b" and a last break that Tidy removes.
  for (const auto& text : texts) b.message += text + "\r\n";
  if (tables) {
    const bool tableExists = tables->TranslationTableExists();
    bool translated = false;
    // Stays the caption when the table is missing or has no "ecaption" row. Without tables the
    // caption is left empty.
    b.caption = "Chyba";
    if (tableExists) {
      // The row's key is "e" and the number, so code 33 looks up "e33". An empty answer counts as
      // not translated.
      const std::string text = tables->TranslationText("e" + std::to_string(code));
      const std::string caption = tables->TranslationText("ecaption");
      if (!caption.empty()) b.caption = caption;
      if (!text.empty()) {
        b.message = text;
        translated = true;
      }
    }
    // Adjustments by code. Those that compose the message need the
    // translated text; the untranslated message already holds every text.
    switch (code) {
      case 5:
      case 10:
      case 12:
      case 13:
        b.detail.clear();
        b.boxKind = kBoxKindError;
        break;
      case 33:
        b.detail.clear();  // the texts are the refused request, for the log
        break;
      case 9:
        b.detail.clear();
        if (translated) b.message = FormatNumber(b.message, 50);  // the limit of open data files
        break;
      case 21:
        b.detail = "ARES";
        // The translated text marks the place of the first text with "%".
        if (translated) ReplaceAll(b.message, "%", Argument(texts, 0));
        break;
      case 22:
      case 71:
        if (translated) b.message += " " + Argument(texts, 1);
        break;
      case 23:
        if (translated) {
          // The first text moves from the detail into the message, so it is cleared there to avoid
          // showing it twice.
          b.message += " " + b.detail;
          b.detail.clear();
        }
        break;
      case 25:
        if (translated) b.message = Argument(texts, 1) + " " + b.message;
        break;
      case 46:
        b.detail = "E-mail";
        break;
      case 49:
      case 50:
        if (translated) {
          b.message += " " + Argument(texts, 0) + " " + Argument(texts, 1) + ".";
          // Both codes put two texts in the message; only 50 has a third one for the detail. The
          // emptied detail of 49 becomes the caption below.
          b.detail = code == 49 ? std::string() : Argument(texts, 2);
        }
        break;
      case 54:
        if (translated) {
          // The roles swap: the translation becomes the detail and the three texts, joined without
          // blanks, the message. The detail must be saved first, as the next line overwrites the
          // message.
          b.detail = b.message;
          b.message = Argument(texts, 0) + Argument(texts, 1) + Argument(texts, 2);
        }
        break;
      case 61:
        if (translated) {
          // b.detail still holds the first text here, so it can be cleared only after the
          // replacement.
          ReplaceAll(b.message, "%", b.detail);
          b.detail.clear();
        }
        break;
      case 73:
        b.boxKind = kBoxKindError;
        break;
      default:
        break;
    }
    // Has to follow the switch, which clears the detail for several codes.
    if (b.detail.empty()) b.detail = b.caption;
    if (!tableExists && code == 73) b.detail = "Nelze uložit konfigurační soubor";
  }
  b.message = Tidy(std::move(b.message));
  // Checked after Tidy, since texts made only of blanks become empty there.
  if (b.message.empty()) b.message = CodeName(code);
  return b;
}

ETolvaException::ETolvaException(const Built& built, int code,
                                 const std::vector<std::string>& texts, QObject* owner,
                                 ITranslationSource* tables, TLogLevel level)
    : std::runtime_error(built.message),
      code_(code),
      texts_(NamedTexts(code, texts)),
      detail_(built.detail),
      caption_(built.caption),
      level_(level),
      boxKind_(built.boxKind),
      tables_(tables) {
  if (owner) {
    // The owner is alive now but may be gone when the error is logged, so its class name is read
    // here.
    auto ref = std::make_shared<OwnerRef>();
    ref->object = owner;
    ref->className = owner->metaObject()->className();
    owner_ = std::move(ref);
  }
  // Runs last, as it needs code_ and tables_.
  RefreshDefinitions();
}

ETolvaException::ETolvaException(TError code, std::vector<std::string> texts)
    : ETolvaException(static_cast<int>(code), std::move(texts)) {}

ETolvaException::ETolvaException(int code, std::vector<std::string> texts)
    : ETolvaException(BuildMessage(code, texts, DefaultTranslationSource()), code, texts, nullptr,
                      DefaultTranslationSource(), TLogLevel::Error) {}

// Takes the translation source from the caller, not the default one; null leaves the message
// untranslated.
ETolvaException ETolvaException::Create(std::vector<std::string> texts, QObject* owner,
                                        ITranslationSource* tables, TError code) {
  const int number = static_cast<int>(code);
  return ETolvaException(BuildMessage(number, texts, tables), number, texts, owner, tables,
                         TLogLevel::Error);
}

// Takes neither translation source nor owner, so building the message reads no translation tables.
// The caption stays empty, the detail is the first text, and ShowError later uses the system box.
ETolvaException ETolvaException::CreateForThread(std::vector<std::string> texts, TLogLevel level,
                                                 int code) {
  return ETolvaException(BuildMessage(code, texts, nullptr), code, texts, nullptr, nullptr, level);
}

// Creating an error with this code is what triggers the refresh, through the constructor; for
// other codes, or without a source or its table, nothing happens.
void ETolvaException::RefreshDefinitions() {
  if (code_ != static_cast<int>(TError::Err_table_headers) || !tables_) return;
  if (tables_->TranslationTableExists()) tables_->RefreshDefinitions();
}

// Null both when no owner was given and when it has since been destroyed, so callers must check.
QObject* ETolvaException::Owner() const { return owner_ ? owner_->object.data() : nullptr; }

const std::string& ETolvaException::OwnerName() const {
  return owner_ ? owner_->className : kOwnClassName;
}

// The leading "::" is needed: inside the class the name means this method, which would hide the
// free function.
std::string ETolvaException::ErrorName() const { return std::string(::ErrorName(code_)); }

std::vector<std::string> ETolvaException::LogLines() const {
  // Without texts there is no first line to carry the code's name, so one is made here.
  if (texts_.empty()) return {" Error: " + CodeName(code_)};
  return texts_;
}

void ETolvaException::LogError() {
  if (std::string_view(what()).empty() || !TTolvaLog::Enabled()) return;
  TLogScope scope(OwnerName());
  for (const auto& line : LogLines()) TTolvaLog::Write(level_, OwnerName(), line);
  // Reached only when logging is enabled; LogExists and ShowError rely on the flag.
  logged_ = true;
}

bool ETolvaException::LogExists() const {
  if (!logged_) return false;
  const auto file = TTolvaLog::CurrentFile();
  // The overload with an error code is used so that a file system error gives false, not an
  // exception.
  std::error_code ec;
  return !file.empty() && std::filesystem::exists(file, ec);
}

void ETolvaException::ShowError() {
  try {
    IErrorPresenter* presenter = ErrorPresenter();
    if (!presenter) {
      // With no one to show the error it goes to the log instead, but not a second time.
      if (!logged_) LogError();
      return;
    }
    const bool tableExists = tables_ && tables_->TranslationTableExists();
    TErrorBox box;
    box.message = what();
    box.detail = detail_;
    box.boxKind = boxKind_;
    box.owner = Owner();
    // A refusal is the service doing its job, not a fault to report.
    const bool fault = code_ != static_cast<int>(TError::Err_user_rights);
    // A report is offered only when this error was logged and the log file is there, and the
    // offer's text needs the table.
    if (fault && LogExists() && tableExists) box.reportOffer = tables_->TranslationText("elog");
    if (!tableExists) {
      presenter->ShowSystemBox(box);
      return;
    }
    // The error itself is handed over for the report, and only when the user chose that answer.
    if (presenter->ShowTextMessage(box) == kDialogAnswerReport) presenter->SendErrorReport(*this);
  } catch (...) {
    // Showing an error must never raise another one.
  }
}
