// TSetupForm: the settings hub's tiles, tabs and embedded lists.
#include "shell/setup/setup_form.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "core/data_module.h"
#include "shell/setup/generic_setup_form.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/table_data.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/form_translation.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/list_fixed_filter.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// Only the customer's own rows of the tables that hold the service's rows too.
constexpr std::uint16_t kSetupOwnRowsOnly = 0x0100;

// One tile of the menu. The group is its key in tiles_ and must be unique. Headers use negative
// keys, which keeps them apart from the groups that can be chosen.
struct TSetupTileText {
  int group;
  const char* name;
  const char* fallback;
  bool header;
};
// The order here is the order of the tiles from top to bottom, each header standing before its
// groups.
constexpr TSetupTileText kSetupTiles[] = {
    {-1, "mtr_system", "Systémové nastavení", true},
    {sgProgram, "mtr_program", "Program", false},
    {-2, "mtr_usetting", "Uživatelské nastavení", true},
    {sgFiles, "mtr_file", "Firmy a soubory", false},
    {sgUsers, "mtr_user", "Uživatelé", false},
    {sgSubstances, "mtr_msds", "Látky a bezpečnostní listy", false},
    {sgOther, "mtr_other", "Ostatní", false},
    {sgHistory, "mtr_history", "Historie", false},
};

QString SetupFirstUpper(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// The tab's caption: the table's title, or the translation the list names.
QString SetupTabTitle(TBasicData* table, const TSetupListEntry& entry) {
  // Tries the translation named by the entry, then the title of the table's columns, then the
  // table's name. A source that yields nothing leaves the title empty and so passes on to the
  // next.
  std::string title;
  // The values 0 and 1 are positions in a JSON array kept in one translation field: with ["A","B"]
  // the value 1 gives "B". The value 2 has a field of its own, and other values go straight to the
  // table's title.
  if (entry.titleFromTranslation == 0 || entry.titleFromTranslation == 1) {
    boost::json::error_code ec;
    const boost::json::value list =
        boost::json::parse(TranslatorFieldText(UiTables(), "mtr_other", "v"), ec);
    const auto index = static_cast<std::size_t>(entry.titleFromTranslation);
    // A list that is malformed, too short or holds something other than a text at this position
    // leaves the title empty.
    if (!ec && list.is_array() && list.as_array().size() > index && list.as_array()[index].is_string())
      title = std::string(list.as_array()[index].as_string());
  } else if (entry.titleFromTranslation == 2) {
    title = TranslatorFieldText(UiTables(), "btn_eccs", "h2");
  }
  if (title.empty() && table) title = GetColumnsTitle(table->ColumnsInfo());
  if (title.empty() && table) title = table->TableName();
  return SetupFirstUpper(UTF8ToStr(title));
}

}  // namespace

TSetupForm::TSetupForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SetupForm"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  menu_ = new QWidget(this);
  menu_->setObjectName(QStringLiteral("PanelMenu"));
  // As wide as the longest tile caption, never narrower than designed.
  menu_->setMinimumWidth(FontUnits(*menu_, 12));
  menu_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  layout->addWidget(menu_);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("PanelContent"));
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabBar(content);
  // The main window's data-file tabs are "TabSet": a name of its own here.
  tabs_->setObjectName(QStringLiteral("SetupTabSet"));
  tabs_->setExpanding(false);
  auto* tabRow = new QHBoxLayout();
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->addWidget(tabs_);
  // The history group's button: its menu chooses whose history is listed.
  function_ = new QToolButton(content);
  function_->setObjectName(QStringLiteral("btn_function"));
  function_->setPopupMode(QToolButton::InstantPopup);
  historyPopup_ = new QMenu(function_);
  historyPopup_->setObjectName(QStringLiteral("HistoryPopup"));
  function_->setMenu(historyPopup_);
  // Filled at each opening and not once here, so the menu can follow what has changed since.
  connect(historyPopup_, &QMenu::aboutToShow, this, &TSetupForm::FillHistoryMenu);
  function_->hide();
  tabRow->addWidget(function_);
  tabRow->addStretch(1);
  contentLayout->addLayout(tabRow);
  panel1_ = new QWidget(content);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  auto* panelLayout = new QVBoxLayout(panel1_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(panel1_, 1);
  layout->addWidget(content, 1);
  BuildTiles();
  // The tab bar also reports a change while ShowMenuGroup removes and adds tabs. switching_ keeps
  // those from opening a list before tabs_ and shownLists_ match again.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    if (!switching_) ShowListEditor(tab);
  });
}

// Goes through ReleaseListEditor so that the embedded list is detached before list_ destroys it.
TSetupForm::~TSetupForm() { ReleaseListEditor(); }

// Headers are disabled buttons that serve as captions. The other tiles are checkable and lead to
// ChooseGroup. All of them go into tiles_, where the later methods find them by group.
void TSetupForm::BuildTiles() {
  auto* column = new QVBoxLayout(menu_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const TSetupTileText& t : kSetupTiles) {
    auto* tile = new QToolButton(menu_);
    tile->setObjectName(QLatin1String(t.name));
    tile->setText(QString::fromUtf8(t.fallback));
    tile->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setMinimumHeight(TextLines(*tile, 2));
    if (t.header) {
      tile->setEnabled(false);
      tile->setProperty("tileHeader", true);
    } else {
      tile->setCheckable(true);
      tile->setAutoRaise(true);
      const int group = t.group;
      connect(tile, &QToolButton::clicked, this, [this, group, tile] {
        // The active tile stays pressed.
        if (group == activeGroup_) {
          tile->setChecked(true);
          return;
        }
        ChooseGroup(group);
      });
    }
    tiles_[t.group] = tile;
    column->addWidget(tile);
  }
  column->addStretch(1);
  // Comes last, when the tiles exist and carry their built-in captions.
  RetranslateSetup();
}

void TSetupForm::RetranslateSetup() {
  if (TAllData* tables = UiTables()) TranslateForm(this, tables->GetObject(ldTranslator));
  // The settings page is created on first use and has its own translation step, so it is asked
  // separately, if it exists.
  if (settingsPage_) settingsPage_->TranslateCaptions();
}

QToolButton* TSetupForm::Tile(int group) const {
  // find() does not insert, so asking for an unknown group leaves no null tile in the map for the
  // loops over tiles_.
  const auto it = tiles_.find(group);
  return it == tiles_.end() ? nullptr : it->second;
}

// Two questions are kept apart: the user's rights decide whether a tile is visible, the connection
// whether it is enabled.
void TSetupForm::UpdateMenuByRights() {
  TAllData* tables = UiTables();
  if (!tables) return;
  const tState& state = tables->State();
  // Without the service only the program settings page can be used.
  TDataModul* dm = DataModul();
  TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
  // Without a client nothing is checked and the tiles stay enabled. Silent keeps a failed check
  // from being reported to the user each time the page is shown.
  const bool reachable = !client || CheckConnection(*client, TReport::Silent);
  for (auto& [group, tile] : tiles_) {
    if (group < 0) {
      // The system header is visible to everyone, the header above the user groups only when the
      // user is active.
      tile->setVisible(group == -1 || state.User.Active);
      continue;
    }
    tile->setVisible(SetupTileVisible(state, group));
    tile->setEnabled(reachable || group == sgProgram);
  }
  // Makes ShowSetup, which reads this next, open the program settings page.
  if (!reachable) activeGroup_ = sgProgram;
}

void TSetupForm::ShowSetup() {
  UpdateMenuByRights();
  // The group shown last, else the program settings page.
  int group = activeGroup_;
  // isHidden() is asked because it tells the tile's own state. isVisible() would also be false
  // while the form itself is not shown yet.
  if (group < sgProgram || !Tile(group) || Tile(group)->isHidden() || !Tile(group)->isEnabled()) group = sgProgram;
  // No group counts as active until ChooseGroup accepts one. If it refuses, -1 stays and the next
  // ShowSetup starts with the program settings page.
  activeGroup_ = -1;
  ChooseGroup(group);
}

bool TSetupForm::ChooseGroup(int group) {
  QToolButton* tile = Tile(group);
  // Header tiles are disabled and so refused here too. switching_ refuses a choice made while the
  // tabs of another group are being rebuilt.
  if (!tile || tile->isHidden() || !tile->isEnabled() || switching_) return false;
  // Leaving the program settings page saves it, asking first.
  if (activeGroup_ == sgProgram && group != sgProgram && settingsPage_) settingsPage_->SaveSettings();
  // Set before ShowMenuGroup, which takes the group from this field, and after the saving above,
  // which needs the old one.
  activeGroup_ = group;
  for (auto& [tag, other] : tiles_)
    if (other->isCheckable()) other->setChecked(tag == group);
  ShowMenuGroup();
  return true;
}

// Rebuilds the content for activeGroup_: the old list goes first, then the tabs are filled, the
// settings page is shown or hidden, and at the end the first tab's list opens.
void TSetupForm::ShowMenuGroup() {
  ReleaseListEditor();
  // Removing and adding tabs changes the current one. Without this flag the first addTab would
  // call ShowListEditor before its entry is in shownLists_.
  switching_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(0);
  shownLists_.clear();
  TAllData* tables = UiTables();
  if (tables && activeGroup_ > sgProgram) {
    const tState& state = tables->State();
    const bool fileActive = state.CurrentFile != nullptr;
    for (const TSetupListEntry& entry : SetupGroupLists(activeGroup_)) {
      if (!CanShowSetupList(state, entry, fileActive)) continue;
      // A copy, because a workplace list gets its kind from the open file while the group's
      // definition must stay as it is.
      TSetupListEntry shown = entry;
      // This needs an open file. fileActive above tells CanShowSetupList whether there is one.
      if (entry.workplaces) shown.kind = static_cast<TBasicData*>(state.CurrentFile)->AouListLD();
      TBasicData* table = tables->GetObject(shown.kind);
      if (!table) continue;
      // A list not opened before has no column definitions yet.
      if (table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
      // A table still without columns after the refresh gets no tab.
      if (table->ColumnsInfo().empty()) continue;
      // The change log is emptied whenever the group is shown, so rows left from an earlier choice
      // of history do not appear under the new one.
      if (shown.kind == ldChangeLog) table->EmptyTable();
      tabs_->addTab(SetupTabTitle(table, shown));
      // Tab i and shownLists_[i] must describe the same list. Entries skipped above are missing
      // from both, so the indexes stay in step.
      shownLists_.push_back(shown);
    }
  }
  switching_ = false;
  if (activeGroup_ == sgProgram) {
    // Created on first use and afterwards only hidden and shown again, so the page outlives a
    // change of group.
    if (!settingsPage_) {
      settingsPage_ = new TGenericSetupForm(panel1_);
      panel1_->layout()->addWidget(settingsPage_);
    }
    settingsPage_->ShowSettingsPage();
    settingsPage_->show();
  } else if (settingsPage_) {
    settingsPage_->hide();
  }
  const bool history = activeGroup_ == sgHistory && !shownLists_.empty();
  // The caption is borrowed from the group's tile, and only while the button has none.
  if (history && function_->text().isEmpty()) function_->setText(Tile(sgHistory)->text());
  function_->setVisible(history);
  tabs_->setVisible(tabs_->count() > 0);
  if (tabs_->count() > 0) {
    tabs_->setCurrentIndex(0);
    // Called directly because tab 0 already became current when it was added, with switching_ set.
    // Setting it again reports no change.
    ShowListEditor(0);
  }
}

std::vector<LoadData> TSetupForm::TabKinds() const {
  std::vector<LoadData> kinds;
  for (const TSetupListEntry& entry : shownLists_) kinds.push_back(entry.kind);
  return kinds;
}

TvtEditForm* TSetupForm::ListEditor() const { return list_.get(); }

// The previous list is released before the index is checked, so an invalid tab, such as the -1 of
// an empty tab bar, leaves the panel without a list.
void TSetupForm::ShowListEditor(int tab) {
  ReleaseListEditor();
  if (tab < 0 || tab >= static_cast<int>(shownLists_.size())) return;
  TAllData* tables = UiTables();
  TBasicData* table = tables ? tables->GetObject(shownLists_[static_cast<std::size_t>(tab)].kind) : nullptr;
  if (!table) return;
  const std::uint16_t options = shownLists_[static_cast<std::size_t>(tab)].options;
  // A user limited to some companies lists only theirs and their data files.
  ApplyListFixedFilter(*table, CompanyFixedFilter(tables->State().User, table->GetLoadData()));
  list_ = TvtEditForm::CreateEmbedded(this, table, nullptr, kSetupOwnRowsOnly, options);
  // A list that could not be built is dropped, and ListEditor() then returns null. The tab itself
  // stays.
  if (!list_ || !list_->CreateOK()) {
    list_.reset();
    return;
  }
  list_->ShowInPanel(panel1_);
  // The company list's function button opens the focused company for the chemicals register.
  if (table->GetLoadData() == ldCompany)
    if (auto* ches = list_->findChild<QAbstractButton*>(QStringLiteral("btn_function"))) {
      const std::string caption = TranslatorFieldText(tables, "btn_ches", "t");
      ches->setText(caption.empty() ? QStringLiteral("CHES") : UTF8ToStr(caption));
      ches->setToolTip(UTF8ToStr(TranslatorFieldText(tables, "btn_ches", "h")));
      ches->setVisible(true);
      // It saves the company: allowed as adding is, with the list's reason when not.
      auto* add = list_->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
      // Without an add button there is nothing to follow and the button stays enabled.
      ches->setEnabled(!add || add->isEnabled());
      if (add && !add->isEnabled()) ches->setToolTip(add->toolTip());
    }
}

// Detaching has to come before the reset destroys the list. Calling it again without a list does
// nothing.
void TSetupForm::ReleaseListEditor() {
  if (!list_) return;
  list_->DetachForRelease();
  list_.reset();
}

// The active group is kept, so the next ShowSetup returns to it if its tile can still be used.
void TSetupForm::LeaveSetup() {
  if (activeGroup_ == sgProgram && settingsPage_) settingsPage_->SaveSettings();
  ReleaseListEditor();
}

// Reading the request also clears it, so one request is reported once and a second call returns
// false.
bool TSetupForm::TakeReloadRequest() {
  if (!settingsPage_ || !settingsPage_->ReloadRequest()) return false;
  settingsPage_->ClearReloadRequest();
  return true;
}

void TSetupForm::DiscardSettingsChanges() {
  if (settingsPage_) settingsPage_->ClearModified();
}
