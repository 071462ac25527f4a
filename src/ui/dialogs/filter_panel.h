// TFilterPanel: the body of the sort, view, filter and order dialog: a
// title, a scrolling stack of rows and a footer with the clear, apply and
// restore buttons. A row offers a column (each column in one row at most)
// and, by mode, its sort type and direction; its sort type, alignment and
// sum; its filter operation and value; or shows one given row to be put in
// order by dragging. Main thread.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/columns_info.h"
#include "store/load_data.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TBasicData;
class TEditBtn;
class TSQLTolvaTableDB;

// Tags of the controls of a row.
enum TFilterRowTag : int {
  ftColumn = 1, ftOperation = 2, ftValue = 3, ftAdd = 100, ftRemove = 200, ftAlign = 160, ftSum = 180,
};

class TFilterPanel : public QWidget {
  Q_OBJECT
 public:
  // mode: 0 sort, 1 view, 2 filter, 3 order. data: the listed table (null in mode 1).
  TFilterPanel(QWidget* dialog, int mode, TBasicData* data);
  ~TFilterPanel() override;

  // Room above the first row and below the last.
  static constexpr int kRowTop = 10;

  int Mode() const { return mode_; }
  // What the dialog adds to its width for this mode (the filter rows are wider).
  int ExtraWidth() const { return extraWidth_; }
  TBasicData* Data() const { return data_; }
  // mode 1: the view columns' definitions.
  const TColumnsInfo& Columns() const { return columns_; }
  // The selectable columns: caption and value.
  const std::vector<std::pair<QString, int>>& ColumnList() const { return columnList_; }
  const std::vector<int>& UsedColumns() const { return usedColumns_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // A translated text of the mode's keys ("t" or "h").
  std::string Text(const std::string& key, const char* field = "t") const;

  QPushButton* ClearButton() const { return clear_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* RestoreButton() const { return restore_; }
  QLabel* Title() const { return title_; }
  TEditBtn* NameEdit() const { return nameEdit_; }
  QWidget* RowContainer() const { return container_; }

  // mode 3: the rows to be ordered (not owned).
  void SetOrderTable(TSQLTolvaTableDB* table) { orderTable_ = table; }
  // A new row; none in mode 3 for index 0.
  QFrame* AddRow(int index, const std::string& fieldName = {});
  static QWidget* RowControl(QWidget* row, int tag);
  QComboBox* RowCombo(QWidget* row, int tag) const;
  // The rows from the top down; with row given, the order they take when row stands at y.
  std::vector<QFrame*> RowsByTop(QFrame* row = nullptr, int y = 0) const;
  // Puts the rows into the panel's column in that order.
  void LayOutRows(const std::vector<QFrame*>& rows);
  void RemoveAllRows();
  void UpdateRowButtons();
  // Places the rows now (also while the dialog is out of sight).
  void AdjustHeight();
  void ScrollToRow(QFrame* row);
  void CollectUsedColumns();
  void SyncColumnLists(QWidget* skip);

  void AddRowClick(QWidget* addButton);
  // The row goes at once; its frame is deleted after the event.
  void RemoveRowClick(QWidget* removeButton);
  void ColumnChanged(QComboBox* combo);
  void OperationChanged(QComboBox* combo);
  void SetValueControl(QFrame* row, const std::string& fieldName, int kind);
  // The definition of a caption: mode 1 among the view columns, else among
  // the table's columns, then (mode 2) the computed workplace columns.
  const TColumnInfo* ColumnByCaption(const QString& caption) const;
  void CreateNameEdit(const QString& name);
  // Reordering: the drop of the dragged row at y (container coordinates).
  void SetDragRow(QFrame* row) { dragRow_ = row; }
  QFrame* DragRow() const { return dragRow_; }
  bool RowDragDrop(int y);

  void PrepareGHSLookup(TEditBtn* edit);
  void ShortenSubstanceText(TEditBtn* edit);

  // Selects the item with that value; false when none has it.
  static bool SelectByValue(QComboBox* combo, int value);
  static int SelectedValue(QComboBox* combo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildFooter();
  void AddOrderText(QFrame* row, int index);
  void AddRowLists(QFrame* row, int index, const std::string& fieldName);
  void LoadTexts();
  void BuildColumnList();
  QStringList OperationList() const;
  QFrame* RowOf(QWidget* control) const;

  int mode_;
  int extraWidth_ = 0;
  TBasicData* data_;
  LoadData kind_ = ldNone;
  TColumnsInfo columns_;          // mode 1
  TColumnsInfo tableColumns_;     // the table's definitions
  TColumnsInfo computedColumns_;  // "aoui", mode 2
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> texts_;
  std::vector<std::pair<QString, int>> columnList_;
  std::vector<int> usedColumns_;
  std::vector<QFrame*> rows_;
  TSQLTolvaTableDB* orderTable_ = nullptr;
  QFrame* dragRow_ = nullptr;
  QPoint pressPos_;

  QLabel* title_ = nullptr;
  QWidget* titleBar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* container_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;  // the rows in their order, then a stretch
  QPushButton* clear_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* restore_ = nullptr;
  TEditBtn* nameEdit_ = nullptr;
  QString columnLabel_, operationLabel_, valueLabel_;
};
