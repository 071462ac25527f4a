// The style kinds of the program's controls, one enumeration per control
// family. A control carries its kind as the property "styleKind" (the style
// sheet's rules select on its number, so the numbers are fixed); the windows
// name kinds through these types only.
#pragma once

// Push buttons and glow buttons.
enum class TButtonStyle : int {
  Edit = 0,           // the button of an input (its colours)
  Dialog = 1,         // Ok, Cancel, Close and the buttons of a dialog
  Menu = 2,           // a strip's menu button
  Report = 3,         // export, report and list commands
  GroupBox = 4,       // a button on a group box's colour
  Strip = 6,          // a flat button of a form-coloured strip
  Panel = 7,          // a button of a button panel
  Link = 8,           // a flat button drawn like a link
  Plain = 9,          // on the form's colour, the form's font colour
  PanelBordered = 10, // a panel button with a border
};

// Label panels (title bars and caption strips).
enum class TLabelPanelStyle : int {
  Filter = 0,    // the filter line of a list
  Title = 1,     // a window's title panel, larger font
  Metro = 2,     // on the start pages' colour
  Bordered = 10, // a panel with a border line
};

// Button strips (TTolvaPanel).
enum class TStripStyle : int {
  Panel = 0,       // on the panel colour
  Form = 1,        // on the form colour
  MenuButtons = 2, // form colour; its buttons are menu buttons (flat ones links)
  FlatButtons = 3, // form colour; its buttons are strip buttons
};

// Plain labels.
enum class TLabelStyle : int {
  Text = 0,    // the interface font and size
  Heading = 1, // the header colour, its own size
};

// Tab sets.
enum class TTabSetStyle : int {
  Main = 0,      // a window's main tabs
  DataFiles = 1, // the tabs of open data files
  Items = 2,     // the tabs of an item's parts
};

// Every other styled control (forms, group boxes, inputs, status bars, HTML views): one kind.
enum class TPlainStyle : int {
  Standard = 0,
};

// One kind of any family, for lists of controls of mixed families.
class TStyleKind {
 public:
  constexpr TStyleKind(TButtonStyle kind) : value_(static_cast<int>(kind)) {}
  constexpr TStyleKind(TLabelPanelStyle kind) : value_(static_cast<int>(kind)) {}
  constexpr TStyleKind(TStripStyle kind) : value_(static_cast<int>(kind)) {}
  constexpr TStyleKind(TLabelStyle kind) : value_(static_cast<int>(kind)) {}
  constexpr TStyleKind(TTabSetStyle kind) : value_(static_cast<int>(kind)) {}
  constexpr TStyleKind(TPlainStyle kind) : value_(static_cast<int>(kind)) {}
  // The number a stored kind carries (StyleKindOf); only the theme code reads it.
  static constexpr TStyleKind FromNumber(int number) { return TStyleKind(number, 0); }
  constexpr int Value() const { return value_; }
  friend constexpr bool operator==(TStyleKind a, TStyleKind b) { return a.value_ == b.value_; }

 private:
  constexpr TStyleKind(int number, int) : value_(number) {}
  int value_;
};
