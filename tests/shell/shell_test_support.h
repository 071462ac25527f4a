// What the window tests of the shell share: a data module on a temporary
// folder whose service client is scripted (logins, connection), and the
// seed translations in a language.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/data_module.h"
#include "platform/background_task.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

// The data module's client without a data service: "secret" is every user's
// password; the connection is up or down as the test says.
class TScriptedClient : public IDataModuleClient {
 public:
  explicit TScriptedClient(tState& state) : state_(state) {}
  bool CreateUpdateThread(int) override { return true; }
  void SetUpdateActive(bool) override {}
  void PauseUpdate() override {}
  void ForceUpdate(int) override {}
  void SwitchAccount() override {}
  bool LoginUser(const std::string& user, const std::string& password) override;
  void LogoutUser() override;
  bool TestConnection() override { return connected; }
  std::string TemplateFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  bool Connected() const override { return connected; }
  void StopThreads() override {}

  static inline bool connected = true;
  static inline int logins = 0;

 private:
  tState& state_;
};

// Options of a data module on these folders: no environment, no proxy, no log.
TDataModuleOptions TestModuleOptions(const testing_support::TempDir& data, const testing_support::TempDir& settings);

// A data module (the scripted client, no log) and the seed translations.
class TShellFixture {
 public:
  explicit TShellFixture(const std::string& language = "CZ");
  ~TShellFixture();
  TDataModul& Module() { return *module_; }
  TSeedTables& Seed() { return *seed_; }

 private:
  testing_support::TempDir data_, settings_;
  std::unique_ptr<TDataModul> module_;
  std::unique_ptr<TSeedTables> seed_;
};

// A test suite whose cases share one data module: making it costs more than most cases.
class TSharedShellSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = new TShellFixture; }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  static TShellFixture& Shared() { return *shared_; }

 private:
  static inline TShellFixture* shared_ = nullptr;
};

// Holds the first step of a window's long work until the window's own thread,
// while the work runs, sees its progress window (a timer) and lets it go, after
// a cancel when asked. Work run on the window's thread holds its own events up:
// the step waits in vain and gives up after a few seconds.
enum class TWhenSeen { Release, CancelThenRelease };
class THeldTask {
 public:
  THeldTask(QWidget* window, TWhenSeen action);
  // The window's thread let the work go while it was held.
  bool ReleasedWhileRunning() const;

 private:
  void Hold();
  void Watch();

  QPointer<QWidget> window_;
  TWhenSeen action_;
  mutable std::mutex lock_;
  std::condition_variable released_;
  bool holding_ = false, held_ = false, free_ = false, releasedInTime_ = false;
  QTimer watch_;
  TTaskStepObserverScope scope_;
};

// Answers the next message box with its first button; said keeps its text. A
// progress window showing first is passed over.
void AnswerNextMessage(QString* said = nullptr);
