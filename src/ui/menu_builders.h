// Menus built at run time from data: rows of a table (long lists grouped by
// initial letter), data languages, the drop-down of an export button, a
// language button and drop-down lists of texts. Each item carries what it
// stands for in its control-registry entry, so one handler serves all.
// Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/report_output.h"
#include "store/load_data.h"

class QAction;
class QMenu;
class QObject;
class TAllData;
class TSQLTolvaTableDB;
class TTolvaGlowButton;

using TMenuHandler = std::function<void(QAction* item)>;

// Output kinds of a report export (one definition for the program).
using enum TPreviewOutput;
// "Excel", "Pdf", "Html", "Xml", "JSON", "Text", "Print".
QString OutputKindName(TPreviewOutput kind);
// "REPORT_" + the name in upper case; the kinds without a picture of their own get "REPORT_TEXT".
QString OutputKindPicture(TPreviewOutput kind);

// With TMenuFill::Clear, the menu is emptied first. More than 14 texts that
// do not all share one group get one item per group ("A-I", "J-Q", "R-Z";
// five groups from 34 texts on); true when the groups were made.
enum class TMenuFill { Append, Clear };
bool GroupMenuByAlphabet(QMenu* menu, const QStringList& texts, TMenuFill fill);
// The group item a text goes under (by its first letter; others the last group).
QMenu* GroupMenuOf(QMenu* menu, const QString& text);

// One item per row (column 0 the caption, column 1 a second text handed to
// caption); the row identifier goes to the item's registry ID. Items whose
// identifier is in checked are ticked (and their group). True when grouped.
bool FillMenuFromQuery(QMenu* menu, const TSQLTolvaTableDB& rows,
                       const std::function<QString(const QString&, const QString&)>& caption,
                       const std::vector<std::int64_t>& checked, LoadData table, std::uint8_t kind,
                       const TMenuHandler& onClick);
// Where FindMenuItem looks: the submenus too (first), or the menu's own items only.
enum class TMenuSearch : std::uint8_t { WithSubmenus, OwnItemsOnly };
// The item whose registry ID is id.
QAction* FindMenuItem(QMenu* menu, TMenuSearch search, std::int64_t id);
// An unchecked item "mnu_<caption>" with the picture (may be empty).
QAction* AddMenuItem(const QString& caption, const QString& picture, const TMenuHandler& onClick, QMenu* parent);

// The languages whose flag field is 1: code ("n") and name ("t"), by row id.
struct TLanguageRow {
  std::int64_t id = 0;
  QString code, name;
};
std::vector<TLanguageRow> OfferedLanguages(const TAllData* tables, const std::string& flagField);
// One item per language (caption the code, the flag as picture), the current one ticked.
void FillLanguageMenu(QMenu* menu, const QString& currentCode, const std::string& flagField,
                      const TMenuHandler& onClick);

// The export button's drop-down: template names from "templatemenu", output
// kinds or languages; each item's registry Value holds its output choice as
// JSON {"Typ","Lang","Output","Fast"}. A button with nothing to choose gets
// no drop-down and the handler (with no item) as its own click.
enum class TExportChoice { ByLanguage, ByFormat };
enum class TTemplateItems { None, FromTemplateMenu };
void BuildExportMenu(TTolvaGlowButton* button, TExportChoice choice, const std::string& flagField,
                     const std::vector<TPreviewOutput>& outputs, TTemplateItems templateItems,
                     const TMenuHandler& onClick);
// The language button: the current code (the first of a JSON array, or the
// data language) with its flag; a menu of the offered codes when there are several.
void SetupLanguageButton(TTolvaGlowButton* button, const std::string& flagField, const QString& current,
                         const TMenuHandler& onPick);
// A drop-down list of texts; selected is a position or an entry text (first
// entry when not found). With showSelection the button shows the choice.
void SetupDropDown(TTolvaGlowButton* button, const QStringList& entries, bool showSelection,
                   const TMenuHandler& onPick, const QVariant& selected);
void SetupDropDownFromJSON(TTolvaGlowButton* button, const std::string& jsonArray, bool showSelection,
                           const TMenuHandler& onPick, const QVariant& selected);
