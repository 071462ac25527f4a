// The file menu's entries for the active data file's export and import.
#include "shell/file_exchange_menu.h"

#include <QMenu>
#include <QPointer>

#include "foundation/text_conversion.h"
#include "shell/file_grid.h"
#include "shell/import_form.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

// Appends a separator and two entries, export and import, that open the import form in the
// matching mode for the given grid's file; a null grid leaves the menu untouched. Captions come
// from the translation rows, with the Czech text as fallback.
void AddFileExchangeItems(QMenu* menu, TFileGrid* active, QWidget* owner) {
  if (!active) return;
  menu->addSeparator();
  const struct {
    const char* name;
    const char* fallback;
    TImportMode mode;
  } entries[] = {{"file_export", "Export souboru ...", TImportMode::Export},
                 {"file_import", "Import do souboru ...", TImportMode::Import}};
  // An entry can be triggered after the grid is gone, so the slot holds a guarded pointer and then
  // does nothing.
  QPointer<TFileGrid> grid(active);
  for (const auto& entry : entries) {
    const std::string text = TranslatedText(UiTables(), entry.name);
    QAction* item = menu->addAction(text.empty() ? QString::fromUtf8(entry.fallback) : UTF8ToStr(text));
    item->setObjectName(QLatin1String(entry.name));
    const TImportMode mode = entry.mode;
    // Run after the menu has closed, as every menu command.
    QObject::connect(item, &QAction::triggered, owner, [grid, owner, mode] {
      if (!grid) return;
      // Copied now, so that the queued call no longer needs the grid.
      const std::int64_t fileId = grid->FileID();
      const TFileSlots fileSlots = grid->Slots();
      QMetaObject::invokeMethod(
          owner, [owner, fileId, fileSlots, mode] { OpenImportForm(owner, fileId, mode, fileSlots); }, Qt::QueuedConnection);
    });
  }
}
