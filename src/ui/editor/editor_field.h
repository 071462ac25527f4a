// TEditorField: one field of the record editor, the control that edits one
// column of one record. There is one kind of field per column type; each
// owns its control and label, its hint, reading the control into the value
// the record stores and writing a stored value into the control, the check
// of what the user typed, its read-only or hidden state and its row in the
// editor's grid. The editor keeps its fields in reading order and asks them;
// it never tests a column's type code itself. Main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "store/columns_info.h"

class QGridLayout;
class QObject;
class QWidget;

// How a column shows in the editor (its "Display" value).
enum class TFieldDisplay : std::uint8_t {
  Editable = 0,
  ReadOnly = 1,  // shown, greyed, the label stays readable
  Hidden = 2,    // kept in the record, not shown
};
TFieldDisplay FieldDisplayOf(std::uint8_t display);

// What a field is built from; the editor fills it.
struct TFieldSetup {
  TColumnInfo column;
  int language = 0;  // index of the record the field writes into
  QString label;     // the caption as shown, already fitted to the label room
  QWidget* parent = nullptr;
  // Lists: the items as a JSON array of texts (the language codes for a language field).
  std::string items;
  // Lookups: the shown text of a stored identifier list.
  std::function<QString(const std::string& stored)> lookupText;
};

// What a window does when the user works a field's control; each may be empty.
// The field connects its own control's signals to them (Connect), so every
// window that shows fields reacts to the same signals of each kind.
struct TFieldHandlers {
  // The user typed into the field or clicked its box.
  std::function<void(QWidget* control)> edited;
  // A list's shown item changed (also while the window fills it: the handler decides).
  std::function<void(QWidget* control)> itemShown;
  // A lookup's value was picked in its list or cleared.
  std::function<void(QWidget* control)> picked;
  // The button of a multi-language field: translate into the other languages.
  std::function<void(QWidget* control)> translate;
};

class TEditorField {
 public:
  virtual ~TEditorField();
  TEditorField(const TEditorField&) = delete;
  TEditorField& operator=(const TEditorField&) = delete;

  TColumnType Type() const { return ColumnTypeOf(column_); }
  const TColumnInfo& Column() const { return column_; }
  const std::string& FieldName() const { return column_.FieldName; }
  int Language() const { return language_; }
  // A multi-language field has one field per record; the others write every record.
  bool PerLanguage() const { return Type() == TColumnType::MultiLang; }
  QWidget* Control() const { return control_; }

  // The label as shown (a check box's own caption), one line.
  virtual QString Label() const;
  virtual void SetLabel(const QString& text);
  QString Hint() const;
  // The hint shows as a tooltip and is read out as the control's description.
  void SetHint(const QString& text);

  // The stored value of the record (as text) into the control.
  virtual void Write(const std::string& stored) = 0;
  // The control into the value the record stores. A number that does not read
  // raises Err_invalid_value (Refusal is asked before; this is the last guard).
  virtual boost::json::value Read() const = 0;
  // Why the typed text cannot be saved (for the message after the label); nothing when it can.
  virtual std::optional<std::string> Refusal() const { return std::nullopt; }
  // The shown text (edits, date edits, combos; a check box's caption).
  virtual QString Text() const = 0;
  // Lists: the stored value follows the item shown (after a pick, and once built).
  virtual void FollowShownItem() {}
  // Connects the control's signals to handlers for as long as context lives.
  virtual void Connect(QObject* context, const TFieldHandlers& handlers) = 0;

  void SetDisplay(TFieldDisplay display);
  TFieldDisplay Display() const { return display_; }
  bool IsReadOnly() const { return display_ == TFieldDisplay::ReadOnly; }
  bool IsHidden() const { return display_ == TFieldDisplay::Hidden; }

  // Its row of the editor's grid: from column over span columns; labelRoom is
  // the width of the labels' column, the control's input gets inputWidth.
  virtual void PlaceInRow(QGridLayout& grid, int row, int column, int span) const;
  virtual void SizeTo(int labelRoom, int inputWidth);

 protected:
  TEditorField(const TFieldSetup& setup, QWidget* control);
  // The stored value kept in the control's registry entry (lookups, lists).
  const std::string& StoredValue() const;
  void SetStoredValue(const std::string& value);

 private:
  TColumnInfo column_;
  int language_;
  QWidget* control_;  // owned by the parent widget
  TFieldDisplay display_ = TFieldDisplay::Editable;
};

// The field of a column; nothing for columns that are not edited (None, Calculated).
std::unique_ptr<TEditorField> MakeEditorField(const TFieldSetup& setup);
