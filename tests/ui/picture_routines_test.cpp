// Picture routines: icons by name, the pictogram grid, tiling and resizing
// images, image addresses for HTML and the logo transparency check.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "ui/theme/image_helpers.h"
#include "ui_test_support.h"

namespace {

// Checks the picture helpers on small images made by Filled, whose known size, format and single
// colour let the expected pixels be worked out by hand. Grid and tiling tests read single pixels
// back, the resize test compares neighbouring ones, and the address test compares whole strings.
// The logo check reports through the presenter shared by the whole process, so its test puts an
// Errors object there and reads the collected texts.
QImage Filled(QSize size, QColor color, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(size, format);
  image.fill(color);
  return image;
}

// Joins detail and message into one string, so a test can look for a text without knowing which of
// the two parts carries it.
class Errors final : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override {
    messages.push_back(box.detail + "\n" + box.message);
    return 0;
  }
  void ShowSystemBox(const TErrorBox& box) override { messages.push_back(box.detail + "\n" + box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> messages;
};

}  // namespace

TEST(PictureRoutines, IconsByNameAndTheProgramIcon) {
  EXPECT_FALSE(IconFromPictures(QStringLiteral("GHS02")).isNull());
  EXPECT_TRUE(IconFromPictures(QStringLiteral("NO_SUCH_PICTURE")).isNull());
  EXPECT_FALSE(LoadMainIcon().isNull());
}

TEST(PictureRoutines, ImageGridCountsOnlyTheRowsItDrew) {
  struct Case {
    QStringList names;
    int width;
    int rows;
  } cases[] = {
      {{}, 400, 0},
      {{"GHS01", "GHS02"}, 400, 1},  // cells of 32 + 45 px: five to a row
      {{"GHS01", "GHS02", "GHS03"}, 80, 3},
      {{"GHS01", "GHS02", "GHS03", "GHS04", "GHS05"}, 80, 3},  // at most three rows
      // Names without a picture take no cell and no row.
      {{"GHS01", "NONE1", "NONE2"}, 80, 1},
  };
  // A cell takes 32 + 45 = 77 px, so a width of 80 holds one picture a row. The row with NONE1 and
  // NONE2 would therefore count three if missing names used up cells; it must count one.
  for (const Case& c : cases) {
    QImage sheet = Filled({400, 400}, Qt::white);
    QPainter painter(&sheet);
    EXPECT_EQ(DrawImageGrid(painter, 0, 0, 32, c.width, c.names), c.rows) << c.names.join(',').toStdString();
  }
  QImage sheet = Filled({200, 200}, Qt::white);
  {
    QPainter painter(&sheet);
    // The missing name comes first on purpose: had it taken a cell, the square from 10 to 41
    // searched below would still be white.
    DrawImageGrid(painter, 10, 10, 32, 200, {QStringLiteral("NONE"), QStringLiteral("GHS06")});
  }
  // The first picture found takes the first cell.
  bool drawn = false;
  for (int x = 10; x < 42 && !drawn; ++x)
    for (int y = 10; y < 42 && !drawn; ++y) drawn = sheet.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_TRUE(drawn);
}

TEST(PictureRoutines, TilesGoSideBySideRowByRow) {
  const QList<QImage> images = {Filled({4, 3}, Qt::red), Filled({4, 3}, Qt::green), Filled({4, 3}, Qt::blue)};
  const QImage tiled = TilePngImages(images, 2);
  // Three images in two columns need two rows: 2 * 4 = 8 wide and 2 * 3 = 6 high.
  ASSERT_EQ(tiled.size(), QSize(8, 6));
  EXPECT_EQ(tiled.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(tiled.pixelColor(5, 1), QColor(Qt::green));
  EXPECT_EQ(tiled.pixelColor(1, 4), QColor(Qt::blue));
  EXPECT_EQ(tiled.pixelColor(5, 4).alpha(), 0);  // the empty cell stays transparent
  // No images, or no columns to put them in, gives a null image.
  EXPECT_TRUE(TilePngImages({}, 2).isNull());
  EXPECT_TRUE(TilePngImages(images, 0).isNull());
}

TEST(PictureRoutines, ResizeKeepsColoursAndRefusesGreyImages) {
  // Only greys, but a colour image: it resizes.
  QImage source = Filled({2, 1}, Qt::black, QImage::Format_RGB32);
  source.setPixelColor(1, 0, Qt::white);
  const QImage wide = ResizePng(source, 5, 1);
  ASSERT_EQ(wide.size(), QSize(5, 1));
  EXPECT_EQ(wide.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_FALSE(wide.hasAlphaChannel());
  // Bilinear: grey values rise from left to right.
  for (int x = 1; x < 5; ++x) EXPECT_GE(qGray(wide.pixel(x, 0)), qGray(wide.pixel(x - 1, 0)));
  const QImage transparent = ResizePng(Filled({3, 3}, QColor(0, 0, 255, 0)), 6, 6);
  EXPECT_TRUE(transparent.hasAlphaChannel());
  EXPECT_EQ(transparent.pixelColor(5, 5).alpha(), 0);
  QImage grey(4, 4, QImage::Format_Grayscale8);
  grey.fill(128);
  // The pixel format decides, not the colours: the black and white RGB32 image above resizes,
  // while Grayscale8 and Indexed8 throw, even though the indexed image was made from plain red.
  EXPECT_THROW(ResizePng(grey, 2, 2), ETolvaException);
  QImage palette = Filled({4, 4}, Qt::red, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
  EXPECT_THROW(ResizePng(palette, 2, 2), ETolvaException);
}

TEST(PictureRoutines, ImageAddressesAndElements) {
  const QByteArray bytes("PNG!");
  // With true the bare address comes back and the sizes are left out; with false the same address
  // is wrapped in an img element. Base64 turns three bytes into four characters, so PNG gives UE5H
  // and the single byte left over gives IQ==.
  EXPECT_EQ(ImageDataURI(bytes, "10", "20", true, "png"), "data:image/png;base64,UE5HIQ==");
  EXPECT_EQ(ImageDataURI(bytes, "10", "20", false, "png"),
            "<img src=\"data:image/png;base64,UE5HIQ==\" width=\"10\" height=\"20\">");
  // Empty sizes drop the width and height attributes but keep the blanks between them, hence the
  // two spaces before the closing bracket.
  EXPECT_EQ(ImageDataURI(bytes, "", "", false, "gif"), "<img src=\"data:image/gif;base64,UE5HIQ==\"  >");
}

TEST(PictureRoutines, OnlyAPngWithTransparencyPassesTheLogoCheck) {
  QTemporaryDir folder;
  const QString clear = folder.filePath(QStringLiteral("clear.png"));
  const QString solid = folder.filePath(QStringLiteral("solid.png"));
  const QString broken = folder.filePath(QStringLiteral("broken.png"));
  ASSERT_TRUE(Filled({4, 4}, QColor(0, 0, 0, 0)).save(clear, "PNG"));
  ASSERT_TRUE(Filled({4, 4}, Qt::red, QImage::Format_RGB32).save(solid, "PNG"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  IErrorPresenter* previous = ErrorPresenter();
  Errors errors;
  SetErrorPresenter(&errors);
  EXPECT_TRUE(IsTransparentPng(nullptr, clear, TPngCheck::ShowRefusal));
  EXPECT_FALSE(IsTransparentPng(nullptr, solid, TPngCheck::Silent));
  EXPECT_TRUE(errors.messages.empty());  // silent
  // The refusal says what is wrong with the file, not only which file.
  struct Refused { QString path; const char* says; };
  for (const Refused& r : {Refused{solid, "alfa"}, Refused{broken, "není obrázek PNG"}}) {
    // Emptied for each file, so that the count of one below belongs to this refusal alone.
    errors.messages.clear();
    EXPECT_FALSE(IsTransparentPng(nullptr, r.path, TPngCheck::ShowRefusal));
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find(r.says), std::string::npos) << errors.messages[0];
    EXPECT_NE(errors.messages[0].find(r.path.toStdString()), std::string::npos) << errors.messages[0];
  }
  // The presenter is a global pointer and errors is a local object, so the previous one has to be
  // back before this function ends.
  SetErrorPresenter(previous);
}
