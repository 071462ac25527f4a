// The lists of the substance editor's dossier pages: the studies of one kind,
// the results of one study, and the DNEL and PNEC value tables, each a tree
// view over a working table's rows with the captions of its column
// definitions. The value tables draw their group separators; the first column
// of the study list reads as a link. Main thread.
#pragma once

#include <QString>
#include <QStyledItemDelegate>
#include <memory>
#include <string>

#include "store/load_data.h"

class QTreeView;
class QWidget;
class TAllData;
class TSQLTolvaTableDB;

// What a list shows, and so how it is drawn.
enum class TDossierListKind { Studies, StudyResults, Dnel, Pnec };

// Item data roles of the study list's rows.
inline constexpr int kDossierRowRole = Qt::UserRole + 1;   // "arow": the study's index in the dossier
inline constexpr int kDossierLinkRole = Qt::UserRole + 2;  // "url" of the study

// Replaces the tree in slot (the old one is freed) by one over rows in parent;
// captions, widths and which columns show come from the table's column
// definitions (all columns when it has none). Returns the new tree.
QTreeView* Assignvtw(QTreeView*& slot, QWidget* parent, TAllData& registry, LoadData table, TDossierListKind kind,
                     std::unique_ptr<TSQLTolvaTableDB> rows);

// Whether the value table draws a separator under the cell (row, column), and along its right edge.
bool DossierLineUnder(TDossierListKind kind, int row, int column);
bool DossierLineRight(TDossierListKind kind, int column);

// A text as a menu caption: longer than 30 characters, its first 27 and "...".
QString DossierMenuCaptionText(const QString& text);

// Draws the link column of the study list and the separators of the value tables.
class TDossierListDelegate : public QStyledItemDelegate {
 public:
  TDossierListDelegate(TDossierListKind kind, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TDossierListKind kind_;
};
