// TAllControls: per control or menu item, the facts the control has no place
// for (record field, code list, chosen value, row identifier, numeric
// limits, callbacks). Entries are made on first use and dropped with their
// window. Main thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/load_data.h"

class QObject;
class QWidget;

struct TNumericLimits {
  bool Active = false;
  bool Force = false;  // check even when a limit is 0
  double Minimum = 0;
  double Maximum = 0;
  int DecimalsSingle = 0;  // 0 means 2
  int DecimalsRange = 0;   // 0 means 2
};

class TControlData {
 public:
  using TNotify = std::function<void(QObject* sender)>;

  explicit TControlData(QObject* control);

  QPointer<QObject> Control;
  QPointer<QWidget> Form;  // the window holding the control; null when none
  LoadData LookupTable = ldNone;
  std::string FieldName;   // the part of the name after its first "_"
  std::int64_t ID = -1;
  bool Flag = false;  // a command's own switch (e.g. safety cards for the focused item)
  std::uint8_t Accepted = 0;
  int Index = -1;
  std::string Value;
  int ResultCode = 0;
  std::uint16_t EditorFlags = 0;
  TNumericLimits Numeric;
  std::string LookupKey;
  TNotify OnBeforeLookup, OnPick, OnValueChanged;
  std::uint8_t TypeCode = 0;
  int DesignLeft = 0, DesignWidth = 0;
  std::uint8_t Kind = 1;
  std::string Text;
  std::uint16_t ListOptionsAdd = 0, ListOptionsRemove = 0;

  void SetFieldName(const std::string& name);
  void SetLookupTable(LoadData table);
  void SetLookup(LoadData table, std::uint8_t kind, int index, std::int64_t id);
  void SetField(const std::string& value, const std::string& fieldName, const std::string& text);
};

// The key that selects the part of a code list a field uses.
std::string LookupKeyOf(LoadData table, const std::string& fieldName);
// The field name of a control name: the part after its first "_", or all of it.
std::string FieldNameOfControl(const std::string& objectName);

class TAllControls {
 public:
  // The entry of the control, made and appended when it has none. Never null.
  TControlData* GetObject(QObject* control);
  // The entry with that field name: first among the entries of the window
  // registered last, then among all; null when none.
  TControlData* GetObjectS(const std::string& fieldName);
  // Drops the entries of the given controls; a window drops all of its own.
  void Unregister(const std::vector<QObject*>& controls);
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  int Find(QObject* control);

  std::vector<std::unique_ptr<TControlData>> entries_;
  QObject* cachedControl_ = nullptr;
  int cachedIndex_ = -1;
};

// The program's one registry.
TAllControls& AllControls();
