// The state-filled values of foundation: one lock, copies handed out.
#include "foundation/state_settings.h"

#include <mutex>
#include <shared_mutex>

namespace {
// Keeps both values in one static object, built on first use and guarded by a single lock that
// readers share and setters take alone. The language is handed out as a copy, the unit list as a
// shared pointer to a vector that is replaced whole.
struct StateValues {
  std::shared_mutex lock;
  std::string dataLanguage;
  std::shared_ptr<const std::vector<std::string>> units =
      std::make_shared<const std::vector<std::string>>();
};

StateValues& Values() {
  static StateValues values;
  return values;
}
}  // namespace

std::string DataLanguage() {
  StateValues& v = Values();
  std::shared_lock guard(v.lock);
  return v.dataLanguage;
}

void SetDataLanguage(std::string code) {
  StateValues& v = Values();
  std::unique_lock guard(v.lock);
  v.dataLanguage = std::move(code);
}

std::shared_ptr<const std::vector<std::string>> InfoUnitList() {
  StateValues& v = Values();
  std::shared_lock guard(v.lock);
  return v.units;
}

void SetInfoUnitList(std::vector<std::string> units) {
  // Built before locking, so readers wait only for the pointer swap; lists handed out earlier stay
  // unchanged.
  auto list = std::make_shared<const std::vector<std::string>>(std::move(units));
  StateValues& v = Values();
  std::unique_lock guard(v.lock);
  v.units = std::move(list);
}
