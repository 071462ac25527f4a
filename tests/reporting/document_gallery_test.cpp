// Documents for the gallery (tools/document-gallery): labels of every size for
// the fixture products in CZ, EN and SK, each PDF named with its nominal size so
// that the gallery's checks can hold the printed label against its stock.
// Runs only when TOLVA_REPORT_SHOTS names the gallery's folder;
// TOLVA_GALLERY_SUBSET keeps to a few sizes and products for the quick run.
// Beside each PDF lies the label record it was built from (<name>.json), and
// the folder "pictograms" holds each pictogram as the labels draw it, on
// white: the checks compare the document with its data by these.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "label_fixture.h"
#include "reporting/label_template_data.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "support/gui_application.h"

using namespace reporting;
using namespace label_test;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

const char* GalleryFolder() {
  const char* folder = std::getenv("TOLVA_REPORT_SHOTS");
  return folder && *folder ? folder : nullptr;
}

bool Subset() {
  const char* subset = std::getenv("TOLVA_GALLERY_SUBSET");
  return subset && *subset && std::string(subset) != "0";
}

// Each pictogram picture, large and small form, as PPM on white.
void WritePictograms(const fs::path& folder) {
  fs::create_directories(folder);
  for (int n = 1; n <= 9; ++n)
    for (const char* form : {"", "L"}) {
      const std::string name = "GHS0" + std::to_string(n) + form;
      const std::vector<std::uint8_t> bytes = LoadResourceBytes(name);
      QImage image;
      if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) continue;
      QImage flat(image.size(), QImage::Format_RGB32);
      flat.fill(Qt::white);
      QPainter painter(&flat);
      painter.drawImage(0, 0, image);
      painter.end();
      flat.save(QString::fromStdString((folder / (name + ".ppm")).string()), "PPM");
    }
}

class DocumentGallery : public LabelStore, public ::testing::WithParamInterface<const char*> {
 protected:
  DocumentGallery() : LabelStore(GetParam()) {}
  void SetUp() override {
    if (!GalleryFolder()) GTEST_SKIP() << "TOLVA_REPORT_SHOTS names no gallery folder";
    testing_support::GuiApplication();
    LabelStore::SetUp();
    state.DisplayFormat.decimalSeparator = state.GetLanguage() == "EN" ? '.' : ',';
  }
};

TEST_P(DocumentGallery, LabelsOfEverySize) {
  const std::string language = GetParam();
  const std::vector<std::int64_t> products =
      Subset() ? std::vector<std::int64_t>{kAcetone, kMixture}
               : std::vector<std::int64_t>{kEthanol, kAcetone, kSodiumHydroxide, kMixture, kPropane};
  const std::vector<int> sizes = Subset() ? std::vector<int>{0, 5, 6} : std::vector<int>{0, 1, 2, 3, 5, 6};
  fs::create_directories(GalleryFolder());
  WritePictograms(fs::path(GalleryFolder()) / "pictograms");
  for (std::int64_t product : products)
    for (int size : sizes) {
      SCOPED_TRACE(std::to_string(product) + " size " + std::to_string(size));
      TLabelData variant = Variant(product, language);
      ApplyLabelSize(reg, variant.LabelSize, size);
      const auto record = BuildLabelData(variant, size, false, TLabelBuildContext{1, {}, {}});
      ASSERT_TRUE(record);
      TReportServices services;
      services.currentLanguage = language;
      TPreview p(services, language, "");
      p.CreateLabelPreview({*record}, size, 1, "Štítek", "label.xlsx");
      ASSERT_FALSE(p.RunFailed);
      // label_<lang>_<product>_s<size>_<width>x<height>mm: the checks read the stock from the name.
      const std::string name = "label_" + language + "_" + std::to_string(product) + "_s" + std::to_string(size) +
                               "_" + std::to_string(variant.LabelSize.width) + "x" +
                               std::to_string(variant.LabelSize.height) + "mm.pdf";
      EXPECT_TRUE(p.ExportToFile((fs::path(GalleryFolder()) / name).string(), TPreviewOutput::pfPdf));
      std::ofstream((fs::path(GalleryFolder()) / (name.substr(0, name.size() - 4) + ".json"))) << json::serialize(*record);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DocumentGallery, ::testing::Values("CZ", "EN", "SK"));

}  // namespace
