// The pool of kept list windows.
#include "ui/lists/edit_form_pool.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <unistd.h>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "store/basic_data.h"
#include "ui/window_services.h"

namespace {

// A steady clock does not jump when the system time is set, so idle times stay correct.
std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Installed memory in bytes, or 0 when the system does not tell; the constructor compares that
// with kLowMemoryBytes, so an unknown size starts the pool in low-memory mode.
std::int64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<std::int64_t>(pages) * size;
}

}  // namespace

TVTFormList::TVTFormList(bool ownsWindows, QObject* parent)
    : QObject(parent), Clock(SteadyMs), timer_(new QTimer(this)), owns_(ownsWindows) {
  LowMemory = PhysicalMemory() < kLowMemoryBytes;
  timer_->setInterval(kSweepIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TVTFormList::Sweep);
  timer_->start();
}

TVTFormList::~TVTFormList() {
  timer_->stop();
  Clear();
}

// Looks for an entry of the same table kind first and skips entries whose window was destroyed
// elsewhere: their QPointer is null and the form went with the window. Otherwise MakeListForm
// builds a list; an exception there is logged and the caller gets null, as it does for a null
// table.
IPooledListForm* TVTFormList::GetForm(QWidget* /*parentForm*/, TBasicData* table, std::uint32_t options,
                                      std::uint16_t editorFlags, const TSQLTolvaTableDB* result) {
  if (!table) return nullptr;
  const std::int64_t now = Clock();
  for (TEntry& entry : forms_) {
    if (!entry.window || entry.form->PoolTable() != table->GetLoadData()) continue;
    if (!entry.window->isVisible()) entry.form->PoolRebind(options, editorFlags, result);
    return entry.form;
  }
  TOwnedListForm made;
  try {
    made = WindowServices().MakeListForm(table, options, editorFlags, result);
  } catch (const std::exception& e) {
    ETolvaException(TError::Err_init_form, {"TVTFormList.GetForm", e.what()}).LogError();
    return nullptr;
  }
  if (!made) return nullptr;
  IPooledListForm* form = made.form;
  // The pool frees the window (FreeAt) unless it was made not to own its windows.
  QPointer<QWidget> window(made.window.get());
  TFormPtr<QWidget> owned;
  if (owns_) owned = std::move(made.window);
  else (void)made.window.release();
  forms_.push_back({window, std::move(owned), form, now});
  // Told after the entry is in the list, so that the form can ask Keeps and be found.
  form->PoolAdopted(*this);
  return form;
}

// Low-memory mode keeps nothing; otherwise the table needs at least RowLimit rows: with a limit of
// 1000, 999 rows are freed and 1000 kept.
bool TVTFormList::MayKeep(const TEntry& entry) const {
  if (LowMemory) return false;
  return entry.form->PoolRowCount() >= RowLimit;
}

bool TVTFormList::Keeps(const QWidget* window) const {
  for (const TEntry& entry : forms_)
    if (entry.window == window) return MayKeep(entry);
  return false;
}

bool TVTFormList::Contains(const QWidget* window) const {
  for (const TEntry& entry : forms_)
    if (entry.window == window) return true;
  return false;
}

void TVTFormList::FreeAt(std::size_t index) {
  // Out of the list first: the window's end may reach the pool again.
  TFormPtr<QWidget> owned = std::move(forms_[index].owned);
  forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(index));
}

int TVTFormList::Release(QWidget* window) {
  for (std::size_t i = 0; i < forms_.size(); ++i) {
    if (forms_[i].window != window) continue;
    if (MayKeep(forms_[i])) return -1;
    FreeAt(i);
    return static_cast<int>(i);
  }
  // Not pooled: never freed here.
  return -1;
}

void TVTFormList::Clear() {
  while (!forms_.empty()) {
    try {
      // FreeAt takes the entry out before the window goes, so the loop gets shorter even when
      // closing throws.
      FreeAt(forms_.size() - 1);
    } catch (...) {
      // A window that fails to close must not keep the others alive.
      LogCaughtException(TLogLevel::Error, "TVTFormList.Clear");
    }
  }
}

void TVTFormList::Sweep() {
  sweeping_ = true;
  const std::int64_t now = Clock();
  const std::int64_t idleMs = static_cast<std::int64_t>(IdleMinutes) * 60000;
  // Backwards, because FreeAt erases the entry and moves the later ones down. With IdleMinutes 20
  // the limit is 1200000 ms; an entry of exactly that age still stays.
  for (std::size_t i = forms_.size(); i-- > 0;) {
    if (forms_[i].since + idleMs >= now) continue;
    if (forms_[i].window && forms_[i].window->isVisible()) continue;
    FreeAt(i);
  }
  sweeping_ = false;
}

TVTFormList& FormPool() {
  static QPointer<TVTFormList> pool;
  // The pool is a child of the application object and dies with it; the QPointer then turns null
  // and the next call builds a new pool.
  if (!pool) {
    pool = new TVTFormList(true, QCoreApplication::instance());
    pool->IdleMinutes = 20;
    pool->RowLimit = 1000;
    pool->LowMemory = true;
  }
  return *pool;
}
