// News HTML of the home page (in the view's own font).
#include "shell/news_html.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include "foundation/dates_locale.h"

namespace {

constexpr const char* kStyleStandard =
    ".newstext {margin-top: -10px; margin-left: 10px;padding-bottom: 11px;color: <#fonttext> ;font-size:13; "
    "}.newsheader {margin-top: -10px; color: <#fontheader>;} a "
    "{font-size: 13;color: <#fontlink>;";
constexpr const char* kStyleScaled =
    ".newstext {margin-top: -10px; margin-left: 10px;padding-bottom: 11px; color: <#fonttext> ;font-size:12; "
    "}.newsheader {margin-top: -10px; color: <#fontheader>;font-size:13 "
    "} a {font-size: 12;color: <#fontlink>;}";

// In the program's language, never the session's locale (a C locale wrote "16 Dec 2026").
QString NewsDate(std::int64_t ms, const QString& language) {
  // The day is taken in the machine's local time zone, so 0 ms is 1 January 1970 in UTC but 31
  // December 1969 west of it.
  const QDate date = QDateTime::fromMSecsSinceEpoch(ms).date();
  if (language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0)
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QLocale::ShortFormat);
  return QString::fromStdString(FormatDateLang(language.toUpper().toStdString(), date));
}

}  // namespace

// Collects the distinct addresses first, then replaces each one throughout the text. The result
// keeps the blank added at either end.
QString LinkAddresses(const QString& text) {
  // One address per match: it ends at the first blank (a greedy run to the
  // last blank would swallow the text between two addresses).
  static const QRegularExpression address(QStringLiteral("[ ](https?|ftp|file)://[^ ]*(?=[ ])"));
  // The pattern needs a blank on both sides, so the padding lets an address at the very start or
  // end of the text match too.
  const QString padded = QLatin1Char(' ') + text + QLatin1Char(' ');
  QStringList found;
  // The closing blank is only looked at, not consumed, so it can also open the next match when two
  // addresses stand side by side.
  for (auto it = address.globalMatch(padded); it.hasNext();) {
    const QString match = it.next().captured(0).trimmed();
    // A repeated address is listed once, because the replacement below already reaches all its
    // occurrences; a second pass would put a link inside the link.
    if (!found.contains(match)) found << match;
  }
  QString result = padded;
  for (const QString& url : found)
    result.replace(url, QStringLiteral("<A href = \"%1\">%1</A>").arg(url));
  return result;
}

bool IsOpenableNewsLink(const QString& url) {
  // Blanks around the link are ignored. A web scheme alone is not enough: an address without a
  // host is refused, as is a mailto link.
  const QUrl parsed(url.trimmed());
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !parsed.host().isEmpty();
}

QString NewsDocument(const std::vector<TNewsRow>& rows, const QString& language, bool standardDpi,
                     const QString& headerColor, const QString& linkColor) {
  QString body;
  // The three texts are filled in by one arg call, so a %1 inside a headline stays as written.
  // Without rows the body is empty and the page still complete.
  for (const TNewsRow& row : rows)
    body += QStringLiteral("<p class =\"newsheader\"><b>%1</b> %2</p><p class = \"newstext\">%3</p>")
                .arg(NewsDate(row.modified, language), row.headline, LinkAddresses(row.text));
  static const QRegularExpression trailingBreaks(QStringLiteral("(<br>)+$"), QRegularExpression::CaseInsensitiveOption);
  body.remove(trailingBreaks);
  // The body is appended after arg has run, so percent marks in the news are not taken for the
  // style's place.
  QString html = QStringLiteral(
                     "<!DOCTYPE html><html><head> <meta charset=\"UTF-8\"><style>%1</style></head><body "
                     "style=\"font-family:calibri;\">")
                     .arg(QLatin1String(standardDpi ? kStyleStandard : kStyleScaled)) +
                 body + QStringLiteral("</body></html>");
  html.replace(QLatin1String("<#fonttext>"), QLatin1String("8C8C8D"));
  html.replace(QLatin1String("<#fontheader>"), headerColor);
  html.replace(QLatin1String("<#fontlink>"), linkColor);
  return html;
}
