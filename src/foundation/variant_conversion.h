// Safe conversions of TVariant values: none of them raises. References are
// followed first; a reference to null counts as null. Booleans count as the
// numbers 1 and 0. Any thread may call.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "foundation/variant.h"

// Floating point in the process-wide format; empty and null give "", booleans
// "1"/"0", integers decimal, texts as they are.
QString VarToText(const TVariant& value);
// Empty and null give "null"; floating point up to 15 digits with ".".
std::string VarToUTF8Safe(const TVariant& value);
// A number gives its value; anything else its text read by StrToFloatAny, default 0.
double VarToFloatAny(const TVariant& value);
// Empty or null 0; a text read as a 64-bit integer (leading spaces, sign, "$"
// or "0x" hexadecimal), 0 when it does not read; a number rounded to the
// nearest integer (halves to even), 0 when out of range. One operation.
int64_t VarToInt64Safe(const TVariant& value);
int64_t VarToID(const TVariant& value);
// A text is true when it is "True" in any case or a non-zero number; other
// kinds through VarToInt64Safe.
bool VarToBoolSafe(const TVariant& value);
// False for empty, null, a number equal to 0 and the empty text.
bool VarHasValue(const TVariant& value);
