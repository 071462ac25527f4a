// TLegitWebbrowser: one page of the legislation register: a web view that
// shows one law text of the data service (rewritten before it is shown) or
// a page of the outside legislation site, follows links between laws in the
// same page, and keeps the page's history and content menu. Scripts of the
// documents stay off; the program's own queries run in a world of their own.
// Main thread.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "records/law_rows.h"
#include "screens/legislation/law_text.h"

class QKeyEvent;
class QUrl;
class QWebEngineView;
class TAllData;

class TLegitWebbrowser : public QWidget {
  Q_OBJECT
 public:
  // The text of a cached legislation file ("c2" or a row ID), downloaded when
  // missing or when force is set; empty when there is none.
  using TLawFileReader = std::function<std::string(const std::string& name, bool force)>;
  // A page of the outside site as it came; false with the reason when none came.
  using TWebPageFetcher = std::function<bool(const std::string& url, std::string& html, std::string& error)>;
  // Flag bits of the page's state.
  static constexpr std::uint8_t kWebNavigation = 2, kHistoryNavigation = 4, kLoadingHtml = 8;

  TLegitWebbrowser(QWidget* host, TAllData& registry, TLawFileReader reader, std::int64_t rowId,
                   TWebPageFetcher fetcher = {});
  ~TLegitWebbrowser() override;

  // Shows an address (a row ID or a web address); true when something was shown.
  bool LoadAddress(const std::string& address, bool web);
  // "top", "#anchor", "history-<entry>" or an address.
  void GoTo(const std::string& target);
  void RefreshPage();
  void GoBackForward(bool forward);
  void GoHistory(const std::string& entry);
  // 0 at the first entry, 1 between, 2 at the last, 3 fewer than two entries.
  int HistoryPosition() const { return history_.State(); }
  const TBrowseHistory& History() const { return history_; }
  const TMenuItems& Content() const { return content_; }
  const TLInfo& Record() const { return record_; }
  std::int64_t RowID() const { return rowId_; }
  // No load of the view is under way.
  bool DocumentShown() const { return !(flags_ & (kLoadingHtml | kWebNavigation)); }
  // Whether the first load showed something.
  bool Loaded() const { return loaded_; }
  QWebEngineView* View() const { return view_; }
  // The HTML of the shown document (waits for the engine).
  std::string GetDocumentHtml();
  // The document's web images as JPEG under their source addresses, for the
  // PDF: fetched as the outside pages are (the view itself loads none).
  std::vector<std::pair<std::string, std::string>> CollectImages(const std::string& documentHtml);
  // The designation and name, as the window's caption shows them.
  std::string Caption() const;

  // A link names a law: the window may switch to a page that shows it already.
  std::function<void(const std::string& idText, bool& handled)> OnOpenLaw;
  std::function<void(const std::string& address)> OnNavigated;
  // Keys pressed in the document; true when consumed.
  std::function<bool(QKeyEvent* event)> OnKey;

  // The page's navigation check; false cancels it.
  bool BeforeNavigate(const QUrl& url, bool mainFrame);

 signals:
  // state 0 start, 1 progress, 2 end; percent 0..100.
  void progress(int state, int percent);
  // A document finished loading into the view.
  void documentComplete();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A link of an outside page that the view took for a local file, on the page's site.
  QString OutsideLinkTarget(const QUrl& url) const;
  void LoadRecord(const std::string& idText);
  std::string ReadLawFile(const std::string& name, bool force);
  void ShowHtml(const std::string& html);
  void ShowNotFound();
  void DocumentComplete(bool ok);
  void StepPercent(int by);

  TAllData& registry_;
  TLawFileReader reader_;
  TWebPageFetcher fetcher_;
  std::string webTitle_;  // of the last outside page fetched
  QWebEngineView* view_;
  QTemporaryDir shown_;
  QString shownFile_;
  TMenuItems content_;
  TLInfo record_;
  std::int64_t rowId_;
  std::string stylesheet_;
  int percent_ = 1;
  bool loaded_ = false;
  TBrowseHistory history_;
  std::string missing_;
  std::uint8_t flags_ = 0;
};
