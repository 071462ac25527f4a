// tState: server time, current company and the rights test.
#include "store/app_state.h"

#include <chrono>

#include "foundation/tolva_exception.h"
#include "foundation/translation_source.h"
#include "store/sqlite_store.h"

namespace {
constexpr std::int64_t kServerTimeValidMs = 300000;
}

tState::tState() : DataFormat(DataFormatSettings()) {
  for (auto& slots : FileSlotValues) slots.fill(-1);
  for (int ld = 0; ld < kLoadDataCount; ++ld) Catalogue[ld] = CatalogueEntry(ld);
  serverTimeTick_ = TickMs();
}

tState::~tState() = default;

// A steady clock doesn't jump when the system time is changed, so the age of the stored server
// time stays right.
std::int64_t tState::TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void tState::SetServerTime(std::int64_t time) { SetServerTime(time, TickMs()); }

void tState::SetServerTime(std::int64_t time, std::int64_t tickMs) {
  // Time and tick change under one lock, so a reader can't pair a new time with an old tick.
  std::lock_guard lock(serverTimeLock_);
  serverTime_ = time;
  serverTimeTick_ = tickMs;
}

std::int64_t tState::GetServerTime() const { return GetServerTime(TickMs()); }

std::int64_t tState::GetServerTime(std::int64_t nowTickMs) const {
  std::lock_guard lock(serverTimeLock_);
  // An age of exactly 300000 ms still counts; from 300001 ms on the result is 0, which callers
  // must read as unknown.
  if (nowTickMs - serverTimeTick_ > kServerTimeValidMs) return 0;
  return serverTime_;
}

void tState::SetCurrentCompany(std::int64_t id) {
  // Setting the same company again leaves the flags alone, so pictures already found missing
  // aren't looked for again.
  if (id == CurrentCompany) return;
  CurrentCompany = id;
  LogoAvailable = true;
  WatermarkAvailable = true;
}

bool tState::HasRight(TUserRights rights, TReport report, QObject* owner) const {
  bool granted = false;
  if (User.Active) {
    const TUserRights mine = User.UserRights;
    if (mine.Has(TUserRight::urAdmin)) {
      granted = true;
    } else if (mine.Has(TUserRight::urAdmUsers)) {
      // Only the set holding urAdmin alone is refused to a user administrator; urAdmin together
      // with another right is granted.
      granted = !(rights == TUserRights{TUserRight::urAdmin});
    } else {
      granted = mine.Intersects(rights);
    }
  }
  if (granted || report == TReport::Silent) return granted;
  ETolvaException denied = ETolvaException::Create(
      {}, owner, DefaultTranslationSource(), User.Active ? TError::Err_user_rights : TError::Err_no_login);
  denied.ShowError();
  return false;
}
