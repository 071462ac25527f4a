/*
 * Builds the read-only lists of a substance's dossier from query results and draws the grid of its
 * value tables. Assignvtw makes the view, picks the columns, fills the model and sets the height;
 * the delegate it installs then paints each cell and asks the two line functions which borders to
 * add. The line positions are fixed row and column numbers, so they fit only as long as the
 * queries deliver rows and shown columns in the expected layout.
 */
#include "screens/substances/dossier_lists.h"

#include <QHeaderView>
#include <algorithm>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"

namespace {

const char* DossierTableName(LoadData table) {
  switch (table) {
    case ldDossierStudy: return "dossierstudy";
    case ldDossierStudyD: return "dossierstudyd";
    case ldDnel: return "dnel";
    case ldPNEC: return "pnec";
    default: return "";
  }
}

bool DossierIsValueTable(TDossierListKind kind) { return kind == TDossierListKind::Dnel || kind == TDossierListKind::Pnec; }

}  // namespace

// Row 0 is the caption row. For Dnel, rows 0, 8 and 18 are underlined right across and the other
// lines depend on the column: row 4 has a line under columns 1 to 4 but not 0, row 5 only under 3
// and 4.
bool DossierLineUnder(TDossierListKind kind, int row, int column) {
  if (kind == TDossierListKind::Pnec) return row == 0 || row == 6 || row == 9;
  if (kind != TDossierListKind::Dnel) return false;
  if (row == 0 || row == 8 || row == 18) return true;
  switch (column) {
    case 1: return row == 4 || row == 12 || row == 16;
    case 2: return row >= 2 && row <= 18 && row % 2 == 0;
    case 3:
    case 4: return row <= 18;
    default: return false;
  }
}

bool DossierLineRight(TDossierListKind kind, int column) {
  if (kind == TDossierListKind::Dnel) return true;
  return kind == TDossierListKind::Pnec && column >= 0 && column <= 3;
}

QString DossierMenuCaptionText(const QString& text) {
  QString flat = text;
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The result has at most 30 characters: 30 stay as they are, 31 become the first 27 and three
  // dots.
  return flat.size() > 30 ? flat.left(27) + QStringLiteral("...") : flat;
}

TDossierListDelegate::TDossierListDelegate(TDossierListKind kind, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind) {}

void TDossierListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The option is const, so a copy takes the font and colour. They survive the base class's
  // painting because the items set no font or colour of their own.
  QStyleOptionViewItem o = option;
  if (kind_ == TDossierListKind::Studies && index.column() == 0) {
    o.font.setUnderline(true);
    o.palette.setColor(QPalette::Text, o.palette.color(QPalette::Link));
  }
  if (DossierIsValueTable(kind_) && index.row() == 0) o.font.setBold(true);
  // The cell is painted first and the lines over it, or its background would cover them.
  QStyledItemDelegate::paint(painter, o, index);
  if (!DossierIsValueTable(kind_)) return;
  // The painter is shared by the cells, so the wide pen must not carry over to the next one.
  painter->save();
  painter->setPen(QPen(option.palette.color(QPalette::Mid), 3));
  const QRect r = option.rect;
  if (DossierLineUnder(kind_, index.row(), index.column())) painter->drawLine(r.bottomLeft(), r.bottomRight());
  if (DossierLineRight(kind_, index.column())) painter->drawLine(r.topRight(), r.bottomRight());
  painter->restore();
}

// Replaces the view in slot, which must be null or point to a live view. The new one belongs to
// parent. Null rows give an empty list.
QTreeView* Assignvtw(QTreeView*& slot, QWidget* parent, TAllData& registry, LoadData table, TDossierListKind kind,
                     std::unique_ptr<TSQLTolvaTableDB> rows) {
  delete slot;
  auto* tree = new QTreeView(parent);
  slot = tree;
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setAlternatingRowColors(!DossierIsValueTable(kind));
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // A view doesn't own its delegate or model, so the tree is made their parent and they go with
  // it.
  tree->setItemDelegate(new TDossierListDelegate(kind, tree));
  auto* model = new QStandardItemModel(tree);
  const TColumnsInfo columns = registry.LoadColumns(DossierTableName(table), registry.State().GetLanguage());
  // The shown columns: those the definitions show, else every column but the row's link and index.
  std::vector<int> shown;
  QStringList captions;
  const int fields = rows ? rows->FieldCount() : 0;
  // Definitions that show nothing (no captions loaded yet) count as none.
  const bool defined = std::any_of(columns.begin(), columns.end(), [](const TColumnInfo& i) { return i.Visible; });
  for (int c = 0; c < fields; ++c) {
    // Row 0 of the result holds the field names; the data starts at row 1.
    const std::string name(rows->GetU(0, c));
    const auto def = defined ? std::find_if(columns.begin(), columns.end(),
                                            [&](const TColumnInfo& i) { return i.FieldName == name; })
                             : columns.end();
    // A field without a definition is shown unless it is one of the three technical ones.
    const bool visible = def != columns.end() ? def->Visible : (name != "url" && name != "arow" && name != "ID");
    if (!visible) continue;
    shown.push_back(c);
    captions << UTF8ToStr(def != columns.end() && !def->Caption.empty() ? def->Caption : name);
  }
  model->setHorizontalHeaderLabels(captions);
  // Looked up apart from the shown columns, since link and index are needed even when hidden.
  // Every item of a row carries them, so any cell can answer for its row.
  const int linkColumn = rows ? rows->FieldIndex("url") : -1;
  const int indexColumn = rows ? rows->FieldIndex("arow") : -1;
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    QList<QStandardItem*> items;
    for (int c : shown) {
      auto* item = new QStandardItem(rows->GetString(r, c).trimmed());
      if (linkColumn >= 0) item->setData(UTF8ToStr(std::string(rows->GetU(r, linkColumn))), kDossierLinkRole);
      if (indexColumn >= 0) item->setData(static_cast<int>(rows->GetFloat(r, indexColumn)), kDossierRowRole);
      items << item;
    }
    model->appendRow(items);
  }
  tree->setModel(model);
  // The value tables carry their captions as their first row.
  tree->header()->setVisible(!DossierIsValueTable(kind));
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree->header()->setStretchLastSection(true);
  if (DossierIsValueTable(kind)) {
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty model gives no row height, so one is worked out from the font.
    const int rowHeight = tree->sizeHintForRow(0) > 0 ? tree->sizeHintForRow(0) : tree->fontMetrics().height() + 6;
    // With the scroll bars off, the height must hold all rows: 10 rows of 20 with a frame of 1
    // give 200 + 2 + 3 = 205.
    tree->setFixedHeight(model->rowCount() * rowHeight + 2 * tree->frameWidth() + 3);
  } else {
    tree->setMinimumHeight(tree->fontMetrics().height() * 8);
  }
  return tree;
}
