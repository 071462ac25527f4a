// The product list a consignment-note line picks from takes the arrangement
// stored for the note, not the one the data file's own list was left in.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "grid_fixture.h"
#include "screens/consignment/cmr_product_picker.h"
#include "ui/base_form.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/list_layout.h"
#include "ui/lists/list_window.h"

namespace {

TFormPtr<TvtForm> OpenPickerProducts() {
  TvtFormOptions options;
  options.provider = &TGridFixture::Get().Provider();
  TFormPtr<TvtForm> form = MakeForm<TvtForm>(nullptr, TGridFixture::Get().Products(), options);
  form->resize(980, 600);
  return form;
}

// The fixture's rows are freed however the test ends.
struct TPickerFixtureRelease {
  ~TPickerFixtureRelease() { TGridFixture::Free(); }
};

}  // namespace

TEST(ProductPicker, TakesTheArrangementStoredForTheNote) {
  TPickerFixtureRelease release;
  TGridFixture& fixture = TGridFixture::Get();
  TAllData& tables = fixture.Tables();
  const std::string listName = "view" + fixture.Products()->TableName();
  tables.StoreLocalRow("{}", listName);
  {
    // Arranged once as the note wants it: the name third, the code wide, the amounts downwards.
    TFormPtr<TvtForm> form = OpenPickerProducts();
    QHeaderView* header = form->Tree()->header();
    header->moveSection(header->visualIndex(fcName), 2);
    header->resizeSection(fcCode, 150);
    form->Binder()->SortByColumn(fcAmount, Qt::DescendingOrder);
    form->StoreLayout();
    TLastTableSetting note;
    ASSERT_TRUE(note.Load(tables, fixture.Products()->GetLoadData(), fixture.Products()->TableName(), {}, "", 0));
    note.n.clear();
    note.Save(tables, "cmrd", 0);
  }
  // The data file's own list is back to its plain arrangement.
  tables.StoreLocalRow("{}", listName);

  TFormPtr<TvtForm> picker = OpenPickerProducts();
  QHeaderView* header = picker->Tree()->header();
  ASSERT_NE(header->visualIndex(fcName), 2) << "the plain list starts otherwise";
  // Anything but a list window is left alone.
  QObject other;
  PrepareProductPicker(&other);
  PrepareProductPicker(nullptr);
  PrepareProductPicker(picker.get());
  EXPECT_EQ(header->visualIndex(fcName), 2);
  EXPECT_EQ(header->sectionSize(fcCode), 150);
  EXPECT_EQ(picker->Binder()->SortColumn(), fcAmount);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  TGridModel* rows = picker->Binder()->Model();
  EXPECT_EQ(rows->CellText(rows->TableRowOf(0), fcAmount), "96") << "the rows themselves are sorted";

  // Without a stored arrangement the picker keeps the list's own.
  tables.StoreLocalRow("{}", "viewcmrd");
  TFormPtr<TvtForm> plain = OpenPickerProducts();
  const int nameAt = plain->Tree()->header()->visualIndex(fcName);
  PrepareProductPicker(plain.get());
  EXPECT_EQ(plain->Tree()->header()->visualIndex(fcName), nameAt);
}
