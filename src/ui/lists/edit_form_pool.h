// TVTFormList: keeps the list windows of recently used large tables alive so
// that lookups and menus re-bind a kept window to a new result instead of
// building a new one; windows idle too long, or of small tables, are freed.
// Also the program's entry to edit one record of a table in the generic
// record editor. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/load_data.h"
#include "store/update_record.h"
#include "ui/form_ptr.h"

class QTimer;
class QWidget;
class TBasicData;
class TSQLTolvaTableDB;
class TVTFormList;

// What the pool needs of a list window it keeps (the editable list implements it).
class IPooledListForm {
 public:
  virtual ~IPooledListForm() = default;
  virtual QWidget* PoolWindow() = 0;
  virtual LoadData PoolTable() const = 0;
  virtual std::int64_t PoolRowCount() const = 0;
  // Shows the rows of result (may be null) with these list options and editor flags.
  virtual void PoolRebind(std::uint32_t options, std::uint16_t editorFlags, const TSQLTolvaTableDB* result) = 0;
  // Lookups: whether the user may pick rows, the modal run (its modal result)
  // and the rows chosen (the caller owns them).
  virtual bool PoolCanPick() const = 0;
  virtual int PoolShowModal() = 0;
  virtual std::unique_ptr<TSQLTolvaTableDB> PoolChosenRows() const = 0;
  // The pool took the window in (it may ask the pool whether it keeps it).
  virtual void PoolAdopted(TVTFormList& pool) { (void)pool; }
};

// A list window made for the pool or a lookup (IWindowServices::MakeListForm):
// the window, owned, and its pool side (a part of the window).
struct TOwnedListForm {
  TFormPtr<QWidget> window;
  IPooledListForm* form = nullptr;
  explicit operator bool() const { return window && form; }
};

class TVTFormList : public QObject {
  Q_OBJECT
 public:
  // Milliseconds of the clock the pool measures idle time with.
  using TClock = std::function<std::int64_t()>;

  explicit TVTFormList(bool ownsWindows, QObject* parent = nullptr);
  ~TVTFormList() override;

  // The kept window of the table re-bound to result, or a new one added to
  // the pool; null when none can be made. A kept window that is showing is
  // returned as it is (its user's checks stay): the caller makes its own.
  IPooledListForm* GetForm(QWidget* parentForm, TBasicData* table, std::uint32_t options,
                           std::uint16_t editorFlags, const TSQLTolvaTableDB* result);
  // Frees a pooled window that may not be kept and returns its former
  // position; -1 when the window stays (or is not a pooled list window).
  int Release(QWidget* window);
  // Frees every kept window.
  void Clear();
  // Frees the hidden windows kept longer than IdleMinutes (run by the timer).
  void Sweep();

  bool Contains(const QWidget* window) const;
  // Whether the window stays in the pool when handed back.
  bool Keeps(const QWidget* window) const;
  int Count() const { return static_cast<int>(forms_.size()); }
  bool Sweeping() const { return sweeping_; }

  int IdleMinutes = 15;
  std::int64_t RowLimit = 5000;
  bool LowMemory = false;
  TClock Clock;  // default: a steady clock

  static constexpr int kSweepIntervalMs = 300000;
  static constexpr std::int64_t kLowMemoryBytes = 2000000000;

 private:
  struct TEntry {
    QPointer<QWidget> window;
    TFormPtr<QWidget> owned;  // the window, while the pool owns its windows
    IPooledListForm* form = nullptr;
    std::int64_t since = 0;
  };
  bool MayKeep(const TEntry& entry) const;
  void FreeAt(std::size_t index);

  std::vector<TEntry> forms_;
  QTimer* timer_;
  bool owns_;
  bool sweeping_ = false;
};

// The program's pool: every window handed back is freed at once (idle 20
// minutes, row limit 1000, low-memory mode), so it only shares a window
// between its being taken and handed back.
TVTFormList& FormPool();

// --- the generic record editor ---

// One record to edit: id -1 makes a new record.
struct TRecordEditRequest {
  QWidget* owner = nullptr;
  std::uint16_t flags = 0;  // editor flags (TvtEditDetailForm::ef...)
  TBasicData* table = nullptr;
  QString caption;  // shown in the top panel
  std::string key;             // the schema of the row
  std::int64_t id = -1;
};
struct TRecordEditResult {
  bool loaded = false;  // the editor could be built (else nothing was shown)
  bool saved = false;   // closed with Ok after a successful save
  TUpdateRecordArray rowActions;  // the service's row actions of that save
};
// Shows the record editor modally and reports the outcome.
TRecordEditResult EditRecord(const TRecordEditRequest& request);
