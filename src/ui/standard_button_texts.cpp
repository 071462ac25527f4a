#include "ui/standard_button_texts.h"

#include <QCoreApplication>
#include <QThread>
#include <QTranslator>
#include <cstring>

#include "ui/dialogs/message_dialogs.h"

namespace {

// Everything but Qt's standard Cancel (and every call off the main thread,
// whose translator table it is) falls through to the other translations.
class TStandardButtonTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (!context || !sourceText || std::strcmp(context, "QPlatformTheme") != 0) return {};
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return {};
    if (std::strcmp(sourceText, "Cancel") != 0) return {};
    // A null text lets Qt's source text stand.
    const QString cancel = TaskButtonText(mrCancel, true);
    return cancel.isEmpty() ? QString() : cancel;
  }
};

}  // namespace

void UseStandardButtonTexts() {
  static TStandardButtonTexts* installed = nullptr;
  if (installed || !QCoreApplication::instance()) return;
  installed = new TStandardButtonTexts(QCoreApplication::instance());
  QCoreApplication::installTranslator(installed);
}
