// Pictures of the grids: the presized picture list and the drag pictures.
#include <gtest/gtest.h>

#include <QLabel>

#include "ui/controls/drag_images.h"
#include "ui/theme/image_cache.h"

// Checks that both picture sources hand out images of the expected size and identity. The list
// makes a square image on the first request for a name and then answers with the same pointer; an
// unknown name gives null and leaves the count alone, and a size of 0 becomes 1. GetObjectShared
// reuses one image, so the pointer from the GHS02 call shows GHS07 after the second call.
TEST(PresizedImageList, MakesEachPictureOnceAtItsSize) {
  TPresizedImageList list(45);
  const QImage* first = list.GetObjectPNG("GHS02");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), QSize(45, 45));
  EXPECT_EQ(list.GetObjectPNG("GHS02"), first);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetObjectPNG("NO_SUCH_PICTURE"), nullptr);
  EXPECT_EQ(list.Count(), 1);
  list.AddImages({""});
  EXPECT_TRUE(list.GetObjectPNG("")->isNull());
  const QImage* shared = list.GetObjectShared("GHS02");
  EXPECT_EQ(list.GetObjectShared("GHS07"), shared);
  EXPECT_EQ(*shared, *list.GetObjectPNG("GHS07"));
  EXPECT_EQ(TPresizedImageList(0).Size(), 1);
}

// A grid keeps the pictures it was handed while later rows add more.
TEST(PresizedImageList, PicturesStayValidWhileTheListGrows) {
  TPresizedImageList list(16);
  const QImage* first = list.GetObjectPNG("GHS02");
  ASSERT_NE(first, nullptr);
  const QImage copy = *first;
  // Eight more names make the list grow; the old pointer must still be returned and its pixels
  // must still equal the copy taken before.
  for (const char* name : {"GHS01", "GHS03", "GHS04", "GHS05", "GHS06", "GHS07", "GHS08", "GHS09"})
    ASSERT_NE(list.GetObjectPNG(name), nullptr) << name;
  EXPECT_EQ(list.GetObjectPNG("GHS02"), first);
  EXPECT_EQ(*first, copy);
}

TEST(DragImages, TextSizeAndVersions) {
  // Pins the step between two font sizes: 18 characters still get 8 points, 19 get 7.
  EXPECT_EQ(TVTDragObject::TextPointSize(QString(18, QLatin1Char('x'))), 8);
  EXPECT_EQ(TVTDragObject::TextPointSize(QString(19, QLatin1Char('x'))), 7);
  QLabel label(QStringLiteral("Pravidlo"));
  TVTDragObject drag(&label, TVTDragObject::kHotSpot, QStringLiteral("P-00042\nBarva kůň"));
  EXPECT_TRUE(drag.CopyMode());
  const QImage copy = drag.DragImage().toImage();
  EXPECT_FALSE(drag.SetDropAllowed(true));  // the same state does not restart the picture
  EXPECT_TRUE(drag.SetDropAllowed(false));
  EXPECT_EQ(drag.ImageIndex(), 1);
  EXPECT_NE(drag.DragImage().toImage(), copy);
  label.resize(80, 20);
  EXPECT_EQ(ControlDragImage(&label).size(), QSize(80, 20));
}
