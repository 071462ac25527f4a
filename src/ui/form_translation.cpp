#include "ui/form_translation.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>

#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "ui/base_form.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/translation_rows.h"

namespace {

// Which of the three values a class takes.
enum class TextTarget { Caption, Hint, EmptyText };

void SetCaption(QObject* o, const QString& text) {
  const QByteArray cls = o->metaObject()->className();
  if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
  if (auto* f = qobject_cast<TLabeledField*>(o)) return f->SetLabelText(text);
  if (cls == "TOfficeGroupBox") return static_cast<QGroupBox*>(o)->setTitle(QStringLiteral("  %1  ").arg(text));
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
  if (auto* t = qobject_cast<TMetroTile*>(o)) return SetMetroTileCaption(t, text);
  if (auto* p = qobject_cast<TLabelPanel*>(o)) return p->setText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
  if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
}

void SetHint(QObject* o, const QString& hint) {
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return;
  }
  if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(hint);
}

// The class table: what "t", "h" and "e" set for each exact class.
struct TClassEntry {
  const char* className;
  bool caption, hint, emptyText;
};
constexpr TClassEntry kClasses[] = {
    {"QPushButton", true, true, false},     {"QLabel", true, true, false},
    {"TTolvaGlowButton", true, true, false}, {"QFrame", true, true, false},
    {"QGroupBox", true, true, false},       {"QToolButton", true, true, false},
    {"QAction", true, true, false},         {"TEditBtn", true, true, true},
    {"QSlider", false, true, false},        {"TListCombo", true, false, false},
    {"TDateEdit", true, false, false},      {"TOfficeCheckBox", true, false, false},
    {"TOfficeGroupBox", true, false, false}, {"TMetroTile", true, false, false},
    {"TLabelPanel", true, false, false},    {"TSearchEdit", false, true, true},
};

const TClassEntry* EntryOf(const QObject* o) {
  const char* name = o->metaObject()->className();
  for (const auto& entry : kClasses)
    if (qstrcmp(entry.className, name) == 0) return &entry;
  return nullptr;
}

const TControlText* RowOf(const TControlTexts& texts, const QString& objectName) {
  if (objectName.isEmpty()) return nullptr;
  const std::string full = StrToUTF8(objectName);
  const std::string stem = StripTrailingDigits(full);
  if (auto it = texts.find(stem); it != texts.end()) return &it->second;
  if (stem != full)
    if (auto it = texts.find(full); it != texts.end()) return &it->second;
  return nullptr;
}

void TranslateOne(QObject* o, const TControlTexts& texts) {
  const TClassEntry* entry = EntryOf(o);
  if (!entry) return;
  const TControlText* row = RowOf(texts, o->objectName());
  if (!row) return;
  if (entry->caption && !row->t.empty()) SetCaption(o, UTF8ToStr(row->t));
  if (entry->hint && !row->h.empty()) SetHint(o, UTF8ToStr(row->h));
  if (entry->emptyText && !row->e.empty()) {
    if (auto* edit = qobject_cast<TEditBtn*>(o))
      edit->setEmptyText(UTF8ToStr(row->e));
    else if (auto* line = qobject_cast<QLineEdit*>(o))
      line->setPlaceholderText(UTF8ToStr(row->e));
  }
}

// The help button caption and, on the main window, the close hint of its tab set.
void TranslateRibbonHints(TAdvToolBarFormPatched* form, const TControlTexts& texts) {
  const auto it = texts.find("ribbon_hints");
  if (it == texts.end() || !IsJSONArrayText(it->second.t)) return;
  const QStringList items = JSONToStringList(it->second.t);
  if (items.isEmpty()) return;
  if (form->HelpButton() && items.size() > 3) form->HelpButton()->setText(items[3]);
  if (form->IsMainForm() && items.size() > 2)
    if (auto* tabs = form->findChild<QTabBar*>(QStringLiteral("TabSet"))) tabs->setProperty("closeHint", items[2]);
}

}  // namespace

bool TranslateForm(QWidget* form, TBasicData* translator, const QList<QObject*>& controls) {
  if ((!form && controls.isEmpty()) || !translator) return false;
  const TControlTexts texts = ReadControlTexts(*translator);
  if (texts.empty()) return false;
  if (!controls.isEmpty()) {
    for (QObject* o : controls)
      if (o) TranslateOne(o, texts);
    return true;
  }
  for (QObject* o : form->findChildren<QObject*>())
    if (o->isWidgetType() || qobject_cast<QAction*>(o)) TranslateOne(o, texts);
  if (auto* base = qobject_cast<TAdvToolBarFormPatched*>(form)) TranslateRibbonHints(base, texts);
  return true;
}
