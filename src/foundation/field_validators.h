// Checks of typed values before they are saved: company number, postcode, VAT
// number, telephone, web address, e-mail addresses. On failure the hint gets
// an example of an acceptable value for the error message. No state; any thread.
#pragma once

#include <QString>

// True when the whole value matches the pattern of the kind ("ic", "psc",
// "dic", "tel", "url"); otherwise false and the kind's example in hint. Any
// other kind accepts every value. Values are not trimmed.
bool ValidateField(const QString& kind, QString& hint, const QString& value);

// One address: a non-empty local part, "@", a domain of at least 5 characters
// whose first "." has at least two characters after it; both parts pass
// IsEmailPartValid.
bool IsEmailValid(const QString& address);

// Only ASCII letters, digits, "-", "." and "_" (the empty text passes).
bool IsEmailPartValid(const QString& text);

// Every ";"-separated item (untrimmed) is a valid address; on failure, or for
// an empty list, false and an example list plus "[" failing item "]" in hint.
bool IsEmailListValid(const QString& list, QString& hint);
