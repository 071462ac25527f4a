// TTolvaPanel: the header and filter strip of list and editor windows, a row
// of label panels between a coloured top and bottom margin.
#pragma once

#include <QList>

#include "ui/controls/label_panel.h"

class QHBoxLayout;
class TOfficePager;

class TTolvaPanel : public TLabelPanel {
  Q_OBJECT
 public:
  explicit TTolvaPanel(QWidget* parent = nullptr);

  // A new panel at the right of the others, named "Panel<n>"; its index.
  int AddPanel();
  // The panel at index; null past the end.
  TLabelPanel* GetPanel(int index) const;
  int PanelCount() const { return panels_.size(); }
  // Lets the panel take the room left over (the last panel of a built strip).
  void SetClientAligned(TLabelPanel* panel);
  // Adds every child panel that is neither margin panel nor listed yet.
  void SyncPanelList();

  TLabelPanel* TopPanel() const { return top_; }
  TLabelPanel* BottomPanel() const { return bottom_; }

  int stripTabIndex() const { return stripTabIndex_; }
  void setStripTabIndex(int index);
  bool autoHideTabs() const { return autoHideTabs_; }
  void setAutoHideTabs(bool on);
  bool useRightMargin() const { return useRightMargin_; }
  void setUseRightMargin(bool on);
  int rightMargin() const { return rightMargin_; }
  void setRightMargin(int pixels);
  TColor colorPanel() const { return colorPanel_; }
  void setColorPanel(TColor color);
  TColor colorMargin() const { return colorMargin_; }
  void setColorMargin(TColor color);
  int margin() const { return margin_; }
  void setMargin(int pixels);

  // --- On a pager: the strip fills the active page (or the page it is put
  // on) and can hide the pager's tabs and fold the pager to its tab row.
  // Puts the strip on parent (a pager, a pager's page or any widget).
  void PlaceOn(QWidget* parent);
  TOfficePager* Pager() const { return pager_; }
  bool tabVisible() const { return tabVisible_; }
  // Without a pager the tabs stay off.
  void setTabVisible(bool on);
  bool panelVisible() const { return panelVisible_; }
  void setPanelVisible(bool on);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyMargins();

  TLabelPanel* top_;
  TLabelPanel* bottom_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QList<TLabelPanel*> panels_;
  int stripTabIndex_ = 0;
  bool autoHideTabs_ = false;
  bool useRightMargin_ = true;
  int rightMargin_ = 2;
  TColor colorPanel_ = 0xFFFFFF;
  TColor colorMargin_ = 0xFFFFFF;
  int margin_ = 7;
  TOfficePager* pager_ = nullptr;
  bool tabVisible_ = false;
  bool panelVisible_ = true;
  bool folding_ = false;     // the strip's own resize while folding is not remembered
  int hiddenTabRow_ = 0;     // the pager's tab row while hidden
  int lastHeight_ = 0;       // the strip's height while shown
};
