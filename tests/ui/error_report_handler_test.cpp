// The error box's report request reaches the program's window services.
#include <gtest/gtest.h>

#include "foundation/tolva_exception.h"
#include "ui/screen_picture.h"
#include "ui/ui_context.h"
#include "ui/window_error_presenter.h"
#include "fake_window_services.h"

TEST(ErrorReportHandler, ThePresenterSendsThroughTheHandler) {
  TWindowErrorPresenter presenter;
  const ETolvaException error(TError::Err_no_connection, {"service down"});
  presenter.SendErrorReport(error);  // no handler yet: only logged

  int sent = 0;
  TFakeWindowServices services;
  services.sendErrorReport = [&](const ETolvaException& e) -> bool {
    ++sent;
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_no_connection));
    throw std::runtime_error("mail program missing");  // a failing report stays inside
  };
  EXPECT_NO_THROW(presenter.SendErrorReport(error));
  EXPECT_EQ(sent, 1);
}

TEST(ErrorReportHandler, ScreenPictureIsAPngOrNothing) {
  const std::string png = GrabScreenPng();
  if (!png.empty()) {
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
}
