// SQLite's own allocator, wrapped to count what a thread under a budget takes.
#include "sqlite_memory_budget.h"

#include <sqlite3.h>

// Charges SQLite's allocations to the budget the current thread points at, or passes them straight
// on when there is none. The wrapper goes in while the program loads; from then on a budget's
// constructor sets the thread's pointer and a pause clears it. Each puts back the pointer it
// found, so they must end in reverse order, on the thread that made them.
struct TBudgetAllocator {
  static inline sqlite3_mem_methods base{};
  static inline bool active = false;
  static inline thread_local TSqliteMemoryBudget* budget = nullptr;

  static void* Malloc(int n) {
    auto* b = budget;
    if (!b) return base.xMalloc(n);
    if (n > b->left_) {
      b->exceeded_ = true;
      return nullptr;
    }
    void* p = base.xMalloc(n);
    // The size really allocated is charged, which may exceed n, so left_ can dip below zero;
    // requests then fail until enough is freed.
    if (p) b->left_ -= base.xSize(p);
    return p;
  }
  static void Free(void* p) {
    if (auto* b = budget; b && p) b->left_ += base.xSize(p);
    base.xFree(p);
  }
  static void* Realloc(void* p, int n) {
    auto* b = budget;
    if (!b) return base.xRealloc(p, n);
    const std::int64_t before = p ? base.xSize(p) : 0;
    // Only growth counts: with 50 bytes left, 100 to 160 is refused, and the old block stays
    // valid.
    if (n - before > b->left_) {
      b->exceeded_ = true;
      return nullptr;
    }
    void* q = base.xRealloc(p, n);
    if (q) b->left_ -= base.xSize(q) - before;
    return q;
  }
  static int Size(void* p) { return base.xSize(p); }
  static int Roundup(int n) { return base.xRoundup(n); }
  static int Init(void* data) { return base.xInit(data); }
  static void Shutdown(void* data) { base.xShutdown(data); }

  static bool Install() {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base) != SQLITE_OK) return false;
    sqlite3_mem_methods wrapped{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, base.pAppData};
    active = sqlite3_config(SQLITE_CONFIG_MALLOC, &wrapped) == SQLITE_OK;
    return active;
  }
};

namespace {
// Before main: SQLite takes its allocator only before it starts.
[[maybe_unused]] const bool installed = TBudgetAllocator::Install();
}  // namespace

bool SqliteMemoryBudgetsActive() { return TBudgetAllocator::active; }

TSqliteMemoryBudget::TSqliteMemoryBudget(std::int64_t bytes)
    : left_(bytes), outer_(TBudgetAllocator::budget) {
  TBudgetAllocator::budget = this;
}

TSqliteMemoryBudget::~TSqliteMemoryBudget() { TBudgetAllocator::budget = outer_; }

TSqliteMemoryBudgetPause::TSqliteMemoryBudgetPause() : paused_(TBudgetAllocator::budget) {
  TBudgetAllocator::budget = nullptr;
}

TSqliteMemoryBudgetPause::~TSqliteMemoryBudgetPause() { TBudgetAllocator::budget = paused_; }
