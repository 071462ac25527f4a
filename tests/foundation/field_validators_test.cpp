// Field validators and their hints.
#include "foundation/field_validators.h"

#include <gtest/gtest.h>

namespace {

// Checks the validation of fields by kind, of single addresses and of semicolon-separated address
// lists, against tables of accepted and refused texts. ValidateField and IsEmailListValid also
// take a hint by reference, so the tests start it from a known text and look at both the verdict
// and what became of the hint. FieldCase is one row for ValidateField; the address table needs
// only a text and a verdict.
struct FieldCase {
  const char* kind;
  const char* value;
  bool valid;
  const char* hint;  // the hint after a failure
};

TEST(FieldValidators, ValidateFieldMatchesTheWholeValue) {
  const FieldCase cases[] = {
      {"ic", "12345678", true, ""},
      {"ic", "1234567", false, "12345678"},
      {"ic", "12345678 ", false, "12345678"},
      {"ic", "12345678\n", false, "12345678"},
      {"psc", "12345", true, ""},
      {"psc", "123 45", false, "12345"},
      {"dic", "CZ1234567890", true, ""},
      {"dic", "CZ12345678", true, ""},
      {"dic", "cz12345678", false, "CZ12345678(90)"},
      {"tel", "+420123456789", true, ""},
      {"tel", "+420 123 456 789", false, "(+012)012345678"},
      {"tel", "12345678", false, "(+012)012345678"},
      {"url", "https://www.example.com/a?b=c", true, ""},
      {"url", "example.cz", true, ""},
      {"url", "not an address", false, "https://www.example.com"},
      {"ico", "anything at all", true, ""},
  };
  for (const FieldCase& c : cases) {
    // Made anew for each row, so that a hint written by one failing row cannot decide the result
    // of the next.
    QString hint = QStringLiteral("untouched");
    EXPECT_EQ(ValidateField(QString::fromUtf8(c.kind), hint, QString::fromUtf8(c.value)), c.valid)
        << c.kind << " " << c.value;
    EXPECT_EQ(hint, c.valid ? QStringLiteral("untouched") : QString::fromUtf8(c.hint))
        << c.kind << " " << c.value;
  }
}

TEST(FieldValidators, IsEmailValid) {
  const std::pair<const char*, bool> cases[] = {
      {"a@b.cz", false},              // domain of 4 characters
      {"a@bc.de", true},              // 5 characters, dot two before the end
      {"a@bcd.e", false},             // one character after the first dot
      {"@example.com", false},        // empty local part
      {"jan.novak_1-x@my-firm.co.uk", true},
      {"j\xC3\xA1n@example.com", false},
      {"a@b@example.com", false},
      {"no-at-sign.example.com", false},
      {"a@examplecom", false},
  };
  for (const auto& [address, valid] : cases) {
    EXPECT_EQ(IsEmailValid(QString::fromUtf8(address)), valid) << address;
  }
  // An empty part passes, so this check alone cannot refuse "@example.com"; that address has to
  // fail for another reason.
  EXPECT_TRUE(IsEmailPartValid(QString()));
  EXPECT_FALSE(IsEmailPartValid(QStringLiteral("a b")));
}

TEST(FieldValidators, IsEmailListValidNamesTheFailingItem) {
  QString hint = QStringLiteral("untouched");
  EXPECT_TRUE(IsEmailListValid(QStringLiteral("a@example.com;b@example.org"), hint));
  EXPECT_EQ(hint, QStringLiteral("untouched"));

  // The blank after the semicolon belongs to the second item and is not trimmed. The item fails
  // because of it, and the hint quotes it with the blank inside the brackets.
  EXPECT_FALSE(IsEmailListValid(QStringLiteral("a@example.com; b@example.org"), hint));
  EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\n[ b@example.org]"))) << hint.toStdString();
  EXPECT_TRUE(hint.contains(QLatin1Char(';')));

  EXPECT_FALSE(IsEmailListValid(QString(), hint));
  EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\n[]")));

  // A final semicolon opens one more, empty item, so the list fails although its only address is
  // good.
  EXPECT_FALSE(IsEmailListValid(QStringLiteral("a@example.com;"), hint));
  EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\n[]")));
}

}  // namespace
