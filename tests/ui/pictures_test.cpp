// The hazard pictograms and transport labels render sharply at small and
// large sizes; a sheet of all pictures is saved for a person to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPainter>

#include "ui/theme/picture_store.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace {

const char* const kPictograms[] = {"GHS01", "GHS02", "GHS03", "GHS04", "GHS05",
                                   "GHS06", "GHS07", "GHS08", "GHS09"};
const char* const kLabels[] = {"ADR_1",  "ADR_2",  "ADR_21", "ADR_22", "ADR_23", "ADR_3", "ADR_4",
                               "ADR_41", "ADR_42", "ADR_43", "ADR_5",  "ADR_51", "ADR_52", "ADR_6",
                               "ADR_61", "ADR_62", "ADR_7",  "ADR_8",  "ADR_9",  "ADR_ZP"};

bool IsRed(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80 && c.alpha() > 200; }

}  // namespace

TEST(Pictures, PictogramsAtEverySize) {
  for (const char* name : kPictograms) {
    for (int size : {16, 64, 512}) {
      const QImage image = PictureByName(name, size).toImage();
      ASSERT_EQ(image.size(), QSize(size, size)) << name << " " << size;
      // Corners stay transparent: the pictogram is a diamond.
      EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << name;
      EXPECT_EQ(image.pixelColor(size - 1, size - 1).alpha(), 0) << name;
      if (size < 64) continue;
      // The red frame at the top corner, white inside, a black symbol in the middle band.
      EXPECT_TRUE(IsRed(image.pixelColor(size / 2, size * 5 / 100))) << name << " " << size;
      EXPECT_EQ(image.pixelColor(size / 2, size * 16 / 100), QColor(Qt::white)) << name << " " << size;
      bool black = false;
      for (int x = size / 4; x < size * 3 / 4 && !black; ++x)
        for (int y = size / 4; y < size * 3 / 4 && !black; ++y) black = image.pixelColor(x, y).lightness() < 40;
      EXPECT_TRUE(black) << name << " " << size;
    }
  }
  // Sharp at 512: the frame's edge goes from transparent to red within a few pixels.
  const QImage big = PictureByName("GHS07", 512).toImage();
  int firstOpaque = -1, firstRed = -1;
  for (int y = 0; y < 60 && firstRed < 0; ++y) {
    if (firstOpaque < 0 && big.pixelColor(256, y).alpha() > 0) firstOpaque = y;
    if (IsRed(big.pixelColor(256, y))) firstRed = y;
  }
  ASSERT_GE(firstOpaque, 0);
  EXPECT_LE(firstRed - firstOpaque, 3);
}

TEST(Pictures, TransportLabelsAndTheSheetOfAll) {
  for (const char* name : kLabels) {
    EXPECT_TRUE(HasPicture(name)) << name;
    EXPECT_FALSE(PictureByName(name, 64).isNull()) << name;
  }
  EXPECT_FALSE(HasPicture("GHS10"));
  EXPECT_TRUE(PictureByName("GHS10", 64).isNull());
  EXPECT_TRUE(PictureByName("GHS01", 0).isNull());

  const QStringList names = PictureNames();
  const int cell = 76, columns = 10;
  QImage sheet(columns * cell, ((names.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int i = 0; i < names.size(); ++i) {
    const QPoint at((i % columns) * cell + 6, (i / columns) * cell + 2);
    painter.drawPixmap(at, PictureByName(names[i], 64));
    painter.drawText(QRect(at.x() - 6, at.y() + 62, cell, 12), Qt::AlignCenter, names[i]);
  }
  painter.end();
  EXPECT_TRUE(sheet.save(QString::fromStdString(ScreenshotFolder()) + "/pictures.png"));
  EXPECT_TRUE(PictureByName("GHS06", 512).save(QString::fromStdString(ScreenshotFolder()) + "/GHS06_512.png"));
}

// Each case draws at a size of its own, so that no picture comes from the
// memory of an earlier drawing in this process.
TEST(PictureCache, PicturesDrawnOnceComeBackFromTheFileAsDrawn) {
  testing_support::TempDir folder;
  const QString file = QString::fromStdString(folder.path()) + "/pictures";
  QImage drawn;
  {
    TPictureCache cache(file);
    EXPECT_EQ(cache.Count(), 0);
    drawn = PictureByName("GHS02", 33).toImage();
    PictureByName("MAINICON", 33);
    EXPECT_EQ(cache.Count(), 2);
  }
  TPictureCache again(file);
  EXPECT_EQ(again.Count(), 2);
  // Nothing new: the file stays as it is.
  EXPECT_TRUE(again.Save());
  EXPECT_EQ(PictureByName("GHS02", 33).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Run by the next test in a process of its own: draws into the named file.
TEST(PictureCache, WriterOfAnotherRun) {
  const QString file = qEnvironmentVariable("TOLVA_TEST_PICTURE_CACHE");
  if (file.isEmpty()) GTEST_SKIP() << "started by PicturesDrawnInAnotherRunAreNotDrawnAgain";
  TPictureCache cache(file);
  EXPECT_FALSE(PictureByName("GHS09", 37).isNull());
}

// The next start is another process: what the last one drew must count as
// unchanged there, or every start draws and writes everything again.
TEST(PictureCache, PicturesDrawnInAnotherRunAreNotDrawnAgain) {
  testing_support::TempDir folder;
  const QString file = QString::fromStdString(folder.path()) + "/pictures";
  QProcess writer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOLVA_TEST_PICTURE_CACHE"), file);
  writer.setProcessEnvironment(env);
  writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PictureCache.WriterOfAnotherRun")});
  ASSERT_TRUE(writer.waitForFinished(60000));
  ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().toStdString();
  TPictureCache cache(file);
  ASSERT_EQ(cache.Count(), 1);
  // Gone from the disk: only a picture drawn anew would write the file again.
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(PictureByName("GHS09", 37).isNull());
  EXPECT_TRUE(cache.Save());
  EXPECT_FALSE(QFile::exists(file));
}

TEST(PictureCache, ABrokenFileIsIgnoredAndReplaced) {
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"not ours", QByteArray("PNG picture data, not a cache of pictures")},
      {"cut short", QByteArray::fromHex("54504943000000010000000300000004")},
      {"wrong version", QByteArray::fromHex("5450494300000063")},
      // One picture of 100 000 pixels a side announced.
      {"too large", QByteArray::fromHex("545049430000000100000001") + QByteArray::fromHex("00000000") +
                        QByteArray(8, '\0') + QByteArray::fromHex("000186a0")},
  };
  int size = 40;
  for (const auto& c : cases) {
    testing_support::TempDir folder;
    const QString file = QString::fromStdString(folder.path()) + "/pictures";
    {
      QFile broken(file);
      ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
      broken.write(c.bytes);
    }
    {
      TPictureCache cache(file);
      EXPECT_EQ(cache.Count(), 0) << c.what;
      EXPECT_FALSE(PictureByName("GHS05", ++size).isNull()) << c.what;
      EXPECT_TRUE(cache.Save()) << c.what;
    }
    TPictureCache replaced(file);
    EXPECT_EQ(replaced.Count(), 1) << c.what;
  }
}
