// The help page is a word processor's export: it is shown with scripts off,
// and the viewer's own queries (removing the printed table of contents,
// search) run in the application's script world.
#include "shell/help/help_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <filesystem>

#include "foundation/tolva_exception.h"
#include "records/help_context_row.h"
#include "shell/help/help_files.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/table_catalogue.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/tolva_panel.h"
#include "ui/open_external.h"
#include "ui/theme/button_pictures.h"
#include "ui/theme/color_utils.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/text_units.h"
#include "ui/translation_rows.h"
#include "ui/measure_helpers.h"

namespace {

// Hands navigations of a help view to the window's check.
class THelpPage : public QWebEnginePage {
 public:
  THelpPage(std::function<bool(const QUrl&, bool)> check, QObject* parent)
      : QWebEnginePage(parent), check_(std::move(check)) {}

 protected:
  // For the main frame the check alone decides, and the navigation waits for its answer, so it
  // should leave loading to a queued call. Its flag is true only for a clicked link; pages set by
  // the form itself arrive with false. Frames inside a page load nothing.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) return false;
    return check_(url, type == NavigationTypeLinkClicked);
  }
  // There is no view for a new window, so a link that asks for one opens nothing.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  std::function<bool(const QUrl&, bool)> check_;
};

// The menu's behaviour: drop-down chapters, the active link, and the channel
// through which the window asks for a link and learns which one was clicked.
constexpr const char* kHelpMenuScript = R"JS(
(function () {
  function mark(a) {
    document.querySelectorAll('a.activelink').forEach(function (x) { x.classList.remove('activelink'); });
    a.classList.add('activelink');
    for (var p = a.parentElement; p; p = p.parentElement) {
      if (p.classList && p.classList.contains('dropdown-container')) {
        p.style.display = 'block';
        var b = p.previousElementSibling;
        if (b) b.classList.add('active');
      }
    }
  }
  function gotohref(id) {
    var e = document.getElementById(id);
    if (!e) return false;
    mark(e);
    e.scrollIntoView({behavior: 'smooth', block: 'nearest'});
    return true;
  }
  document.querySelectorAll('.dropdown-btn').forEach(function (b) {
    b.addEventListener('click', function () {
      b.classList.toggle('active');
      var c = b.nextElementSibling;
      if (c && c.classList.contains('dropdown-container'))
        c.style.display = c.style.display === 'block' ? 'none' : 'block';
    });
  });
  var bridge = null;
  document.querySelectorAll('a').forEach(function (a) {
    a.addEventListener('click', function () {
      mark(a);
      if (bridge) bridge.activated(a.id || a.getAttribute('href') || '');
    });
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.helpMenu;
    bridge.gotoTarget.connect(function (id) { if (gotohref(id)) bridge.activated(id); });
    bridge.ready();
  });
})();
)JS";

// Marks the first `upto` hits of a text (case ignored) and scrolls to the
// last of them; past the last hit it starts again at the first. Gives [hits, index].
constexpr const char* kHelpFindScript = R"JS(
(function (text, upto, colour) {
  document.querySelectorAll('span.tolva-hit').forEach(function (s) {
    var p = s.parentNode;
    p.replaceChild(document.createTextNode(s.textContent), s);
    p.normalize();
  });
  if (!text || !document.body) return [0, 0];
  var wanted = text.toLowerCase();
  var nodes = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  while (walker.nextNode()) {
    var tag = walker.currentNode.parentNode.nodeName;
    if (tag !== 'SCRIPT' && tag !== 'STYLE') nodes.push(walker.currentNode);
  }
  var total = 0;
  nodes.forEach(function (n) {
    var t = n.nodeValue.toLowerCase();
    for (var at = t.indexOf(wanted); at >= 0; at = t.indexOf(wanted, at + wanted.length)) total++;
  });
  if (total === 0) return [0, 0];
  if (upto > total) upto = 1;
  var marked = 0, current = null;
  for (var i = 0; i < nodes.length && marked < upto; i++) {
    var node = nodes[i];
    var at = node.nodeValue.toLowerCase().indexOf(wanted);
    while (at >= 0 && marked < upto) {
      var hit = node.splitText(at);
      node = hit.splitText(wanted.length);
      var span = document.createElement('span');
      span.className = 'tolva-hit';
      span.style.backgroundColor = colour;
      hit.parentNode.replaceChild(span, hit);
      span.appendChild(hit);
      current = span;
      marked++;
      at = node.nodeValue.toLowerCase().indexOf(wanted);
    }
  }
  if (current) current.scrollIntoView({block: 'center'});
  return [total, upto];
})
)JS";

// Removes the paragraphs whose class contains "MsoToc", such as "MsoToc1". The list is live and
// shrinks with each removal, so it is walked from the end; going forward, the paragraph after a
// removed one would be skipped.
constexpr const char* kHelpTocRemoval =
    "(function(){var ps=document.body?document.body.getElementsByTagName('P'):[];"
    "for(var i=ps.length-1;i>=0;i--){if((ps[i].className||'').indexOf('MsoToc')>=0)ps[i].remove();}"
    "return document.readyState;})()";

// Makes a script string literal of a text. Quotes and backslashes get a backslash in front, so a"b
// becomes "a\"b". Control characters and the two Unicode line separators, which can break a
// literal, are dropped.
QString HelpScriptString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    if (c.unicode() < 0x20) continue;
    if (c == QChar(0x2028) || c == QChar(0x2029)) continue;
    out += c;
  }
  return out + QLatin1Char('"');
}

// The channel library comes first because the menu script calls new QWebChannel. If the library
// cannot be read the script is empty: the menu then shows without its drop-downs, and menuReady_
// is not set.
QString HelpChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()) + QString::fromUtf8(kHelpMenuScript);
}

// The search box's width in font units.
constexpr int kSearchWidthUnits = 14;

}  // namespace

// Builds the window from top to bottom, then loads. A null client is allowed: the pages already in
// the folder are shown, and the PDF export reports that there is no connection. LoadPages comes
// last because it fills both views and needs their pages to be set.
THelpForm::THelpForm(QWidget* owner, TServiceClient* client, TAllData& registry, std::string helpFolder,
                     std::string language)
    : TAdvToolBarFormPatched(owner),
      client_(client),
      registry_(registry),
      helpFolder_(std::move(helpFolder)),
      language_(std::move(language)) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowFlag(Qt::Window, true);
  // Later code joins names to the folder directly: "data/help" has to be "data/help/" for the page
  // to be "data/help/a.htm" and for the hash file to lie in the folder.
  if (!helpFolder_.empty() && helpFolder_.back() != '/') helpFolder_ += '/';
  OpenOutside = [this](const std::string& target, bool link) {
    OpenExternal(target, link ? TOpenKind::Link : TOpenKind::Document, this);
  };
  resize(SizeInFontUnits(*this, 54, 41));
  BuildTop();
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("PanelSpliter"));
  menuBrowser_ = new QWebEngineView(splitter);
  menuBrowser_->setObjectName(QStringLiteral("PanelMenu"));
  contentBrowser_ = new QWebEngineView(splitter);
  contentBrowser_->setObjectName(QStringLiteral("PanelContent"));
  splitter->addWidget(menuBrowser_);
  splitter->addWidget(contentBrowser_);
  splitter->setStretchFactor(1, 1);
  // The menu takes a quarter of the width.
  splitter->setSizes({width() / 4, width() - width() / 4});
  FormLayout()->addWidget(splitter, 1);
  SetUpMenuPage();
  SetUpContentPage();
  BuildBottom();
  // The filter sees a key before the widget does, so F3, Enter and Escape work while the focus is
  // in the search box too.
  search_->installEventFilter(this);
  menuBrowser_->installEventFilter(this);
  contentBrowser_->installEventFilter(this);
  LoadPages();
}

// The title with the search box at its right.
void THelpForm::BuildTop() {
  auto* top = new TLabelPanel(this);
  top->setObjectName(QStringLiteral("PanelTop"));
  const std::string title = TranslatedText(&registry_, "mtr_help");
  top->setText(title.empty() ? QStringLiteral("Nápověda") : QString::fromStdString(title));
  top->setIndent(16);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 4, 16, 4);
  topLayout->addStretch(1);
  search_ = new QLineEdit(top);
  search_->setObjectName(QStringLiteral("edt_search"));
  search_->setPlaceholderText(QStringLiteral("Search ..."));
  search_->setClearButtonEnabled(true);
  search_->setMinimumWidth(FontUnits(*search_, kSearchWidthUnits));
  topLayout->addWidget(search_);
  top->setFixedHeight(BandHeight(*top));
  FormLayout()->addWidget(top);
  setWindowTitle(top->text());
  // Each change of the text starts a search, also the clearing in ShowContext, which takes the old
  // marks away.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { FindAndHighlight(text); });
}

// The chapters' menu: its links go through the web channel's bridge.
void THelpForm::SetUpMenuPage() {
  auto* menuPage = new THelpPage([this](const QUrl& url, bool link) { return MenuNavigation(url, link); }, menuBrowser_);
  menuPage->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  menuPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  channel_ = new QWebChannel(menuPage);
  bridge_ = new THelpMenuBridge(channel_);
  channel_->registerObject(QStringLiteral("helpMenu"), bridge_);
  // Channel and script have to share one world: the script finds qt.webChannelTransport only in
  // the world the channel was set for.
  menuPage->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  QWebEngineScript script;
  script.setName(QStringLiteral("helpMenu"));
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  // Runs once the elements exist, since the script attaches its handlers to the links and chapter
  // buttons it finds at that moment.
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  script.setSourceCode(HelpChannelScript());
  menuPage->scripts().insert(script);
  menuBrowser_->setPage(menuPage);
  connect(bridge_, &THelpMenuBridge::linkActivated, this, [this](const QString& id) { activeLink_ = id; });
  // GoToTarget does not send a target to the menu before the script is connected; it is sent now,
  // so that menu and text agree.
  connect(bridge_, &THelpMenuBridge::channelReady, this, [this] {
    menuReady_ = true;
    if (!contentTarget_.isEmpty()) emit bridge_->gotoTarget(contentTarget_);
  });
}

// The chapter's text, without scripts.
void THelpForm::SetUpContentPage() {
  auto* contentPage =
      new THelpPage([this](const QUrl& url, bool link) { return ContentNavigation(url, link); }, contentBrowser_);
  // Turns off the scripts of the page itself. runJavaScript in the application world still works,
  // and ContentLoaded and FindAndHighlight rely on that.
  contentPage->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  contentPage->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  contentPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  contentPage->settings()->setDefaultTextEncoding(QStringLiteral("utf-8"));
  contentBrowser_->setPage(contentPage);
  connect(contentBrowser_, &QWebEngineView::loadFinished, this, [this](bool) { ContentLoaded(); });
  // Keys typed in a page reach the window through the view's focus proxy.
  for (QWebEngineView* view : {menuBrowser_, contentBrowser_})
    connect(view, &QWebEngineView::loadFinished, this, [this, view] {
      // The proxy is looked up after each load, as it need not exist before the first. Installing
      // the same filter again does not make it run twice.
      if (QWidget* proxy = view->focusProxy()) proxy->installEventFilter(this);
    });
}

// Export at the left, Zavřít at the right, the status bar below.
void THelpForm::BuildBottom() {
  auto* bottom = new TTolvaPanel(this);
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  TLabelPanel* left = bottom->GetPanel(bottom->AddPanel());
  left->setObjectName(QStringLiteral("LabelPanel1"));
  auto* leftLayout = new QHBoxLayout(left);
  leftLayout->setContentsMargins(16, 0, 0, 0);
  export_ = new TTolvaGlowButton(QStringLiteral("Export"), left);
  export_->setObjectName(QStringLiteral("btn_export"));
  leftLayout->addWidget(export_);
  TLabelPanel* middle = bottom->GetPanel(bottom->AddPanel());
  middle->setObjectName(QStringLiteral("LabelPanel2"));
  bottom->SetClientAligned(middle);
  TLabelPanel* right = bottom->GetPanel(bottom->AddPanel());
  right->setObjectName(QStringLiteral("LabelPanel3"));
  auto* rightLayout = new QHBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 16, 0);
  auto* close = new TTolvaGlowButton(QStringLiteral("Zavřít"), right);
  close->setObjectName(QStringLiteral("btn_close"));
  rightLayout->addWidget(close);
  bottom->setFixedHeight(BandHeight(*bottom));
  FormLayout()->addWidget(bottom);
  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {0, 150, 0}) status->AddPanel(width);
  FormLayout()->addWidget(status);
  AssignPicturesByClass({"TTolvaGlowButton"}, this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(export_, &QPushButton::clicked, this, [this] { ExportPdf(); });
}

// The page's answers come later and may arrive when the form is gone. Their callbacks hold a copy
// of alive_, which outlives the form, and leave on false before they touch a member.
THelpForm::~THelpForm() { *alive_ = false; }

// Brings the folder up to date, builds the menu from the main page's headings and loads that page.
// After an ETolvaException it shows the error and goes on with what the folder holds; without a
// page both views stay empty.
void THelpForm::LoadPages() {
  std::string menuTemplate;
  if (client_) {
    try {
      DownloadHelp(*client_, helpFolder_, language_);
      menuTemplate = ReadHelpMenuTemplate(*client_, language_);
    } catch (ETolvaException& e) {
      // The help already in the folder is shown as it is.
      e.ShowError();
    }
  }
  QDir folder(QString::fromStdString(helpFolder_));
  // The main page is the first by name: of "a.htm" and "b.htm" it is "a.htm". The pattern does not
  // match "a.html".
  const QStringList pages = folder.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
  mainFile_ = pages.isEmpty() ? std::string() : pages.front().toStdString();
  if (mainFile_.empty()) return;
  const std::string text = HelpFileText(helpFolder_ + mainFile_);
  records_ = ReadHelpPageRecords(text);
  // Used without a client, after an error, or when the store has no template.
  if (menuTemplate.empty()) menuTemplate = "<html><head></head><body><div class=\"sidenav\"><#content></div></body></html>";
  const TTolvaColors& theme = CurrentTheme();
  const THelpMenuColours colours{ColorToHtml(theme.FontHeader).toStdString(), ColorToHtml(theme.ButtonHot).toStdString()};
  const QUrl base = QUrl::fromLocalFile(QString::fromStdString(helpFolder_));
  const std::string page =
      BuildHelpMenuPage(menuTemplate, base.toString().toStdString(), colours, BuildHelpMenuItems(records_.tocHeaders));
  // Set as text, the page arrives in MenuNavigation as a "data" address. The base lets relative
  // names in it point into the help folder.
  menuBrowser_->setHtml(QString::fromStdString(page), base);
  contentBrowser_->load(MainFileUrl({}));
}

// Takes a fragment with or without its sign: "#_Toc5" and "_Toc5" both give the page's address
// ending in "#_Toc5".
QUrl THelpForm::MainFileUrl(const QString& fragment) const {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(helpFolder_ + mainFile_));
  if (!fragment.isEmpty()) url.setFragment(fragment.startsWith(QLatin1Char('#')) ? fragment.mid(1) : fragment);
  return url;
}

// Runs after each load of the text: takes out the printed contents, marks the form ready and emits
// helpLoaded. A target that waited is reached only now, because removing paragraphs moves the text
// below them.
void THelpForm::ContentLoaded() {
  contentBrowser_->page()->runJavaScript(QString::fromLatin1(kHelpTocRemoval), QWebEngineScript::ApplicationWorld,
                                         [this, alive = alive_](const QVariant&) {
                                           if (!*alive) return;
                                           // Only the first load may jump: GoToTarget loads the
                                           // page itself, and a jump after each load could start
                                           // the next one without end.
                                           const bool first = !helpReady_;
                                           helpReady_ = true;
                                           if (first && !contentTarget_.isEmpty()) GoToTarget(contentTarget_.toStdString());
                                           emit helpLoaded();
                                         });
}

// Links that begin with kHelpMenuBase are not pages: the load is refused and the fragment decides
// what the text view shows. "top" goes to the start of the main page; another fragment becomes a
// target, so "_Toc5" goes on as "#_Toc5".
bool THelpForm::MenuNavigation(const QUrl& url, bool linkClicked) {
  const QString address = url.toString();
  if (address.startsWith(QString::fromLatin1(kHelpMenuBase.data(), static_cast<int>(kHelpMenuBase.size())))) {
    const QString fragment = url.fragment();
    // Queued, so the load in the other view starts after this request has been answered. Bound to
    // the form, the call is dropped if the form goes first.
    QMetaObject::invokeMethod(this, [this, fragment] {
      if (fragment == QLatin1String("top")) {
        contentTarget_.clear();
        contentBrowser_->load(MainFileUrl({}));
      } else {
        GoToTarget("#" + fragment.toStdString());
      }
    }, Qt::QueuedConnection);
    return false;
  }
  // The menu page itself is set as a document; nothing else loads in it.
  return !linkClicked && (url.scheme() == QLatin1String("data") || address == QLatin1String("about:blank"));
}

// Web addresses do not load here: a clicked one is opened outside, one the page asks for by itself
// is dropped. Of the rest, files under the help folder and the blank page pass.
bool THelpForm::ContentNavigation(const QUrl& url, bool linkClicked) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (linkClicked && OpenOutside) {
      const std::string address = url.toString().toStdString();
      QMetaObject::invokeMethod(this, [this, address] { OpenOutside(address, true); }, Qt::QueuedConnection);
    }
    return false;
  }
  if (url.isLocalFile()) {
    // Only the help's own pages show here.
    const QString folder = QDir::cleanPath(QString::fromStdString(helpFolder_));
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The added slash keeps a neighbour out: for the folder "/data/help" the path
    // "/data/help2/a.htm" does not match. cleanPath has already resolved ".." steps and dropped
    // the folder's closing slash.
    return path.startsWith(folder + QLatin1Char('/'));
  }
  return url.toString() == QLatin1String("about:blank");
}

// The menu gets the target unchanged and looks for an element with exactly that id, while
// MainFileUrl drops the leading sign for the text. An empty target only clears the remembered one.
void THelpForm::GoToTarget(const std::string& target) {
  contentTarget_ = QString::fromStdString(target);
  if (contentTarget_.isEmpty()) return;
  contentBrowser_->load(MainFileUrl(contentTarget_));
  if (menuReady_) emit bridge_->gotoTarget(contentTarget_);
}

// Brings the window up for a help context and may be called again while it is open. Context 0, an
// unknown context or one without a matching anchor starts no jump.
void THelpForm::ShowContext(int context) {
  export_->setVisible(true);
  // The window is the help: no help button of its own; its export gives the PDF.
  if (HelpButton()) HelpButton()->hide();
  // Without the test each further call would add another " PDF".
  if (!export_->text().endsWith(QLatin1String(" PDF"))) export_->setText(export_->text() + QStringLiteral(" PDF"));
  search_->clear();
  if (context != 0 && !mainFile_.empty()) {
    const THelpContextRow row = ReadHelpContextRow(registry_, context, language_);
    const std::string target = row.found ? FindHelpTarget(records_.anchors, row.ref, row.title) : std::string();
    if (!target.empty()) {
      // Before the page is ready the jump waits for it.
      if (helpReady_) GoToTarget(target);
      else contentTarget_ = QString::fromStdString(target);
    }
  }
  // Over a running dialog a plain window gets no input: the help then runs modal over it.
  QWidget* dialog = QApplication::activeModalWidget();
  const Qt::WindowModality modality = dialog && dialog != this ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != modality) {
    // Qt takes over a new modality only when the window is shown again, so it is hidden first;
    // show below brings it back.
    hide();
    setWindowModality(modality);
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// The script clears the old marks and marks the hits from the first up to matchIndex_. New text
// starts at 1, the same text moves one further, and empty text sends 0 and only clears. With 3
// hits the repeats send 2, 3 and 4; the script turns 4 into 1 and answers [3, 1], and matchIndex_
// follows.
void THelpForm::FindAndHighlight(const QString& text) {
  if (text.isEmpty()) {
    lastSearch_.clear();
    matchIndex_ = 0;
  } else if (text != lastSearch_) {
    matchIndex_ = 1;
    lastSearch_ = text;
  } else {
    ++matchIndex_;
  }
  const QString colour = ColorToHtml(CurrentTheme().vtSearch);
  const QString call = QString::fromUtf8(kHelpFindScript) + QStringLiteral("(%1,%2,%3)")
                                                               .arg(HelpScriptString(lastSearch_))
                                                               .arg(std::max(matchIndex_, 0))
                                                               .arg(HelpScriptString(colour));
  // -1 stands until the answer comes; 0 is the answer for no hit.
  matchCount_ = -1;
  // Typing searches at every key: only the answer to the newest search counts.
  const int serial = ++searchSerial_;
  auto answered = [this, serial, alive = alive_](const QVariant& v) {
    // The alive flag is tested first: searchSerial_ is a member and may be read only while the
    // form exists.
    if (!*alive || serial != searchSerial_) return;
    const QVariantList answer = v.toList();
    matchCount_ = answer.size() == 2 ? answer[0].toInt() : 0;
    // Past the last hit the walk started again at the first.
    if (answer.size() == 2 && matchCount_ > 0) matchIndex_ = answer[1].toInt();
    emit searched();
  };
  contentBrowser_->page()->runJavaScript(call, QWebEngineScript::ApplicationWorld, answered);
}

void THelpForm::RunSearch() { FindAndHighlight(search_->text()); }

// Fetches the PDF for the data language and opens it outside. A store that has none is reported
// with the file's name, such as "help_en.pdf".
void THelpForm::ExportPdf() {
  if (!client_) {
    ETolvaException(TError::Err_no_connection).ShowError();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string path;
  try {
    path = GetTemplateFile(*client_, this, HelpPdfName(language_), language_, TWait::Wait, {}, std::string(kMainSchema));
  } catch (...) {
    // Whatever is thrown goes on to the caller, but without leaving the wait cursor behind.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  if (path.empty()) {
    ETolvaException(TError::Err_Template, {HelpPdfName(language_)}).ShowError();
    return;
  }
  if (OpenOutside) OpenOutside(path, false);
}

// Used by keyPressEvent and eventFilter; true means the key is used up. F3 and Enter search for
// the unchanged text again, which moves to the next hit. F4 is swallowed without an action.
bool THelpForm::SearchKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F4:
      return true;
    case Qt::Key_F3:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      RunSearch();
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    default:
      return false;
  }
}

// Serves keys that reach the window itself, with the focus outside the widgets that eventFilter
// watches.
void THelpForm::keyPressEvent(QKeyEvent* event) {
  if (SearchKey(event)) return;
  TAdvToolBarFormPatched::keyPressEvent(event);
}

bool THelpForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Consumed here: the box would pass Enter on to the window, searching twice.
    if (SearchKey(static_cast<QKeyEvent*>(event))) return true;
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}
