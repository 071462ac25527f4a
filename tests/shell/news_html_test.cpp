// The home page's news: links, their safety and the document.
#include "shell/news_html.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

TEST(News, EachAddressBecomesItsOwnLink) {
  // Text without an address comes back unchanged but for one space added at each end.
  EXPECT_EQ(LinkAddresses(QStringLiteral("bez adresy")), QStringLiteral(" bez adresy "));
  const QString two = LinkAddresses(QStringLiteral("viz https://a.example/x a http://b.example konec"));
  // The link ends at the space after the address, so the word that follows stays outside it. The
  // second address gets a link of its own.
  EXPECT_TRUE(two.contains(QStringLiteral("<A href = \"https://a.example/x\">https://a.example/x</A> a ")));
  EXPECT_TRUE(two.contains(QStringLiteral("<A href = \"http://b.example\">http://b.example</A> konec")));
  // An address that ends the text has no space of its own after it and must still become a link.
  EXPECT_TRUE(LinkAddresses(QStringLiteral("https://end.example")).contains(QStringLiteral("href = \"https://end.example\"")));
}

TEST(News, OnlyWebLinksOpen) {
  EXPECT_TRUE(IsOpenableNewsLink(QStringLiteral("https://tolva.example/news")));
  EXPECT_TRUE(IsOpenableNewsLink(QStringLiteral("http://tolva.example")));
  // A web scheme alone is not enough: the last entry has https but no host. The path before it has
  // no scheme at all.
  for (const char* url : {"file:///etc/passwd", "ftp://x.example/a", "javascript:alert(1)", "/usr/bin/xterm", "https://"})
    EXPECT_FALSE(IsOpenableNewsLink(QString::fromLatin1(url))) << url;
}

TEST(News, DocumentHoldsRowsAndThemeColours) {
  // The message text carries its own br tags, and the two colours are passed in by the caller.
  const QString html = NewsDocument({{QStringLiteral("Nová verze"), QStringLiteral("text<br><br>"), 0}},
                                    QStringLiteral("EN"), true, QStringLiteral("#112233"), QStringLiteral("#445566"));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html><html><head> <meta charset=\"UTF-8\"><style>")));
  EXPECT_TRUE(html.contains(QStringLiteral("color: #112233")));
  EXPECT_TRUE(html.contains(QStringLiteral("color: #445566")));
  EXPECT_TRUE(html.contains(QStringLiteral("8C8C8D")));
  EXPECT_TRUE(html.contains(QStringLiteral("Nová verze")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>")));
}

// The date of a row in the program's language, whatever the session's locale.
TEST(News, DatesFollowTheProgramsLanguage) {
  // Noon local time keeps the day well away from midnight. Day 16 cannot be read as a month, so a
  // swapped order would show.
  const std::int64_t ms = QDateTime(QDate(2026, 12, 16), QTime(12, 0)).toMSecsSinceEpoch();
  const struct {
    const char* language;
    // One moment is written three times and only the language changes: day first with a full year
    // for CZ and SK, month first with a two-digit year for EN.
    const char* date;
  } cases[] = {{"CZ", "16.12.2026"}, {"SK", "16.12.2026"}, {"EN", "12/16/26"}};
  for (const auto& c : cases) {
    const QString html = NewsDocument({{QStringLiteral("Zpráva"), QStringLiteral("text"), ms}},
                                      QString::fromLatin1(c.language), true, QStringLiteral("#112233"),
                                      QStringLiteral("#445566"));
    EXPECT_TRUE(html.contains(QString::fromLatin1(c.date))) << c.language << ": " << html.toStdString();
  }
}

}  // namespace
