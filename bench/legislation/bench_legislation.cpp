// Opening a 2 MB law text from the cache as the legislation browser does —
// rewritten (stylesheet in, logo and left menu out, links to laws not held
// made plain, the content menu built), written to the page's file and loaded
// until the view reports the load finished — against loading the unrewritten
// file into the same view. Alternating pairs, the median ratio. Prints
// law_page_open_ratio (target at most 1.5).
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "screens/legislation/law_text.h"

namespace {

void PrintLawFigure(const char* name, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 4).ptr;
  *end = '\0';
  std::printf("%s: %s\n", name, text);
}

// A law of about 2 MB: a left menu of parts and sections, and sections with
// links to held and to missing laws.
std::string LawOfTwoMegabytes() {
  std::string menu = "<div class=\"menuleftcontent\">", body;
  int part = 0;
  while (body.size() < 2'000'000) {
    ++part;
    menu += "<li class=\"CASTM\"><a href=\"#c" + std::to_string(part) + "\" onclick=\"showPart(" +
            std::to_string(part) + ")\">Část " + std::to_string(part) + "</a></li><div class=\"submenu\" id=\"" +
            std::to_string(part) + "\"><ul>";
    body += "<h2 id=\"c" + std::to_string(part) + "\">Část " + std::to_string(part) + "</h2>";
    for (int s = 1; s <= 20; ++s) {
      const std::string id = std::to_string(part) + "_" + std::to_string(s);
      menu += "<li><a href=\"#p" + id + "\">§ " + id + "</a></li>";
      body += "<h3 id=\"p" + id + "\">§ " + id + "</h3><p>Dodavatel klasifikuje, označuje a balí nebezpečné látky "
              "a směsi podle <a class=\"tolvalink\" href=\"?id=3\">nařízení 1272/2008</a>; ochranu zdraví upravuje "
              "<a class=\"tolvalink\" href=\"about:/cs/2000-258#p5\">zákon 258/2000</a> a odpady "
              "<a class=\"REF_DEL\" href=\"about:/cs/2001-185\">zákon 185/2001</a>. Bezpečnostní list se poskytuje "
              "v českém jazyce a obsahuje údaje o složení, nebezpečnosti a bezpečném zacházení s látkou.</p>\n";
    }
    menu += "</ul></div>";
  }
  menu += "</div>";
  return "<html><head><meta content=\"2026-03-01\"><title>350/2011</title></head><body>"
         "<a class=\"logo\" href=\"#top\">logo</a>" + menu + body + "</body></html>";
}

std::string FindLawForBench(const std::string& lid) {
  return lid == "258/2000" ? "2" : lid == "1272/2008" ? "3" : std::string();
}

bool WriteLawFile(const QString& path, const std::string& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// Milliseconds until the view reports the load of the file finished; a
// negative value when it failed or never finished.
double LoadInto(QWebEngineView& view, const QString& path) {
  QEventLoop loop;
  bool loaded = false;
  const auto done = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  const auto start = std::chrono::steady_clock::now();
  view.load(QUrl::fromLocalFile(path));
  loop.exec();
  QObject::disconnect(done);
  if (!loaded) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void SetBenchEnvironment(const char* name, const char* value) {
  if (qgetenv(name).isEmpty()) qputenv(name, value);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs without a display, and as root in containers (the engine's sandbox refuses root).
  SetBenchEnvironment("QT_QPA_PLATFORM", "offscreen");
  SetBenchEnvironment("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  SetBenchEnvironment("QT_QUICK_BACKEND", "software");
  if (geteuid() == 0) SetBenchEnvironment("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // The cache names a law by its row ID alone; the plain load gets the same
  // bytes under an .html name, or the engine would show them as plain text.
  const QString cached = dir.filePath(QStringLiteral("4")), plainPage = dir.filePath(QStringLiteral("law.html")),
                shown = dir.filePath(QStringLiteral("page.html"));
  const std::string law = LawOfTwoMegabytes();
  const std::string stylesheet = "body{font-family:sans-serif}h2{color:#00457c}";
  if (!WriteLawFile(cached, law) || !WriteLawFile(plainPage, law)) return 1;
  QWebEngineView view;
  view.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  view.resize(1000, 700);
  view.show();
  // The engine started, caches warm.
  if (LoadInto(view, plainPage) < 0) {
    std::printf("law_page_open_ratio: not available (the web view loads nothing)\n");
    return 1;
  }
  std::vector<double> ratios;
  for (int round = 0; round < 7; ++round) {
    const double plain = LoadInto(view, plainPage);
    if (plain <= 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    QFile file(cached);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!HasFileStamp(text, "2026-03-01")) return 1;
    const TLawRewrite rewritten = RewriteLawText(text, stylesheet, FindLawForBench);
    const TMenuItems menu = BuildMenuItems(rewritten.menuLines);
    if (menu.empty() || !WriteLawFile(shown, rewritten.html)) return 1;
    const double prepared = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double load = LoadInto(view, shown);
    if (load < 0) return 1;
    ratios.push_back((prepared + load) / plain);
  }
  std::sort(ratios.begin(), ratios.end());
  PrintLawFigure("law_page_open_ratio", ratios[ratios.size() / 2]);
  return 0;
}
