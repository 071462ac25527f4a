#include "ui/form_translation.h"

#include <QAbstractButton>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <QAction>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>

#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/translator_rows.h"
#include "store/basic_data.h"
#include "store/sqlite_store.h"
#include "ui/base_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/office_pager.h"
#include "ui/translation_rows.h"

namespace {

// Which of a row's three values a control takes. A control without a caption
// of its own takes "t" as its accessible name.
struct TTargets {
  bool caption = false, hint = false, emptyText = false;
};

// By base class, most specific first, so that subclasses are translated as their base.
TTargets TargetsOf(const QObject* o) {
  if (qobject_cast<const QAction*>(o)) return {true, true, false};
  if (qobject_cast<const TLabeledField*>(o)) return {true, true, true};
  if (qobject_cast<const TMetroTile*>(o) || qobject_cast<const TLabelPanel*>(o)) return {true, true, false};
  if (qobject_cast<const QGroupBox*>(o) || qobject_cast<const QAbstractButton*>(o) || qobject_cast<const QLabel*>(o))
    return {true, true, false};
  if (qobject_cast<const QLineEdit*>(o)) return {false, true, true};
  if (o->isWidgetType()) return {false, true, false};
  return {};
}

void SetCaption(QObject* o, const QString& text) {
  if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
  if (auto* f = qobject_cast<TLabeledField*>(o)) return f->SetLabelText(text);
  if (auto* t = qobject_cast<TMetroTile*>(o)) return SetMetroTileCaption(t, text);
  if (auto* p = qobject_cast<TLabelPanel*>(o)) return p->setText(text);
  if (auto* g = qobject_cast<TOfficeGroupBox*>(o)) return g->setTitle(QStringLiteral("  %1  ").arg(text));
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
  if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
}

void SetHint(QObject* o, const QString& hint) {
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return;
  }
  // A command link shows its hint under the caption.
  if (auto* link = qobject_cast<QCommandLinkButton*>(o)) return link->setDescription(hint);
  if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(hint);
}

void SetEmptyText(QObject* o, const QString& text) {
  if (auto* edit = qobject_cast<TEditBtn*>(o)) return edit->setEmptyText(text);
  if (auto* line = qobject_cast<QLineEdit*>(o)) return line->setPlaceholderText(text);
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

// The translator's control texts, read once while the store does not change:
// every window translates itself with them, and each read was a walk over
// all the translator's rows. Main thread.
std::shared_ptr<const TControlTexts> ControlTextsOf(TBasicData& translator) {
  struct TCache {
    std::uint64_t store = 0;
    std::int64_t changes = -1;
    LoadData table = ldNone;
    std::string schema;
    std::shared_ptr<const TControlTexts> texts;
  };
  static TCache cache;
  const SqliteStore& store = translator.Store();
  // Asked before the rows are read: a change made meanwhile makes the next call read again.
  const std::int64_t changes = store.ChangeCount();
  std::string schema = translator.GetSchema(0);
  if (!cache.texts || cache.store != store.Serial() || cache.changes != changes ||
      cache.table != translator.GetLoadData() || cache.schema != schema)
    cache = {store.Serial(), changes, translator.GetLoadData(), std::move(schema),
             std::make_shared<const TControlTexts>(ReadControlTexts(translator))};
  return cache.texts;
}

void TranslateOne(QObject* o, const TControlTexts& texts) {
  const TTargets targets = TargetsOf(o);
  const TControlText* row = RowOf(texts, o->objectName());
  if (!row) return;
  if (!row->t.empty()) {
    if (targets.caption) SetCaption(o, UTF8ToStr(row->t));
    else if (auto* w = qobject_cast<QWidget*>(o)) w->setAccessibleName(UTF8ToStr(row->t));
  }
  if (targets.hint && !row->h.empty()) SetHint(o, UTF8ToStr(row->h));
  if (targets.emptyText && !row->e.empty()) SetEmptyText(o, UTF8ToStr(row->e));
}

// The help button caption and, on the main window, the close hint of its tab set.
void TranslateRibbonHints(TAdvToolBarFormPatched* form, const TControlTexts& texts) {
  const auto it = texts.find("ribbon_hints");
  if (it == texts.end() || !IsJSONArrayText(it->second.t)) return;
  const QStringList items = JSONToStringList(it->second.t);
  if (items.isEmpty()) return;
  if (form->HelpButton() && items.size() > 3 && form->HelpButton()->text() != items[3]) {
    form->HelpButton()->setText(items[3]);
    // The caption's width changes with the language: the form places the
    // button (and what sits beside it) again as on a resize.
    QResizeEvent refit(form->size(), form->size());
    QCoreApplication::sendEvent(form, &refit);
  }
  if (form->IsMainForm() && items.size() > 2)
    if (auto* tabs = form->findChild<QTabBar*>(QStringLiteral("TabSet"))) tabs->setProperty("closeHint", items[2]);
}

// The labelled field a control is part of; null when none.
TLabeledField* FieldOf(QWidget* control) {
  for (QWidget* p = control->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* field = qobject_cast<TLabeledField*>(p)) return field;
  return nullptr;
}

bool HasWords(const QString& text) {
  for (QChar c : text)
    if (c.isLetterOrNumber()) return true;
  return false;
}

}  // namespace

void NameControlsForAccessibility(QWidget* form) {
  if (!form) return;
  for (auto* button : form->findChildren<QAbstractButton*>()) {
    // A button showing only a picture or a sign reads as its hint, again after
    // each translation; a name given elsewhere stays.
    const bool ours = button->property("nameFromHint").toBool();
    if ((!ours && !button->accessibleName().isEmpty()) || HasWords(button->text())) continue;
    if (!button->toolTip().isEmpty()) {
      button->setAccessibleName(button->toolTip());
    } else if (auto* field = FieldOf(button)) {
      // The button of a labelled field acts on that field: it reads as the field.
      button->setAccessibleName(field->LabelText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    } else {
      continue;
    }
    button->setProperty("nameFromHint", true);
  }
  // A translated page names its tab, shown or not.
  for (auto* pager : form->findChildren<TOfficePager*>())
    for (int i = 0; i < pager->PageCount(); ++i)
      if (const QString name = pager->Page(i)->accessibleName(); !name.isEmpty()) pager->SetPageCaption(i, name);
  for (auto* tabs : form->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i).trimmed().isEmpty() && !tabs->tabToolTip(i).isEmpty())
        tabs->setAccessibleTabName(i, tabs->tabToolTip(i));
}

namespace {
constexpr char kMnemonicMark[] = "tolvaMnemonic";
}  // namespace

void MarkForMnemonic(QPushButton* button) {
  if (button) button->setProperty(kMnemonicMark, true);
}

void GiveButtonsMnemonics(QWidget* form) {
  if (!form) return;
  QList<QPushButton*> buttons;
  QString taken;
  for (auto* button : form->findChildren<QPushButton*>()) {
    // Only plain buttons, and marked ones: the program's own button kinds
    // paint their captions themselves.
    if (button->window() != form->window()) continue;
    if (button->metaObject() != &QPushButton::staticMetaObject && !button->property(kMnemonicMark).toBool()) continue;
    const QString text = button->text();
    const qsizetype mark = text.indexOf(QLatin1Char('&'));
    if (mark >= 0 && mark + 1 < text.size() && text.at(mark + 1) != QLatin1Char('&'))
      taken += text.at(mark + 1).toLower();
    else if (HasWords(text) && !text.contains(QLatin1Char('&')))
      buttons.push_back(button);
  }
  // The window's own Ok and Cancel choose first: their letters are the ones users know.
  std::stable_sort(buttons.begin(), buttons.end(), [](const QPushButton* a, const QPushButton* b) {
    const auto rank = [](const QPushButton* button) {
      const QString name = button->objectName();
      return name == QLatin1String("btn_ok") ? 0 : name == QLatin1String("btn_cancel") ? 1 : 2;
    };
    return rank(a) < rank(b);
  });
  for (auto* button : buttons) {
    QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text.at(i).toLower();
      if (!c.isLetter() || taken.contains(c)) continue;
      taken += c;
      text.insert(i, QLatin1Char('&'));
      button->setText(text);
      break;
    }
  }
}

bool TranslateForm(QWidget* form, TBasicData* translator, const QList<QObject*>& controls) {
  if ((!form && controls.isEmpty()) || !translator) {
    NameControlsForAccessibility(form);
    GiveButtonsMnemonics(form);
    return false;
  }
  const std::shared_ptr<const TControlTexts> shared = ControlTextsOf(*translator);
  const TControlTexts& texts = *shared;
  if (texts.empty()) {
    NameControlsForAccessibility(form);
    GiveButtonsMnemonics(form);
    return false;
  }
  if (!controls.isEmpty()) {
    for (QObject* o : controls)
      if (o) TranslateOne(o, texts);
    NameControlsForAccessibility(form);
    GiveButtonsMnemonics(form);
    return true;
  }
  for (QObject* o : form->findChildren<QObject*>())
    if (o->isWidgetType() || qobject_cast<QAction*>(o)) TranslateOne(o, texts);
  if (auto* base = qobject_cast<TAdvToolBarFormPatched*>(form)) TranslateRibbonHints(base, texts);
  NameControlsForAccessibility(form);
  GiveButtonsMnemonics(form);
  return true;
}
