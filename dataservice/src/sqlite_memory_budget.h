// A bound on the SQLite heap one thread's statements may take while a budget
// is in force on it: SQLite's heap limit holds for the whole process, so
// without it a client's condition could take the memory every other
// connection (the writer's too) needs.
#pragma once

#include <cstdint>

// True when SQLite runs on the counting allocator (it must be put in place
// before SQLite starts; the service's units do that when the program loads).
bool SqliteMemoryBudgetsActive();

// While alive, SQLite allocations on this thread beyond `bytes` (net of what
// the thread frees meanwhile) fail, so the statement ends with "out of memory"
// and frees what it held. One per thread at a time.
class TSqliteMemoryBudgetPause;

class TSqliteMemoryBudget {
 public:
  explicit TSqliteMemoryBudget(std::int64_t bytes);
  ~TSqliteMemoryBudget();
  TSqliteMemoryBudget(const TSqliteMemoryBudget&) = delete;
  TSqliteMemoryBudget& operator=(const TSqliteMemoryBudget&) = delete;

  // An allocation was refused under this budget.
  bool Exceeded() const { return exceeded_; }

 private:
  friend struct TBudgetAllocator;
  friend class TSqliteMemoryBudgetPause;
  std::int64_t left_;
  bool exceeded_ = false;
  TSqliteMemoryBudget* outer_;
};

// While alive, the thread's budget (if any) is not in force: what must not
// fail for want of it (ending a transaction) runs under this.
class TSqliteMemoryBudgetPause {
 public:
  TSqliteMemoryBudgetPause();
  ~TSqliteMemoryBudgetPause();
  TSqliteMemoryBudgetPause(const TSqliteMemoryBudgetPause&) = delete;
  TSqliteMemoryBudgetPause& operator=(const TSqliteMemoryBudgetPause&) = delete;

 private:
  TSqliteMemoryBudget* paused_;
};
