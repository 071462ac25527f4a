// The shell's window services without a service client: every call that
// needs the data service answers "not available" instead of failing.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "shell/shell_services.h"
#include "store/record_saver.h"
#include "store/register_files.h"
#include "store/service_files.h"

// Every checked call has its own way of saying no: an empty optional, false, a null saver, an
// empty path or kFileUnknown. A change that throws on a null client, or returns another value,
// shows up here.
TEST(ShellWindowServices, WithoutAClientNothingIsAvailable) {
  TShellWindowServices services(nullptr);
  EXPECT_EQ(services.Translate("voda", "CZ", "EN"), std::nullopt);
  EXPECT_EQ(services.LookupCompany("12345678"), std::nullopt);
  EXPECT_FALSE(services.CheckConnection());
  EXPECT_FALSE(services.Upload("/tmp/x.pdf", 1, {}));
  EXPECT_FALSE(services.FindInFiles("bl", "demo", 1, {}, nullptr));
  EXPECT_EQ(services.TakeAnswer(1), std::nullopt);
  EXPECT_EQ(services.LegislationSaver(), nullptr);
  EXPECT_EQ(services.CachedFile(TServiceFileKind::Msds, {"a.pdf", "demo", 1}, "a.pdf", "/tmp/"), "");
  TFileSlots fileSlots;
  EXPECT_EQ(services.OpenRegisterFile(1, fileSlots), kFileUnknown);
  EXPECT_FALSE(services.RequestLostPassword("admin", "a@b.cz"));
  EXPECT_FALSE(services.SendErrorReport(ETolvaException(TError::Err_no_connection, {})));
  EXPECT_FALSE(services.HelpAvailable());
  // Nothing is compared for these last three calls; the test is that they return normally without
  // a client.
  services.SetPullActive(false);
  services.FetchTemplate("report.xlsx", "CZ", "tolva");
  services.DropRequests(nullptr);
}
