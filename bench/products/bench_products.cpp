// The product editor opened to the first paint on a large product, against
// the generic record editor opened on the same row in the same run. Each
// figure is the median of alternating runs with its spread:
//   item_form_open_ratio      a data-file item with 36 components and 10
//                             workplace rows
//   item_form_sds_open_ratio  a safety data sheet with 36 components and 5
//                             sheet files
#include <QApplication>
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "screens/products/item_form.h"
#include "foundation/error_presenter.h"
#include "shell_test_support.h"
#include "ui_test_support.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "support/bench_figures.h"
#include "ui/editor/record_editor.h"
#include "ui/form_ptr.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

constexpr int kProductComponents = 36;
constexpr int kProductWorkplaces = 10;
constexpr int kSheetFiles = 5;

// Reads one seed file from the source tree, so the benchmark needs the checkout it was built from.
// A missing file gives empty text, and json::parse throws on that.
json::array ProductSeed(const char* folder, const std::string& name) {
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed" / folder / (name + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).as_array();
}

// The table is registered on first use and later calls merge into it, which is how the four
// tableinfo seeds end up in one table. fileId counts only on the call that registers the table.
void MergeProductRows(TAllData& tables, LoadData ld, const json::array& rows, std::int64_t fileId = 0) {
  if (!tables.GetObject(ld)) tables.AddTable(ld, fileId);
  // Starts at 0 on every call; the stamp and the recorded actions are dropped when the function
  // returns.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// The first seed row with 36 components (the first substances of the register).
json::object LargeProduct(const json::array& seed, const json::array& substances) {
  // A copy, so the seed array keeps its own row and the caller can go on adding fields to the
  // result.
  json::object row = seed.at(0).as_object();
  json::object& data = row["data"].as_object();
  json::array items;
  // The register's size is a second limit: with 20 substances the product would get 20 components,
  // not 36.
  for (int i = 0; i < kProductComponents && i < static_cast<int>(substances.size()); ++i)
    items.push_back(json::array{substances[static_cast<std::size_t>(i)].at("id"), "1-2"});
  data["items"] = std::move(items);
  return row;
}

// Times building, showing and painting the window that open returns. The window must come without
// another owner, because it is deleted here.
double OpenToFirstPaint(const std::function<QWidget*()>& open) {
  QWidget* window = nullptr;
  const double ms = MillisOf([&] {
    window = open();
    window->show();
    QApplication::processEvents();
    // Rendering into a pixmap forces a full paint even on the offscreen platform.
    window->grab();
  });
  // Teardown stays outside the timed part, and the events it leaves are drained here so that they
  // don't count towards the next run.
  delete window;
  QApplication::processEvents();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication is constructed, which is when Qt picks its platform. A
  // platform set by the caller is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  PrepareUiApplication();
  QApplication app(argc, argv);
  SetupUiApplication(app);
  TShellFixture fixture;
  // A message would wait for a click: messages are recorded and named at the end.
  TRecordingPresenter messages;
  SetErrorPresenter(&messages);
  TAllData& tables = fixture.Module().Registry();
  // The same array fills the register table and supplies the component ids, so every component
  // points to a substance that is in the table.
  const json::array substances = ProductSeed("tolva", "eccs");
  MergeProductRows(tables, ldEccs, substances);
  // The record templates and column definitions both editors build from.
  for (const char* name : {"tableinfo", "tableinfo.products", "tableinfo.editor", "tableinfo.lists"})
    MergeProductRows(tables, ldTableInfo, ProductSeed("tolva", name));
  MergeProductRows(tables, ldCompany, ProductSeed("demo", "company"));
  MergeProductRows(tables, ldFiles, ProductSeed("demo", "files"));
  MergeProductRows(tables, ldaou0, ProductSeed("demo", "t2000001_aoulist"), 2000001);
  fixture.Module().State().User.Active = true;
  fixture.Module().State().User.UserRights = {TUserRight::uRedit, TUserRight::urProvoz, TUserRight::urCiselnik};

  json::object item = LargeProduct(ProductSeed("demo", "t2000001"), substances);
  json::array workplaces;
  // The first value runs from 2000001 to 2000010.
  for (int i = 0; i < kProductWorkplaces; ++i) workplaces.push_back(json::array{2000001 + i, 1, 2, 0});
  item["data"].as_object()["aou"] = std::move(workplaces);
  // The row is serialized at this call, so the components and workplaces have to be in it already.
  // It goes under the same file id, 2000001, as the ldaou0 table above.
  MergeProductRows(tables, ldtable0, json::array{item}, 2000001);
  json::object sheet = LargeProduct(ProductSeed("demo", "msds"), substances);
  json::array files;
  for (int i = 0; i < kSheetFiles; ++i)
    files.push_back(json::array{"sheet" + std::to_string(i) + ".pdf", "2025-06-01", i, 1, 0});
  sheet["data"].as_object()["files"] = std::move(files);
  MergeProductRows(tables, ldMSDS, json::array{sheet});

  // Takes the id from the merged row and the schema from the table, then opens both editors on
  // that same record in turn. The product editor is the first of the pair, so the ratio is its
  // time over the generic editor's.
  const auto figure = [&](const char* name, LoadData ld, const json::object& row) {
    std::fprintf(stderr, "%s ...\n", name);
    TBasicData* table = tables.GetObject(ld);
    const std::int64_t id = row.at("id").to_number<std::int64_t>();
    const std::string schema = table->GetSchemaOfID(id);
    const TFigureRuns ratio = AlternateRatios(
        [&] {
          return OpenToFirstPaint([&]() -> QWidget* {
            auto* form = new TItemForm(nullptr, schema, id, table);
            // An unusable form is only reported on stderr; the run goes on and is still timed.
            if (!form->Usable()) std::fprintf(stderr, "%s: the product editor did not open\n", name);
            return form;
          });
        },
        [&] {
          return OpenToFirstPaint([&]() -> QWidget* {
            // release() hands the form to OpenToFirstPaint; otherwise the smart pointer would
            // destroy it on return, before it is shown.
            return MakeForm<TvtEditDetailForm>(nullptr, 0, table, QStringLiteral("product"), schema, id).release();
          });
        });
    PrintFigure(name, ratio);
  };
  figure("item_form_open_ratio", ldtable0, item);
  figure("item_form_sds_open_ratio", ldMSDS, sheet);
  // The presenter is a local of main, so it is unregistered before it goes out of scope.
  SetErrorPresenter(nullptr);
  // Only the first recorded message is printed, and the exit code stays 0.
  if (!messages.shown.empty()) std::fprintf(stderr, "messages while opening: %s\n", messages.shown.front().c_str());
  return 0;
}
