/*
 * Builds a window with a fixed set of controls and texts, which tests reach by object name or
 * through the public pointers. The constructor does all the work: it adds a header panel, a
 * two-column grid of controls and a status bar to the form's layout, from top to bottom. Colours
 * are read from CurrentTheme() while the controls are made, so a theme has to be installed before
 * the form is created. The widgets have Qt parents and are deleted with the form. No signals are
 * connected here.
 */
#include "sample_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/font_selector.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/html_viewer.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/metro_tile.h"
#include "ui/controls/office_controls.h"
#include "ui/theme/picture_store.h"
#include "ui/controls/ribbon_actions.h"
#include "ui/controls/search_edit.h"
#include "ui/controls/spin_edit.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/controls/tolva_panel.h"

// The public pointers have no initial values in the header, so the constructor must assign all of
// them before it returns.
TSampleForm::TSampleForm(QWidget* parent) : TAdvToolBarFormPatched(parent) {
  setObjectName(QStringLiteral("SampleForm"));
  setWindowTitle(QStringLiteral("Ukázka"));
  resize(760, 760);

  auto* header = new TLabelPanel(this);
  header->setObjectName(QStringLiteral("PanelTop"));
  header->setText(QStringLiteral("Ukázkové okno"));
  header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setFixedHeight(40);
  FormLayout()->addWidget(header);

  // Parent of the controls below. They sit in two columns, and the grid row numbers are given by
  // hand, so a new control needs a free cell.
  auto* content = new QWidget(this);
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(10);

  searchEdit = new TEditBtn(content);
  // The object names are what tests search by: screenshots_test.cpp finds "dt_revision" and
  // "btn_export" this way. Renaming one makes findChild return null there.
  searchEdit->setObjectName(QStringLiteral("edt_search"));
  searchEdit->SetLabelText(QStringLiteral("Vestavěný popis"));
  searchEdit->SetButtonVisible(true);
  searchEdit->Button()->setIcon(PictureIcon(QStringLiteral("SELECTBTN")));
  grid->addWidget(searchEdit, 0, 0);

  auto* combo = new TListCombo(content);
  combo->setObjectName(QStringLiteral("cmb_state"));
  combo->SetLabelText(QStringLiteral("Skupenství"));
  combo->Combo()->addItems({QStringLiteral("kapalina"), QStringLiteral("plyn"), QStringLiteral("pevná látka")});
  grid->addWidget(combo, 0, 1);

  auto* date = new TDateEdit(content);
  date->setObjectName(QStringLiteral("dt_revision"));
  date->SetLabelText(QStringLiteral("Datum revize"));
  // A fixed date, so that pictures of the form do not change from day to day.
  date->setDate(QDate(2026, 12, 14));
  grid->addWidget(date, 1, 0);

  auto* check = new TOfficeCheckBox(QStringLiteral("Zobrazit i archivní položky"), content);
  check->setObjectName(QStringLiteral("chck_archive"));
  check->setChecked(true);
  grid->addWidget(check, 1, 1);

  auto* group = new TOfficeGroupBox(QStringLiteral("  Tlačítka  "), content);
  group->setObjectName(QStringLiteral("grp_buttons"));
  auto* buttons = new QGridLayout(group);
  // Counts the buttons made, separately from kind, because the list of kinds leaves out 5.
  int column = 0;
  for (int kind : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) {
    auto* button = new TTolvaGlowButton(QStringLiteral("Druh %1").arg(kind), group);
    button->setObjectName(QStringLiteral("btn_kind%1").arg(kind));
    ApplyStyle(button, TStyleKind::FromNumber(kind), CurrentTheme());
    // Five buttons to a row: kind 6 is the sixth one made, so column is 5 and it goes to row 1,
    // column 0.
    buttons->addWidget(button, column / 5, column % 5);
    ++column;
  }
  // Row 2, column 0, one row high and two columns wide, so the group takes the full width.
  grid->addWidget(group, 2, 0, 1, 2);

  auto* dropDown = new TTolvaGlowButton(QStringLiteral("Export"), content);
  dropDown->setObjectName(QStringLiteral("btn_export"));
  dropDown->setIcon(PictureIcon(QStringLiteral("REPORT_PDF")));
  dropDown->setDropDownButton(true);
  // The button is the menu's parent, so the menu is deleted with it. The screenshot test gets it
  // back through dropDownMenu() and relies on it having a first action.
  auto* menu = new QMenu(dropDown);
  menu->addAction(PictureIcon(QStringLiteral("REPORT_PDF")), QStringLiteral("Pdf"));
  menu->addAction(PictureIcon(QStringLiteral("REPORT_EXCEL")), QStringLiteral("Excel"));
  dropDown->setDropDownMenu(menu);
  ApplyStyle(dropDown, TButtonStyle::Report, CurrentTheme());
  // With an alignment the button keeps its own width instead of filling the cell.
  grid->addWidget(dropDown, 3, 0, Qt::AlignLeft);

  auto* tile = new TMetroTile(content);
  tile->setObjectName(QStringLiteral("mtr_file0"));
  tile->setPicture(PictureByName(QStringLiteral("GHS02"), 32));
  SetMetroTileCaption(tile, QStringLiteral("Registr chemických látek"));
  grid->addWidget(tile, 3, 1);

  auto* note = new QLabel(QStringLiteral("Popisek druhu 1"), content);
  note->setObjectName(QStringLiteral("lbl_note"));
  ApplyLabelStyle(note, TLabelStyle::Heading, CurrentTheme());
  grid->addWidget(note, 4, 0);

  auto* slider = new QSlider(Qt::Horizontal, content);
  slider->setObjectName(QStringLiteral("trk_zoom"));
  slider->setToolTip(QStringLiteral("Zvětšení"));
  // A QSlider without a set range runs from 0 to 99, so 40 is kept as given.
  slider->setValue(40);
  grid->addWidget(slider, 4, 1);

  auto* find = new TSearchEdit(content);
  find->setObjectName(QStringLiteral("edt_find"));
  find->setPlaceholderText(QStringLiteral("Hledat ..."));
  ApplyStyle(find, TPlainStyle::Standard, CurrentTheme());
  grid->addWidget(find, 5, 0);

  auto* spin = new TSpinEdit(content);
  spin->setObjectName(QStringLiteral("spin_horizontal"));
  spin->SetLabelText(QStringLiteral("Vodorovný posun"));
  spin->setRange(-10, 10);
  spin->setValue(3);
  ApplyStyle(spin, TPlainStyle::Standard, CurrentTheme());
  grid->addWidget(spin, 6, 0);

  auto* fonts = new TOfficeFontSelector(content);
  fonts->setObjectName(QStringLiteral("cmb_font"));
  ApplyStyle(fonts, TPlainStyle::Standard, CurrentTheme());
  // Aligned to the bottom, the selector keeps its own height at the foot of the row instead of
  // being stretched to the height of the labelled spin edit beside it.
  grid->addWidget(fonts, 6, 1, Qt::AlignBottom);

  auto* ribbon = new TLabelPanel(content);
  ribbon->setObjectName(QStringLiteral("PanelRibbon"));
  ribbon->setFixedHeight(100);
  ApplyStyle(ribbon, TButtonStyle::PanelBordered, CurrentTheme());
  // The empty handler is allowed and leaves the button without an action. The result is used
  // unchecked because the panel is not null.
  TTolvaGlowButton* showFile = AddRibbonButton(ribbon, QStringLiteral("btn_showfile"), QStringLiteral("REPORT_PDF"), {});
  showFile->setText(QStringLiteral("Zobrazit soubor"));
  // The ribbon has no layout, so its children are placed by hand. At 67 by 94 pixels the button
  // ends at y = 3 + 94 = 97, inside the panel's height of 100.
  showFile->move(12, 3);
  TEditBtn* ribbonEdit = AddRibbonEdit(QStringLiteral("edt_ribbon"), QStringLiteral("benzen"), ribbon);
  ribbonEdit->SetLabelText(QStringLiteral("Hledaný text"));
  // Starts 13 pixels to the right of the button, which ends at x = 12 + 67 = 79.
  ribbonEdit->setGeometry(92, 20, 240, 52);
  grid->addWidget(ribbon, 7, 0);

  auto* viewer = new THTMLViewer(content);
  viewer->setObjectName(QStringLiteral("htmlinfo"));
  // The link target is the entry name "web", not an address. InfoLinkAddress, tested in
  // ribbon_actions_test.cpp, resolves such names.
  viewer->setHtml(QStringLiteral("<p><b>Benzen</b> je hořlavá kapalina.</p>"
                                 "<p>Více na <a href=\"web\">stránkách programu</a>.</p>"));
  // The same height as the ribbon panel in the other cell of this row.
  viewer->setFixedHeight(100);
  ApplyStyle(viewer, TPlainStyle::Standard, CurrentTheme());
  grid->addWidget(viewer, 7, 1);

  cancelButton = new QPushButton(QStringLiteral("Vestavěné zrušit"), content);
  cancelButton->setObjectName(QStringLiteral("btn_cancel"));
  prevButton1 = new TTolvaGlowButton(QStringLiteral("Zpět A"), content);
  prevButton1->setObjectName(QStringLiteral("btn_prev1"));
  prevButton2 = new TTolvaGlowButton(QStringLiteral("Zpět B"), content);
  prevButton2->setObjectName(QStringLiteral("btn_prev2"));
  unknownButton = new QPushButton(QStringLiteral("Bez překladu"), content);
  unknownButton->setObjectName(QStringLiteral("btn_unknown"));
  // Created without a parent; addLayout below hands it over to the grid.
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addWidget(prevButton1);
  row->addWidget(prevButton2);
  // The stretch takes the free width, which keeps the two back buttons at the left and pushes the
  // other two to the right.
  row->addStretch(1);
  row->addWidget(unknownButton);
  row->addWidget(cancelButton);
  grid->addLayout(row, 8, 0, 1, 2);
  // Row 9 holds nothing and takes the spare height, so the rows above are not pulled apart when
  // the window grows.
  grid->setRowStretch(9, 1);
  // The stretch of 1 gives this part the extra height of the form, while the header and the status
  // bar are added without any.
  FormLayout()->addWidget(content, 1);

  statusBar = new TFormStatusBar(this);
  for (int width : {120, 160, 0}) statusBar->AddPanel(width);
  // Panels are numbered from zero in the order they were added, so this is the one made with 120.
  statusBar->Panel(0)->setText(QStringLiteral("Položek: 12"));
  FormLayout()->addWidget(statusBar);
}
