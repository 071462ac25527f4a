// Law texts are written into a scratch file of the page and loaded from
// there: a view takes HTML text of at most 2 MB, and law texts are larger.
#include "screens/legislation/legit_webbrowser.h"

#include <QBuffer>
#include <QImage>
#include <QFile>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <charconv>

#include "screens/legislation/html_nodes.h"
#include "ui/dialogs/modal_run.h"

namespace {

// Hands every navigation to the browser's check.
class TLawPage : public QWebEnginePage {
 public:
  // Navigation goes through the browser given here, while the parent is the view that owns the
  // page.
  TLawPage(TLegitWebbrowser* browser, QObject* parent) : QWebEnginePage(parent), browser_(browser) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return browser_->BeforeNavigate(url, isMainFrame);
  }
  // New windows are not opened: a link opens in its page.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  TLegitWebbrowser* browser_;
};

// Reads a whole text as a decimal number and answers -1 for anything else: "123" gives 123, while
// "123a", an empty text and a number too large for 64 bits give -1. Callers rely on this to tell
// row IDs from other text, so a valid ID must be above 0.
std::int64_t LawRowNumber(const std::string& text) {
  std::int64_t n = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  return err == std::errc() && end == text.data() + text.size() ? n : -1;
}

// A text for a script: a JSON-style quoted string.
QString LawScriptString(const std::string& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : QString::fromStdString(text)) {
    // Quotes and backslashes get a backslash in front, so a"b becomes "a\"b" and the text can't
    // end the script's string early. Control characters, line breaks among them, are dropped
    // because a quoted string can't span lines.
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    if (c.unicode() < 0x20) continue;
    out += c;
  }
  return out + QLatin1Char('"');
}

}  // namespace

// The first document is loaded from here, so the page, the scratch file's path, the record and the
// stylesheet must be ready before the last line. Progress signals sent meanwhile reach nobody who
// connects after construction; loaded_ keeps the outcome.
TLegitWebbrowser::TLegitWebbrowser(QWidget* host, TAllData& registry, TLawFileReader reader, std::int64_t rowId,
                                   TWebPageFetcher fetcher)
    : QWidget(host),
      registry_(registry),
      reader_(std::move(reader)),
      fetcher_(std::move(fetcher)),
      view_(new QWebEngineView(this)),
      rowId_(rowId) {
  setObjectName(QStringLiteral("legitbrowser%1").arg(rowId));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 0, 0);
  layout->addWidget(view_);
  auto* page = new TLawPage(this, view_);
  // The documents' own scripts never run; ours use the application world.
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view_->setPage(page);
  // The view shows no menu of its own; it signals the request, so the owner can open one.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  shownFile_ = shown_.filePath(QStringLiteral("page.html"));
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) { DocumentComplete(ok); });
  connect(view_, &QWebEngineView::loadProgress, this, [this](int p) {
    // While a document of ours is loading, the engine's progress is ignored, since LoadAddress and
    // DocumentComplete report it themselves.
    if (!(flags_ & kLoadingHtml)) {
      percent_ = WebProgressPercent(p, 100, percent_);
      emit progress(p < 100 ? 1 : 2, p < 100 ? percent_ : 100);
    }
  });
  view_->installEventFilter(this);
  record_ = ReadLawRecord(registry_, rowId);
  stylesheet_ = ReadLawFile("c2", false);
  loaded_ = LoadAddress(record_.address, record_.web);
}

TLegitWebbrowser::~TLegitWebbrowser() = default;

std::string TLegitWebbrowser::ReadLawFile(const std::string& name, bool force) {
  // Cache names come from row IDs and the stylesheet's name only.
  if (name != "c2" && LawRowNumber(name) <= 0) return {};
  // Without a reader the text is empty, which LoadAddress shows as a page not found.
  return reader_ ? reader_(name, force) : std::string();
}

void TLegitWebbrowser::StepPercent(int by) {
  percent_ += by;
  // The bar starts over rather than stopping at the end, as the number of steps isn't known
  // beforehand: 95 plus 10 gives 105 and so becomes 1.
  if (percent_ > 100) percent_ = 1;
  emit progress(1, percent_);
}

// Fetches, rewrites and shows one document: an outside page when web is set, otherwise a law whose
// row ID is the address. Returns false when a load is still running, which changes nothing, or
// when the page not found was shown instead. The view itself finishes later, in DocumentComplete.
bool TLegitWebbrowser::LoadAddress(const std::string& address, bool web) {
  if (flags_ & kLoadingHtml) return false;
  emit progress(0, percent_);
  bool shown = true;
  if (web) {
    // Outside pages come through our own HTTP client (the settings' proxy) and
    // show as a document of ours, reduced to the law text, scripts off.
    std::string html, error;
    StepPercent(10);
    if (!fetcher_ || !fetcher_(address, html, error)) {
      qWarning("legislation page %s: %s", address.c_str(), error.c_str());
      missing_ = address;
      ShowNotFound();
      shown = false;
    } else {
      // An address asking for the original layout skips the rewriting. The empty result leaves the
      // content menu without lines, and the fetched HTML is shown as it came, as it is when the
      // rewriting yields nothing.
      const TLawRewrite rewritten = address.find("&layout=original") == std::string::npos
                                        ? RewriteWebPage(html, address)
                                        : TLawRewrite{};
      content_ = BuildMenuItems(rewritten.menuLines);
      webTitle_ = WebPageTitle(html);
      ShowHtml(rewritten.html.empty() ? html : rewritten.html);
    }
    emit progress(2, 100);
  } else {
    std::string text = ReadLawFile(address, false);
    const TLInfo target = ReadLawRecord(registry_, LawRowNumber(address));
    // A cached text of another version is fetched again.
    if (!text.empty() && target.found && !HasFileStamp(text, target.fileStamp)) text = ReadLawFile(address, true);
    StepPercent(10);
    if (text.empty()) {
      // A designation already set by a followed link is kept; otherwise the law's own is named.
      if (missing_.empty() && target.found) missing_ = target.designation;
      ShowNotFound();
      shown = false;
    } else {
      const TLawRewrite rewritten = RewriteLawText(
          text, stylesheet_, [this](const std::string& lid) { return FindLawIDByLid(registry_, lid); },
          [this] { StepPercent(2); });
      content_ = BuildMenuItems(rewritten.menuLines);
      ShowHtml(rewritten.html);
    }
    emit progress(2, 100);
  }
  // Only a shown address is added here, because ShowNotFound adds its own marker. Moves through
  // the history add nothing, or going back would grow the list.
  if (shown && !(flags_ & kHistoryNavigation)) history_.Add(address);
  return shown;
}

void TLegitWebbrowser::ShowHtml(const std::string& html) {
  QFile file(shownFile_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size())) {
    ShowNotFound();
    return;
  }
  file.close();
  // Set before the load starts: until DocumentComplete clears it, LoadAddress refuses further
  // loads and BeforeNavigate refuses links, so the scratch file isn't rewritten under a running
  // load.
  flags_ |= kLoadingHtml;
  view_->load(QUrl::fromLocalFile(shownFile_));
}

void TLegitWebbrowser::ShowNotFound() {
  // The missing designation serves one page only and is cleared at once, so a later failure can't
  // name the wrong law. Without it the current record is named.
  const std::string designation = missing_.empty() ? record_.designation : missing_;
  missing_.clear();
  content_.clear();
  ShowHtml(NotFoundPage(designation));
  if (!(flags_ & kHistoryNavigation)) history_.Add(std::string(kNotFoundMarker));
}

void TLegitWebbrowser::DocumentComplete(bool ok) {
  Q_UNUSED(ok);
  // Cleared whether or not the load succeeded; otherwise one failed load would block all later
  // ones.
  flags_ &= static_cast<std::uint8_t>(~(kLoadingHtml | kWebNavigation));
  // Keys typed in the document reach the window through its focus proxy.
  if (QWidget* proxy = view_->focusProxy()) proxy->installEventFilter(this);
  emit progress(2, 100);
  emit documentComplete();
}

// Decides on each navigation the engine asks for. Only our own document and blank pages load
// directly; any other main frame link is refused here and followed by a queued call through
// LoadAddress. Frames inside a document never load.
bool TLegitWebbrowser::BeforeNavigate(const QUrl& url, bool mainFrame) {
  if (!mainFrame) return false;
  const QString text = url.toString();
  // Our own document (and its anchors) loads as asked.
  if (url.isLocalFile() && url.toLocalFile() == shownFile_ && !url.hasQuery()) return true;
  if (text.contains(QLatin1String("about:blank"))) return true;
  if (flags_ & kLoadingHtml) return false;
  std::string requested = text.toStdString();
  // A relative link of an outside page points into our scratch folder: it belongs to the page's site.
  if (record_.web && url.isLocalFile()) requested = OutsideLinkTarget(url).toStdString();
  if (IsWebAddress(requested)) {
    QMetaObject::invokeMethod(this, [this, requested] {
      if (LoadAddress(requested, true)) {
        // The record changes only after a successful load, so a failed one leaves the last good
        // address as the base for relative links and for RefreshPage.
        record_ = {};
        record_.designation = webTitle_.empty() ? requested : webTitle_;
        record_.address = requested;
        record_.web = record_.valid = true;
        if (OnNavigated) OnNavigated(requested);
      }
    }, Qt::QueuedConnection);
    return false;
  }
  const TLinkTarget target = LinkTarget(requested, [this](const std::string& lid) { return FindLawIDByLid(registry_, lid); });
  missing_ = target.missing;
  percent_ = 1;
  // Loading waits for this check to return.
  QMetaObject::invokeMethod(this, [this, target] {
    bool handled = false;
    // The owner may take the link, for example to open the law in a page of its own; this browser
    // then keeps its document.
    if (!target.id.empty() && OnOpenLaw) OnOpenLaw(target.id, handled);
    if (handled) return;
    // An unknown law arrives with an empty ID, for which ReadLawFile returns nothing, so the page
    // not found appears with the designation kept in missing_.
    if (LoadAddress(target.id, false)) record_ = ReadLawRecord(registry_, LawRowNumber(target.id));
    if (OnNavigated) OnNavigated(target.id);
  }, Qt::QueuedConnection);
  return false;
}

QString TLegitWebbrowser::OutsideLinkTarget(const QUrl& url) const {
  const QString folder = shown_.path() + QLatin1Char('/');
  const QString path = url.path();
  // A link to next.html arrives as a path in the scratch folder; cutting the folder off leaves
  // next.html, which resolves beside the page's address. A path outside the folder, such as
  // /docs/a.html, stays whole and resolves from the site's root.
  QUrl relative(path.startsWith(folder) ? path.mid(folder.size()) : path);
  relative.setQuery(url.query());
  relative.setFragment(url.fragment());
  return QUrl(QString::fromStdString(record_.address)).resolved(relative).toString();
}

// Accepts "top", an anchor starting with #, a "history-" entry, or an address or row ID to load;
// an empty target does nothing.
void TLegitWebbrowser::GoTo(const std::string& target) {
  if (target == "top") {
    view_->page()->runJavaScript(QStringLiteral("window.scrollTo(0,0);"), QWebEngineScript::ApplicationWorld);
  } else if (!target.empty() && target.front() == '#') {
    // All leading # signs are removed, so "##p5" looks for p5. A target of # signs alone gives an
    // empty ID, which matches no element.
    const std::string id = target.substr(target.find_first_not_of('#') == std::string::npos ? target.size()
                                                                                           : target.find_first_not_of('#'));
    view_->page()->runJavaScript(
        QStringLiteral("(function(){var e=document.getElementById(%1);if(e)e.scrollIntoView();})();")
            .arg(LawScriptString(id)),
        QWebEngineScript::ApplicationWorld);
  } else if (target.find("history-") != std::string::npos) {
    GoHistory(target);
  } else if (!target.empty()) {
    LoadAddress(target, IsWebAddress(target));
  }
}

void TLegitWebbrowser::RefreshPage() {
  // The flag is needed only during the call, because LoadAddress writes the history before it
  // returns.
  flags_ |= kHistoryNavigation;
  LoadAddress(record_.address, record_.web);
  flags_ &= static_cast<std::uint8_t>(~kHistoryNavigation);
}

void TLegitWebbrowser::GoBackForward(bool forward) {
  const std::string entry = history_.Step(forward ? 1 : -1);
  if (entry.empty()) return;
  flags_ |= kHistoryNavigation;
  const bool web = IsWebAddress(entry);
  // The marker stands for a page not found and is no address, so that page is built again instead
  // of loaded.
  if (entry == kNotFoundMarker) ShowNotFound();
  else if (LoadAddress(entry, web) && !web) record_ = ReadLawRecord(registry_, LawRowNumber(entry));
  flags_ &= static_cast<std::uint8_t>(~kHistoryNavigation);
  if (OnNavigated) OnNavigated(entry);
}

void TLegitWebbrowser::GoHistory(const std::string& entry) {
  const std::size_t at = entry.find("history-");
  // The prefix has 8 characters, so "history-123" gives "123"; an entry without it is used whole.
  const std::string address = at == std::string::npos ? entry : entry.substr(at + 8);
  if (!history_.Jump(address)) return;
  flags_ |= kHistoryNavigation;
  const bool web = IsWebAddress(address);
  if (LoadAddress(address, web) && !web) record_ = ReadLawRecord(registry_, LawRowNumber(address));
  flags_ &= static_cast<std::uint8_t>(~kHistoryNavigation);
  if (OnNavigated) OnNavigated(address);
}

std::string TLegitWebbrowser::GetDocumentHtml() {
  // The page answers later; should the browser go first, the answer lands in the shared text, not on the stack.
  struct TAnswer {
    std::string html;
    TModalWait wait;
  };
  auto answer = std::make_shared<TAnswer>();
  view_->page()->toHtml([answer](const QString& text) {
    answer->html = text.toStdString();
    answer->wait.Quit();
  });
  // The wait ends early when this browser is destroyed, so no member may be touched after that
  // result.
  if (answer->wait.Run(this) == TWaitEnd::CallerGone) return {};
  return answer->html;
}

// Returns pairs of the source as written in the document and the image as JPEG bytes, so a caller
// can match them to the elements. Repeated sources, those that aren't web addresses, and images
// that fail to load or convert are left out.
std::vector<std::pair<std::string, std::string>> TLegitWebbrowser::CollectImages(const std::string& documentHtml) {
  std::vector<std::pair<std::string, std::string>> images;
  if (!fetcher_) return images;
  const THtmlNodes nodes(documentHtml);
  for (int img : nodes.Select("img")) {
    const std::string src = nodes.Attribute(img, "src");
    if (!IsWebAddress(src) ||
        std::any_of(images.begin(), images.end(), [&](const auto& known) { return known.first == src; }))
      continue;
    std::string bytes, error;
    QImage image;
    if (!fetcher_(src, bytes, error) ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
      continue;
    // Drawn at the element's size when it gives one.
    const int width = LawRowNumber(nodes.Attribute(img, "width")), height = LawRowNumber(nodes.Attribute(img, "height"));
    // Both sizes must be plain positive numbers: 120 and 80 scale to exactly that, even if
    // distorted, while "50%" reads as -1 and keeps the image's own size.
    if (width > 0 && height > 0) image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the image is first brought to a format without it.
    if (image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG"))
      images.emplace_back(src, std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
  }
  return images;
}

std::string TLegitWebbrowser::Caption() const {
  return record_.name.empty() ? record_.designation : record_.designation + " " + record_.name;
}

bool TLegitWebbrowser::eventFilter(QObject* watched, QEvent* event) {
  // A key the owner's handler consumes goes no further; without a handler, or when it declines,
  // the document gets the key as usual.
  if (event->type() == QEvent::KeyPress && OnKey && OnKey(static_cast<QKeyEvent*>(event))) return true;
  return QWidget::eventFilter(watched, event);
}
