/*
 * Gives window tests a data module on temporary folders and helpers that act on windows while the
 * tested code is busy. TShellFixture builds the module around the scripted client and then the
 * seed translations, and takes them down in reverse. THeldTask spans two threads: Hold blocks the
 * work's step while Watch, run by a timer on the window's thread, looks for the progress window
 * and frees it. Flags shared by the two are guarded by one mutex. AnswerNextMessage must be called
 * before the code that opens the message.
 */
#include "shell_test_support.h"

#include <QProgressDialog>
#include <QPushButton>
#include <chrono>

#include "ui/dialogs/query_dialog.h"

#include "store/all_data.h"
#include "store/app_state.h"

bool TScriptedClient::LoginUser(const std::string& user, const std::string& password) {
  // Counted before the password is checked, so refused logins count too. The counter is static and
  // carries over between clients and tests; compare differences or reset it first.
  ++logins;
  if (password != "secret" || user.empty()) return false;
  state_.User.Active = true;
  state_.User.UserName = user;
  state_.User.Id = 2000001;
  return true;
}

void TScriptedClient::LogoutUser() {
  state_.User.Active = false;
  state_.User.UserName.clear();
}

TDataModuleOptions TestModuleOptions(const testing_support::TempDir& data, const testing_support::TempDir& settings) {
  TDataModuleOptions o;
  o.params = {};
  o.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  o.dataFolder = data.folder();
  o.settingsFolder = settings.folder();
  o.proxySources = TProxySources{};
  o.proxyTimeoutMs = 300;
  o.startLog = false;
  return o;
}

TShellFixture::TShellFixture(const std::string& language) {
  TDataModuleOptions o = TestModuleOptions(data_, settings_);
  o.makeClient = [](TAllData& registry) { return std::make_unique<TScriptedClient>(registry.State()); };
  module_ = std::make_unique<TDataModul>(std::move(o));
  module_->State().SetLanguage(language);
  seed_ = std::make_unique<TSeedTables>(language);
}

TShellFixture::~TShellFixture() {
  // The seed was made last and goes first; the folders are declared before both and outlive them.
  seed_.reset();
  module_.reset();
}

// The observer scope is the last member: it is set up once the mutex and flags exist, and removed
// before they are destroyed, so Hold never meets a half-built object.
THeldTask::THeldTask(QWidget* window, TWhenSeen action)
    : window_(window), action_(action), scope_([this] { Hold(); }) {
  QObject::connect(&watch_, &QTimer::timeout, [this] { Watch(); });
  watch_.start(5);
}

bool THeldTask::ReleasedWhileRunning() const {
  const std::lock_guard lock(lock_);
  return releasedInTime_;
}

void THeldTask::Hold() {
  std::unique_lock lock(lock_);
  if (held_) return;  // the first step only
  held_ = holding_ = true;
  // Waiting gives up the mutex, which lets Watch set free_. The result is true if freed in time
  // and false after 5 seconds, as when the work blocks the window's own thread.
  releasedInTime_ = released_.wait_for(lock, std::chrono::seconds(5), [this] { return free_; });
  holding_ = false;
}

void THeldTask::Watch() {
  {
    // The lock is held just for this look at the flags, so the slots run by the click below do not
    // run under it.
    const std::lock_guard lock(lock_);
    if (!holding_ || free_) return;
  }
  QProgressDialog* progress = window_ ? window_->findChild<QProgressDialog*>() : nullptr;
  if (!progress) return;
  if (action_ == TWhenSeen::CancelThenRelease) {
    // The user's click on the window's Cancel.
    auto* cancel = progress->findChild<QPushButton*>();
    if (!cancel) return;
    cancel->click();
  }
  // Released after the cancel click, so the work goes on with the cancel already made.
  const std::lock_guard lock(lock_);
  free_ = true;
  released_.notify_all();
}

void AnswerNextMessage(QString* said) {
  WhenModalShows([said](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    // Another kind of modal window, such as a progress window, is passed over by arming the wait
    // again with the same pointer; said must therefore stay valid until the message shows.
    if (!query) return AnswerNextMessage(said);
    // The text is copied before the click, which may close the dialog.
    if (said) *said = query->Content();
    query->Buttons().front()->click();
  });
}
