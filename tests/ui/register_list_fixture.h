// A grid over seed rows: the stand-in's seed files of a schema loaded into a
// table of the window tests' store, and a binder registered with the table
// over the chosen columns.
#pragma once

#include <QWidget>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"

// Loads the rows of seed file schema/name.json of the language (and "A").
inline void PutSeed(TAllData& tables, LoadData ld, const std::string& name, const std::string& language,
                    const std::string& schema = "tolva", std::int64_t fileId = 0) {
  if (!tables.GetObject(ld)) tables.AddTable(ld, fileId);
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice" / "seed" / schema / (name + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  boost::json::array rows;
  const boost::json::value file = boost::json::parse(text.str());
  for (const auto& row : file.as_array()) {
    const auto& lang = row.as_object().at("lang").as_string();
    if (lang == "A" || lang == language) rows.push_back(row);
  }
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables.GetObject(ld)->MergeRows(boost::json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// A grid in a window over fields of the table, its binder owned by the table.
struct TSeedGrid {
  TSeedGrid(TBasicData& data, const std::vector<std::string>& fields) {
    rows = data.Select({}, {}, fields, 0, "");
    tree = new TGridView(&window);
    auto owned = std::make_unique<TVgWrap>(&window, data.GetLoadData(), rows.get(), tree);
    wrap = owned.get();
    std::vector<QString> captions;
    for (const auto& f : fields) captions.push_back(UTF8ToStr(f));
    wrap->SetFieldNames(fields);
    wrap->SetCaptions(captions);
    wrap->SetSortTypes(std::vector<std::uint8_t>(fields.size(), 0));
    wrap->SetWidths(std::vector<int>(fields.size(), 100));
    wrap->SetAlignments(std::vector<std::uint8_t>(fields.size(), 0));
    wrap->BuildHeader();
    wrap->Refresh();
    visual = dynamic_cast<TVisualData*>(&data);
    if (visual) visual->AddWrap(std::move(owned));
    else own = std::move(owned);
  }
  ~TSeedGrid() {
    tree->setModel(nullptr);
    if (visual) visual->RemoveWrap(wrap);
  }
  // IDs of the shown rows in their order.
  std::vector<std::int64_t> Shown() const {
    std::vector<std::int64_t> ids;
    for (int r : wrap->Model()->VisibleRows()) ids.push_back(wrap->RowID(r));
    return ids;
  }

  QWidget window;
  std::unique_ptr<TSQLTolvaTableDB> rows;
  TGridView* tree = nullptr;
  TVgWrap* wrap = nullptr;
  TVisualData* visual = nullptr;
  std::unique_ptr<TVgWrap> own;
};
