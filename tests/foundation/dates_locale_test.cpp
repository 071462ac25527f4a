// Date formats of data and screen.
#include "foundation/dates_locale.h"

#include <gtest/gtest.h>

#include "foundation/date_patterns.h"
#include "foundation/document_format.h"
#include "foundation/state_settings.h"

namespace {

// Checks how date patterns of a locale become numeric, how dates are read and written with them,
// and how a language chooses the form of dates and numbers in a document. Format builds the
// settings for a pattern and a separator and leaves the other fields at their defaults. The
// pattern tests pass such settings as arguments. The FormatDateLangTest tests instead change the
// process-wide settings and the data language, so their fixture resets both after each test.
TFormatSettings Format(const char* pattern, char separator) {
  TFormatSettings f;
  f.shortDateFormat = pattern;
  f.dateSeparator = separator;
  return f;
}

// The short patterns of C, English, Czech and other desktops, as a date field
// must show them: numeric, four-digit years, one separator between fields.
TEST(DatesLocale, ShortPatternsBecomeNumericWithTheirCentury) {
  const struct {
    const char* locale;
    const char* numeric;
  } cases[] = {
      {"d MMM yyyy", "d.MM.yyyy"},        // C.UTF-8: a month name
      {"M/d/yy", "M/d/yyyy"},             // en_US: a two-digit year
      {"dd.MM.yy", "dd.MM.yyyy"},
      {"d. M. yyyy", "d.M.yyyy"},
      {"yyyy-MM-dd", "yyyy-MM-dd"},
      {"dd/MM/yyyy", "dd/MM/yyyy"},
      {"dddd, d MMMM yyyy", "d.MM.yyyy"}, // a weekday and a month name
      {"d 'de' MMMM 'de' yyyy", "d.MM.yyyy"},
  };
  // Month names become "MM", weekdays and quoted words drop out, and blanks after a separator go:
  // "dddd, d MMMM yyyy" ends as "d.MM.yyyy". A single "M" stays single, and a two-digit year grows
  // to four.
  for (const auto& c : cases) {
    const std::string numeric = NumericDatePattern(c.locale);
    EXPECT_EQ(numeric, c.numeric) << c.locale;
    // What a field shows in that pattern reads back as the same date.
    TFormatSettings f = Format(numeric.c_str(), DateSeparatorText(numeric).front());
    // With day 12 and month 4, swapped fields would still form a valid date, 4 December, but not
    // an equal one, so the comparison catches a wrong order.
    const QDate date(2027, 4, 12);
    EXPECT_EQ(TextToDate(DateToText(date, f), f), date) << c.locale;
  }
}

TEST(DatesLocale, FixLocaleFormatsReducesLongSeparators) {
  TFormatSettings czech = Format("d. M. yyyy", '.');
  // The separator is passed in full, here a dot and a blank. It is trimmed to the dot and replaced
  // in the pattern, so "d. M. yyyy" becomes "d.M.yyyy".
  FixLocaleFormats(czech, ". ");
  EXPECT_EQ(czech.shortDateFormat, "d.M.yyyy");
  EXPECT_EQ(czech.dateSeparator, '.');
  EXPECT_EQ(czech.thousandSeparator, ' ');

  TFormatSettings slash = Format("dd/MM/yyyy", '/');
  // Set to a comma to show that the call changes the thousand separator but leaves the decimal one
  // alone.
  slash.decimalSeparator = ',';
  FixLocaleFormats(slash, "/");
  EXPECT_EQ(slash.shortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(slash.dateSeparator, '/');
  EXPECT_EQ(slash.thousandSeparator, ' ');
  EXPECT_EQ(slash.decimalSeparator, ',');

  TFormatSettings blanks = Format("d  M  yyyy", ' ');
  FixLocaleFormats(blanks, "  ");  // nothing left after trimming: unchanged
  EXPECT_EQ(blanks.shortDateFormat, "d  M  yyyy");
}

// Returns the whole text between two fields, blanks included. A pattern with one field gives an
// empty string, so a caller taking its first character needs a pattern with at least two.
TEST(DatesLocale, DateSeparatorText) {
  EXPECT_EQ(DateSeparatorText("d. M. yyyy"), ". ");
  EXPECT_EQ(DateSeparatorText("yyyy-MM-dd"), "-");
  EXPECT_EQ(DateSeparatorText("yyyy"), "");
}

TEST(DatesLocale, DateEditMask) {
  // Day and month get "#9" whether the pattern has one letter or two, and the year gets four
  // digits even for "yy". The last two cases, a pattern ending in a separator and one whose "/"
  // differs from the "." in the settings, both give the mask "99.99.9999".
  const std::pair<TFormatSettings, const char*> cases[] = {
      {Format("d.M.yyyy", '.'), "!#9.#9.9999;1; "},
      {Format("yyyy-MM-dd", '-'), "!9999-#9-#9;1; "},
      {Format("dd.MM.yy", '.'), "!#9.#9.9999;1; "},
      {Format("yyyy.MM.dd.", '.'), "!99.99.9999;1; "},
      {Format("dd/MM/yyyy", '.'), "!99.99.9999;1; "},
  };
  for (const auto& [format, mask] : cases) {
    EXPECT_EQ(DateEditMask(format).toStdString(), mask) << format.shortDateFormat;
  }
}

TEST(DatesLocale, TextToDateFollowsThePattern) {
  const TFormatSettings czech = Format("d.M.yyyy", '.');
  const TFormatSettings us = Format("M/d/yyyy", '/');
  EXPECT_EQ(TextToDate("2020-03-05", DataFormatSettings()), QDate(2020, 3, 5));
  EXPECT_EQ(TextToDate(" 5.3.2020 ", czech), QDate(2020, 3, 5));
  EXPECT_EQ(TextToDate("05.03.2020", czech), QDate(2020, 3, 5));
  EXPECT_EQ(TextToDate("3/5/2020", us), QDate(2020, 3, 5));
  // The century is left open on purpose: in 2027 this is 2000, so both 1920 and 2020 pass for
  // "20", while year 20 itself fails.
  const int century = QDate::currentDate().year() / 100 * 100;
  EXPECT_EQ(TextToDate("5.3.20", czech)->year() % 100, 20);
  EXPECT_GE(TextToDate("5.3.20", czech)->year(), century - 100);
  // The whole text must match and name a real day: 30 February is not carried over into March, and
  // trailing characters or a time make the text unreadable. Year 0 does not exist for QDate.
  for (const char* bad : {"", "abc", "2020-02-30", "2020-3", "2020-03-05x", "2020-13-01",
                          "5.3.2020 10:00", "0000-01-01"}) {
    EXPECT_FALSE(TextToDate(bad, DataFormatSettings())) << bad;
  }
}

TEST(DatesLocale, ReformatDateGivesEmptyTextForUnreadableDates) {
  const TFormatSettings czech = Format("d.M.yyyy", '.');
  EXPECT_EQ(ReformatDate("2020-03-05", DataFormatSettings(), czech), QStringLiteral("5.3.2020"));
  EXPECT_EQ(ReformatDate("5.3.2020", czech, DataFormatSettings()), QStringLiteral("2020-03-05"));
  EXPECT_EQ(ReformatDate("abc", DataFormatSettings(), czech), QString());
  EXPECT_EQ(ReformatDate("", DataFormatSettings(), czech), QString());
}

class FormatDateLangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are saved before the next line overwrites them; TearDown needs this copy, as
    // later tests in the process share the same object.
    saved_ = ProcessFormatSettings();
    ProcessFormatSettings() = Format("d.M.yyyy", '.');
  }
  void TearDown() override {
    ProcessFormatSettings() = saved_;
    SetDataLanguage("");
  }
  TFormatSettings saved_;
};

TEST_F(FormatDateLangTest, EnglishUsesTheDataFormat) {
  const QDate date(2020, 3, 5);
  EXPECT_EQ(FormatDateLang("EN", date), "2020-03-05");
  EXPECT_EQ(FormatDateLang("CZ", date), "5.3.2020");
  SetDataLanguage("EN");
  // An empty language falls back to the data language, so the same call changes its result after
  // SetDataLanguage.
  EXPECT_EQ(FormatDateLang("", date), "2020-03-05");
  SetDataLanguage("SK");
  EXPECT_EQ(FormatDateLang("", date), "5.3.2020");
  // A null date gives empty text, not a formatted placeholder.
  EXPECT_EQ(FormatDateLang("CZ", QDate()), "");
}

// Numbers and dates of a document follow one rule by language: the document's
// date and its renderer's number form never disagree.
TEST_F(FormatDateLangTest, OneConventionForNumbersAndDates) {
  struct Case {
    const char* language;
    TFormatSettings session;
    TDocumentConvention convention;
    char decimal;
    const char* date;
  };
  // Day 15 cannot be a month, so the expected texts show the field order beyond doubt.
  const QDate date(2026, 12, 15);
  TFormatSettings englishSession = Format("M/d/yyyy", '/');
  englishSession.decimalSeparator = '.';
  TFormatSettings czechSession = Format("d.M.yyyy", '.');
  czechSession.decimalSeparator = ',';
  // EN, CZ and SK decide by themselves and are paired with the opposite session to prove it. DE
  // follows the session: a decimal comma gives the Czech convention and "15.12.2026", a decimal
  // point the English one with the session's own pattern, "12/15/2026".
  const Case cases[] = {
      {"EN", czechSession, TDocumentConvention::English, '.', "2026-12-15"},
      {"CZ", englishSession, TDocumentConvention::Czech, ',', "15.12.2026"},
      {"SK", englishSession, TDocumentConvention::Czech, ',', "15.12.2026"},
      {"DE", czechSession, TDocumentConvention::Czech, ',', "15.12.2026"},
      {"DE", englishSession, TDocumentConvention::English, '.', "12/15/2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " in a session writing " + c.session.shortDateFormat);
    // Replaces the process-wide settings for this case; the next case overwrites them and TearDown
    // restores the saved ones.
    ProcessFormatSettings() = c.session;
    EXPECT_EQ(DocumentConvention(c.language), c.convention);
    EXPECT_EQ(DocumentDecimalSeparator(c.language), c.decimal);
    EXPECT_EQ(FormatDateLang(c.language, date), c.date);
  }
}

}  // namespace
