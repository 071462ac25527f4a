/*
 * Fills menus and drop-down buttons from query rows, languages, templates, output kinds or plain
 * text lists. What a choice stands for is kept in the registry entry of its QAction, and click
 * handlers receive the action and read the choice from there. Long query menus are split into
 * alphabet groups, whose order must match the ranges used to look a group up. A button's drop-down
 * menu is created once and then reused, so the builders clear it before filling it again. The
 * export button can also end up without a menu, and its handler then receives null.
 */
#include "ui/menu_builders.h"

#include <QAction>
#include <QMenu>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "foundation/json_arrays.h"
#include "foundation/sql_text.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/language_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/theme/picture_store.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// Up to 14 entries stay in one flat menu, 15 to 33 are split into three groups, and 34 or more
// into five.
constexpr int kFlatMenuLimit = 14;
constexpr int kFiveGroupsFrom = 34;
// These names are both captions and ranges: GroupIndex reads the first and third character as the
// bounds, so a name must keep the form "A-I".
const char* const kThreeGroups[] = {"A-I", "J-Q", "R-Z"};
const char* const kFiveGroups[] = {"A-E", "F-K", "L-P", "Q-U", "V-Z"};

// Places a text by its first letter, ignoring case: "Kyselina" falls into J-Q of three groups or
// F-K of five, index 1 both times. Empty texts, digits and letters outside A-Z, such as accented
// ones, go to the last group. The number of groups must be 3 or 5.
int GroupIndex(const QString& text, int groups) {
  const QChar first = text.isEmpty() ? QChar() : text.at(0).toUpper();
  const auto& names = groups == 5 ? kFiveGroups : kThreeGroups;
  for (int i = 0; i < groups; ++i) {
    const char from = names[i][0], to = names[i][2];
    if (first.unicode() >= from && first.unicode() <= to) return i;
  }
  return groups - 1;
}

// Choices of the kinds button export at once; the other button's open the preview.
std::string OutputChoice(int typ, const QString& language, TPreviewOutput output, bool fast) {
  return json::serialize(json::object{{"Typ", typ}, {"Lang", StrToUTF8(language)}, {"Output", static_cast<int>(output)},
                                      {"Fast", fast}});
}

// Falls back to CZ as long as there are no tables to ask.
QString DataLanguage() {
  const TAllData* tables = UiTables();
  return tables ? UTF8ToStr(tables->State().GetLanguage()) : QStringLiteral("CZ");
}

// Returns the button's menu, creating it on first use as a child of the button. The menu may still
// hold the items of an earlier build, so callers clear it themselves.
QMenu* DropDownMenuOf(TTolvaGlowButton* button) {
  QMenu* menu = button->dropDownMenu();
  if (!menu) {
    menu = new QMenu(button);
    button->setDropDownMenu(menu);
  }
  button->setDropDownDirection(TTolvaGlowButton::DropDownDirection::Down);
  return menu;
}

}  // namespace

// The names also form the picture names in OutputKindPicture, so changing one here changes the
// picture that is looked up. An unlisted kind gives an empty text.
QString OutputKindName(TPreviewOutput kind) {
  switch (kind) {
    case pfExcel: return QStringLiteral("Excel");
    case pfPdf: return QStringLiteral("Pdf");
    case pfHTML: return QStringLiteral("Html");
    case pfXML: return QStringLiteral("Xml");
    case pfJson: return QStringLiteral("JSON");
    case pfTxt: return QStringLiteral("Text");
    case pfPrinter: return QStringLiteral("Print");
  }
  return {};
}

QString OutputKindPicture(TPreviewOutput kind) {
  // Xml and JSON have no picture of their own: they are text files too.
  if (kind == pfXML || kind == pfJson) return QStringLiteral("REPORT_TEXT");
  // pfTxt gives REPORT_TEXT, the picture the two kinds above share.
  return QStringLiteral("REPORT_") + OutputKindName(kind).toUpper();
}

// Returns true when group menus were made and the caller must place its items through GroupMenuOf;
// on false the items go straight into the menu. Clearing comes before the size check, so a menu
// that stays flat is emptied as well.
bool GroupMenuByAlphabet(QMenu* menu, const QStringList& texts, TMenuFill fill) {
  if (!menu) return false;
  if (fill == TMenuFill::Clear) menu->clear();
  if (texts.size() <= kFlatMenuLimit) return false;
  const int groups = texts.size() >= kFiveGroupsFrom ? 5 : 3;
  const int first = GroupIndex(texts.first(), groups);
  // If the texts all fall into one group, grouping would only add a level to open, so the menu
  // stays flat.
  if (std::all_of(texts.begin(), texts.end(), [&](const QString& t) { return GroupIndex(t, groups) == first; }))
    return false;
  const auto& names = groups == 5 ? kFiveGroups : kThreeGroups;
  // Groups that will stay empty are added too, because GroupMenuOf finds a group by its position.
  for (int i = 0; i < groups; ++i) {
    QMenu* group = menu->addMenu(QString::fromLatin1(names[i]));
    group->setObjectName(QStringLiteral("group_%1").arg(i));
    // Marks the sub-menu as an alphabet group, so that GroupMenuOf can tell it from other
    // sub-menus.
    group->setProperty("groupCount", groups);
  }
  return true;
}

// The number of marked sub-menus selects the ranges, so a menu may hold the groups of one filling
// only. Returns null for a menu without groups.
QMenu* GroupMenuOf(QMenu* menu, const QString& text) {
  QList<QMenu*> groups;
  for (QAction* a : menu->actions())
    if (a->menu() && a->menu()->property("groupCount").isValid()) groups.append(a->menu());
  if (groups.isEmpty()) return nullptr;
  return groups[GroupIndex(text, groups.size())];
}

// Makes one checkable item per row: column 0 is the text, and column 1, if there is one, goes to
// the caption function as its second argument. Returns whether the items were grouped.
bool FillMenuFromQuery(QMenu* menu, const TSQLTolvaTableDB& rows,
                       const std::function<QString(const QString&, const QString&)>& caption,
                       const std::vector<std::int64_t>& checked, LoadData table, std::uint8_t kind,
                       const TMenuHandler& onClick) {
  QStringList captions;
  // Rows count from 1 and columns from 0.
  for (int r = 1; r <= rows.RowCount(); ++r) captions.append(rows.GetString(r, 0));
  const bool grouped = GroupMenuByAlphabet(menu, captions, TMenuFill::Clear);
  for (int r = 1; r <= rows.RowCount(); ++r) {
    const QString first = rows.GetString(r, 0);
    const QString second = rows.FieldCount() > 1 ? rows.GetString(r, 1) : QString();
    // The group follows the raw text of column 0, even when the caption function shows something
    // else.
    QMenu* target = grouped ? GroupMenuOf(menu, first) : menu;
    QAction* item = target->addAction(caption ? caption(first, second) : first);
    const std::int64_t id = rows.IDColumnHiddenValue(r);
    AllControls().GetObject(item)->SetLookup(table, kind, 0, id);
    item->setCheckable(true);
    const bool tick = std::find(checked.begin(), checked.end(), id) != checked.end();
    item->setChecked(tick);
    // The group's own entry is ticked as well, so a selection inside it shows before the group is
    // opened.
    if (tick && grouped) {
      target->menuAction()->setCheckable(true);
      target->menuAction()->setChecked(true);
    }
    // The item is the connection's context object, so the connection ends when the menu is cleared
    // and the item deleted.
    if (onClick) QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
  }
  return grouped;
}

// Searches depth first and returns the first item whose registry entry has the id. A sub-menu's
// own entry is not a match, and without WithSubmenus the items inside alphabet groups are not
// found.
QAction* FindMenuItem(QMenu* menu, TMenuSearch search, std::int64_t id) {
  if (!menu) return nullptr;
  auto matches = [id](QAction* a) { return AllControls().GetObject(a)->ID == id; };
  for (QAction* a : menu->actions()) {
    if (search == TMenuSearch::WithSubmenus && a->menu())
      if (QAction* inner = FindMenuItem(a->menu(), TMenuSearch::WithSubmenus, id)) return inner;
    if (!a->menu() && !a->isSeparator() && matches(a)) return a;
  }
  return nullptr;
}

// The caption becomes part of the object name, so "CZ" gives "mnu_CZ". The parent both owns and
// shows the item.
QAction* AddMenuItem(const QString& caption, const QString& picture, const TMenuHandler& onClick, QMenu* parent) {
  auto* item = new QAction(caption, parent);
  item->setObjectName(QStringLiteral("mnu_") + caption);
  item->setCheckable(true);
  item->setChecked(false);
  if (!picture.isEmpty()) item->setIcon(PictureIcon(picture));
  if (onClick) QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
  parent->addAction(item);
  return item;
}

// The list is empty while there are no tables.
std::vector<TLanguageRow> OfferedLanguages(const TAllData* tables, const std::string& flagField) {
  std::vector<TLanguageRow> languages;
  if (!tables) return languages;
  for (const TLanguageOffer& l : OfferedLanguageRows(*tables, flagField))
    languages.push_back({l.id, UTF8ToStr(l.code), UTF8ToStr(l.name)});
  return languages;
}

// Appends to the menu without clearing it. The language id goes into the registry entry and the
// action's data, so a handler can read either; the code "CZ" takes the picture "CZFLAG".
void FillLanguageMenu(QMenu* menu, const QString& currentCode, const std::string& flagField,
                      const TMenuHandler& onClick) {
  for (const TLanguageRow& language : OfferedLanguages(UiTables(), flagField)) {
    QAction* item = AddMenuItem(language.code, language.code + QStringLiteral("FLAG"), onClick, menu);
    TControlData* entry = AllControls().GetObject(item);
    entry->ID = language.id;
    entry->Value = StrToUTF8(language.code);
    item->setChecked(language.code == currentCode);
    item->setData(QVariant::fromValue<qlonglong>(language.id));
  }
}

// Builds one of four shapes: an item per template, a sub-menu of choices per template, a flat list
// of choices, or a plain button. The choices are output kinds for ByFormat and languages
// otherwise. Each item's entry holds the JSON text from OutputChoice, so the handler needs no
// other source.
void BuildExportMenu(TTolvaGlowButton* button, TExportChoice choice, const std::string& flagField,
                     const std::vector<TPreviewOutput>& outputs, TTemplateItems templateItems,
                     const TMenuHandler& onClick) {
  const bool byFormat = choice == TExportChoice::ByFormat;
  QMenu* menu = DropDownMenuOf(button);
  button->setDropDownPosition(TTolvaGlowButton::DropDownPosition::Right);
  button->setDropDownButton(true);
  menu->clear();
  // A rebuild starts over: the plain button's click of an earlier build goes.
  QObject::disconnect(button, &QPushButton::clicked, button, nullptr);
  const std::vector<TLanguageRow> languages = OfferedLanguages(UiTables(), flagField);
  const bool severalLanguages = languages.size() > 1;
  const QString current = DataLanguage();
  auto connectItem = [&](QAction* item) {
    if (onClick) QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
  };
  QList<QMenu*> templates;
  // Without template names the menu is built as if there were no template menu.
  const QStringList names =
      templateItems == TTemplateItems::FromTemplateMenu ? JSONToStringList(TranslatedText(UiTables(), "templatemenu")) : QStringList();
  if (!names.isEmpty()) {
    // With one choice per template the template itself is the item to click
    // (a sub-menu could be neither clicked nor chosen with Return).
    const bool oneChoice = byFormat ? outputs.size() < 2 : !severalLanguages;
    if (oneChoice) {
      // Choosing by language always means Pdf, as does an empty list of outputs.
      const TPreviewOutput kind = byFormat && !outputs.empty() ? outputs.front() : pfPdf;
      for (int i = 0; i < names.size(); ++i) {
        QAction* item = menu->addAction(names[i]);
        item->setData(i);
        item->setObjectName(QStringLiteral("mnu_template%1").arg(i));
        // Typ is the template's position from 0, and Fast is set for the ByFormat button alone.
        AllControls().GetObject(item)->Value = OutputChoice(i, current, kind, byFormat);
        connectItem(item);
      }
      return;
    }
    for (int i = 0; i < names.size(); ++i) {
      QMenu* item = menu->addMenu(names[i]);
      item->menuAction()->setData(i);
      templates.append(item);
    }
  }
  // Numbers the items across the sub-menus. With two templates and two outputs the first output
  // gets mnu_0 and mnu_1, one in each template's sub-menu, and the second gets mnu_2 and mnu_3.
  int counter = 0;
  auto addChoice = [&](QMenu* parent, const QString& caption, const QString& picture, const std::string& choice) {
    QAction* item = parent->addAction(PictureIcon(picture), caption);
    item->setObjectName(QStringLiteral("mnu_%1").arg(counter++));
    AllControls().GetObject(item)->Value = choice;
    connectItem(item);
  };
  if (byFormat) {
    for (TPreviewOutput kind : outputs) {
      const QString caption = kind == pfPrinter ? UTF8ToStr(TranslatedText(UiTables(), "btn_printer")) : OutputKindName(kind);
      // Without a template menu the choice carries Typ 1; with one, each template's sub-menu gets
      // the same choices with its own index.
      if (templates.isEmpty())
        addChoice(menu, caption, OutputKindPicture(kind), OutputChoice(1, current, kind, true));
      for (int i = 0; i < templates.size(); ++i)
        addChoice(templates[i], caption, OutputKindPicture(kind), OutputChoice(i, current, kind, true));
    }
  } else if (severalLanguages) {
    for (const TLanguageRow& language : languages) {
      const QString flag = language.code + QStringLiteral("FLAG");
      if (templates.isEmpty()) addChoice(menu, language.name, flag, OutputChoice(1, language.code, pfPdf, false));
      for (int i = 0; i < templates.size(); ++i)
        addChoice(templates[i], language.name, flag, OutputChoice(i, language.code, pfPdf, false));
    }
  } else {
    // Nothing to choose: a plain button.
    button->setDropDownButton(false);
    button->setDropDownMenu(nullptr);
    // There is no item to hand over, so the handler gets null and must allow for it.
    if (onClick) QObject::connect(button, &QPushButton::clicked, button, [onClick] { onClick(nullptr); });
  }
}

// current is either one language code or a JSON array of codes. An array limits the menu to its
// own codes and shows the first of them; a single code offers the languages that flagField
// selects. Picking an item calls the handler and leaves the button's text to it.
void SetupLanguageButton(TTolvaGlowButton* button, const std::string& flagField, const QString& current,
                         const TMenuHandler& onPick) {
  const std::string currentText = StrToUTF8(current);
  const bool isArray = IsJSONArrayText(currentText);
  QString shown = isArray ? UTF8ToStr(JSONArrayItem(0, currentText)) : current;
  if (shown.isEmpty()) shown = DataLanguage();
  button->setText(shown);
  button->setIcon(PictureIcon(shown + QStringLiteral("FLAG")));
  const std::vector<TLanguageRow> languages = OfferedLanguages(UiTables(), flagField);
  const QStringList codes = isArray ? JSONToStringList(currentText) : QStringList();
  // With one language or none there is nothing to choose, so the button is disabled before a menu
  // is made.
  if ((isArray ? codes.size() : static_cast<int>(languages.size())) <= 1) {
    button->setEnabled(false);
    return;
  }
  QMenu* menu = DropDownMenuOf(button);
  button->setDropDownPosition(TTolvaGlowButton::DropDownPosition::Bottom);
  button->setDropDownButton(true);
  TControlData* entry = AllControls().GetObject(menu);
  if (isArray)
    entry->Value = currentText;
  else
    entry->Text = flagField;
  entry->OnPick = [onPick](QObject* item) { onPick(qobject_cast<QAction*>(item)); };
  // The items are rebuilt each time the menu opens, so the tick follows the button's text at that
  // moment. The codes and languages were copied at set-up, and later changes to the offer do not
  // reach this menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, button, codes, languages, isArray] {
    menu->clear();
    TControlData* menuEntry = AllControls().GetObject(menu);
    auto add = [&](const QString& caption, const QString& code, std::int64_t id) {
      QAction* item = menu->addAction(PictureIcon(code + QStringLiteral("FLAG")), caption);
      item->setObjectName(QStringLiteral("popup_") + code + QStringLiteral("FLAG"));
      item->setCheckable(true);
      item->setChecked(button->text() == code);
      TControlData* itemEntry = AllControls().GetObject(item);
      itemEntry->Text = StrToUTF8(code);
      itemEntry->SetLookup(ldLang, 1, itemEntry->Index, id);
      // Read when the menu opens, so a callback replaced on the menu's entry takes effect at the
      // next opening.
      const auto pick = menuEntry->OnPick;
      QObject::connect(item, &QAction::triggered, item, [item, pick] {
        if (pick) pick(item);
      });
    };
    // For an array the id is the position in it, not a language id, so handlers should identify
    // the language by the entry's Text.
    if (isArray)
      for (int i = 0; i < codes.size(); ++i) add(codes[i], codes[i], i);
    else
      for (const TLanguageRow& language : languages) add(language.name, language.code, language.id);
  });
}

// With showSelection the menu works as a selector: the button shows the chosen text and its entry
// keeps value and index. Otherwise the items merely report their clicks. An empty list returns at
// once and leaves the button and an earlier menu untouched.
void SetupDropDown(TTolvaGlowButton* button, const QStringList& entries, bool showSelection,
                   const TMenuHandler& onPick, const QVariant& selected) {
  if (entries.isEmpty()) return;
  int position = 0;
  // A number is used as an index unchecked: one out of range is stored, but sets no text and ticks
  // no item. A text that is not in the list selects entry 0.
  if (selected.typeId() == QMetaType::Int || selected.typeId() == QMetaType::LongLong)
    position = selected.toInt();
  else
    position = std::max<int>(0, entries.indexOf(selected.toString()));
  TControlData* buttonEntry = AllControls().GetObject(button);
  buttonEntry->Index = position;
  if (showSelection && position >= 0 && position < entries.size()) button->setText(entries[position]);
  button->setDropDownButton(true);
  QMenu* menu = DropDownMenuOf(button);
  button->setDropDownPosition(TTolvaGlowButton::DropDownPosition::Right);
  menu->clear();
  for (int i = 0; i < entries.size(); ++i) {
    QAction* item = menu->addAction(entries[i]);
    item->setCheckable(showSelection);
    item->setChecked(showSelection && i == position);
    TControlData* entry = AllControls().GetObject(item);
    entry->Value = StrToUTF8(entries[i]);
    // The items take over the lookup table of the button's entry, so that must be set before this
    // call.
    entry->SetLookupTable(buttonEntry->LookupTable);
    entry->SetFieldName(StrToUTF8(entries[i]));
    entry->Index = i;
    if (i == position) buttonEntry->LookupKey = entry->LookupKey;
    if (!showSelection) {
      if (onPick) QObject::connect(item, &QAction::triggered, item, [item, onPick] { onPick(item); });
      continue;
    }
    entry->OnPick = [onPick](QObject* sender) {
      if (onPick) onPick(qobject_cast<QAction*>(sender));
    };
    // The button's entry, its text and the ticks are updated before the callback runs, so the
    // callback already sees the new selection.
    QObject::connect(item, &QAction::triggered, item, [item, button, menu] {
      TControlData* itemEntry = AllControls().GetObject(item);
      TControlData* ownEntry = AllControls().GetObject(button);
      ownEntry->Value = itemEntry->Value;
      ownEntry->Index = itemEntry->Index;
      button->setText(StripAmpersand(item->text()));
      // A click toggles a checkable action, so picking the ticked item again would untick it;
      // setting the ticks anew keeps exactly one.
      for (QAction* other : menu->actions()) other->setChecked(other == item);
      if (itemEntry->OnPick) itemEntry->OnPick(item);
    });
  }
}

// An array without texts leaves the button unchanged, because SetupDropDown returns on an empty
// list.
void SetupDropDownFromJSON(TTolvaGlowButton* button, const std::string& jsonArray, bool showSelection,
                           const TMenuHandler& onPick, const QVariant& selected) {
  SetupDropDown(button, JSONToStringList(jsonArray), showSelection, onPick, selected);
}
