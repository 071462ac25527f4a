/*
 * Keeps one entry of extra facts per control, found by the control's address or by field name.
 * GetObject makes the entry on first use; its constructor takes the window and the field name from
 * the control, and the setters keep LookupKey in step with table and field. Lookups run from the
 * newest entry back. Unregister drops entries by control or by window and resets the one-entry
 * cache that Find and GetObject share.
 */
#include "ui/control_registry.h"

#include <QWidget>
#include <algorithm>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"

namespace {

// Parents need not be widgets, so the walk goes over QObject. It runs once, when the entry is
// made; a later change of parent is not followed.
QWidget* FormOf(QObject* control) {
  for (QObject* o = control; o; o = o->parent())
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w;
  return nullptr;
}

}  // namespace

std::string FieldNameOfControl(const std::string& objectName) {
  const auto pos = objectName.find('_');
  return pos == std::string::npos ? objectName : objectName.substr(pos + 1);
}

std::string LookupKeyOf(LoadData table, const std::string& fieldName) {
  switch (table) {
    case ldPelNpk: return fieldName == "expozice" ? "npk" : "pel";
    case ldPelNpkEU: return fieldName;
    // For example "edit_g7" gives "G7" and then "GHS07"; "G" without digits gives "GHS01", and
    // "edit_H301" gives "H".
    case ldGHSHP: {
      const std::string part = UpperUTF8(FieldNameOfControl(fieldName));
      if (part.empty()) return {};
      if (part[0] != 'G') return part.substr(0, 1);
      int number = 0;
      for (char c : part)
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
      return "GHS0" + std::to_string(std::max(number, 1));
    }
    default: return {};
  }
}

TControlData::TControlData(QObject* control) : Control(control), Form(FormOf(control)) {
  if (control) FieldName = FieldNameOfControl(StrToUTF8(control->objectName()));
}

void TControlData::SetFieldName(const std::string& name) {
  FieldName = name;
  // Both setters rebuild the key, so table and field name may be set in either order.
  LookupKey = LookupKeyOf(LookupTable, FieldName);
}

void TControlData::SetLookupTable(LoadData table) {
  LookupTable = table;
  LookupKey = LookupKeyOf(LookupTable, FieldName);
}

void TControlData::SetLookup(LoadData table, std::uint8_t kind, int index, std::int64_t id) {
  SetLookupTable(table);
  Kind = kind;
  Index = index;
  ID = id;
}

void TControlData::SetField(const std::string& value, const std::string& fieldName, const std::string& text) {
  Value = value;
  SetFieldName(fieldName);
  Text = text;
}

int TAllControls::Find(QObject* control) {
  if (control && control == cachedControl_) return cachedIndex_;
  for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i)
    if (entries_[i]->Control == control) {
      cachedControl_ = control;
      cachedIndex_ = i;
      return i;
    }
  return -1;
}

// Entries are held by pointer, so the returned one stays put while the vector grows and is valid
// until Unregister drops it.
TControlData* TAllControls::GetObject(QObject* control) {
  if (const int i = Find(control); i >= 0) return entries_[i].get();
  entries_.push_back(std::make_unique<TControlData>(control));
  cachedControl_ = control;
  cachedIndex_ = static_cast<int>(entries_.size()) - 1;
  return entries_.back().get();
}

TControlData* TAllControls::GetObjectS(const std::string& fieldName) {
  if (entries_.empty()) return nullptr;
  // Only the unbroken run of entries at the end that share this window is tried first; the second
  // pass covers the rest.
  const QWidget* form = entries_.back()->Form;
  for (auto it = entries_.rbegin(); it != entries_.rend() && (*it)->Form == form; ++it)
    if ((*it)->FieldName == fieldName) return it->get();
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((*it)->FieldName == fieldName) return it->get();
  return nullptr;
}

void TAllControls::Unregister(const std::vector<QObject*>& controls) {
  for (QObject* control : controls) {
    const bool isForm = control && control->isWidgetType() && static_cast<QWidget*>(control)->isWindow();
    std::erase_if(entries_, [&](const std::unique_ptr<TControlData>& e) {
      // A control already gone leaves an empty slot; it goes too.
      return !e->Control || e->Control == control || (isForm && e->Form == control);
    });
  }
  // Erasing shifts the indices, so the cached one cannot be kept.
  cachedControl_ = nullptr;
  cachedIndex_ = -1;
}

TAllControls& AllControls() {
  static TAllControls registry;
  return registry;
}
