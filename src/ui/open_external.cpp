// The opener runs as a child process watched from the main thread, so its
// failure comes back as a signal here rather than vanishing in a worker.
#include "ui/open_external.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "foundation/text_conversion.h"
#include "platform/shell_open.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// The key looks up the translation; the fallback is shown when that comes back empty.
struct TNotOpenedText {
  const char* key;
  const char* fallback;
};

// Document leaves the switch for the last return, so a value outside the enum gets the file text
// too.
TNotOpenedText TextOf(TOpenKind kind) {
  switch (kind) {
    case TOpenKind::Link: return {"linknotopened", "Odkaz nelze na tomto počítači otevřít; chybí program, který by ho otevřel."};
    case TOpenKind::Folder: return {"foldernotopened", "Složku nelze na tomto počítači otevřít; chybí program, který by ji zobrazil."};
    case TOpenKind::Document: break;
  }
  return {"filenotopened", "Soubor nelze na tomto počítači otevřít; chybí program, který by ho otevřel."};
}

// The failure may arrive after the owner was freed; the guard is null by then and the active
// window becomes the parent.
void TellNotOpened(TOpenKind kind, const std::string& target, const QPointer<QWidget>& owner) {
  QWidget* parent = owner ? owner.data() : QApplication::activeWindow();
  ShowTaskDialog(NotOpenedMessage(kind, target), {}, {mrOk}, parent, {}, qiInformation);
}

}  // namespace

std::string NotOpenedMessage(TOpenKind kind, const std::string& target) {
  const TNotOpenedText text = TextOf(kind);
  std::string message = TranslatedText(UiTables(), text.key);
  if (message.empty()) message = text.fallback;
  if (!target.empty()) message += "\n" + target;
  return message;
}

void OpenExternal(const std::string& target, TOpenKind kind, QWidget* owner) {
  if (target.empty()) return;
  const QPointer<QWidget> guard(owner);
  // ShellOpenTarget takes a folder as its second argument and anything else as its first; an empty
  // result is reported below as not opened.
  const std::string argument =
      kind == TOpenKind::Folder ? ShellOpenTarget({}, target) : ShellOpenTarget(target, {});
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (argument.empty() || opener.isEmpty()) {
    TellNotOpened(kind, target, guard);
    return;
  }
  // The process must outlive this call and the owner, so it belongs to the application until one
  // of the two handlers below deletes it.
  auto* process = new QProcess(qApp);
  process->setProgram(opener);
  process->setArguments({QString::fromStdString(argument)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // Exit code 0 stays silent, while code 3 or a crash shows the message. Deletion is deferred
  // because the process is still sending this signal.
  QObject::connect(process, &QProcess::finished, process, [process, kind, target, guard](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) TellNotOpened(kind, target, guard);
  });
  // An opener that never started sends no finished, so this handler reports and cleans up itself.
  // Skipping the other errors keeps a crash from being reported twice.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, kind, target, guard](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // the other errors end in finished()
    process->deleteLater();
    TellNotOpened(kind, target, guard);
  });
  // Both handlers are connected before the start, so an immediate failure is still caught.
  process->start();
}
