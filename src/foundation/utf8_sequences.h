// Walking UTF-8 byte strings by character, for routines that must not split
// or pass on a broken sequence. Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes of the well-formed UTF-8 sequence at pos (1 to 4); 0 when the bytes
// there are no well-formed sequence (overlong, surrogate, cut or stray byte).
size_t UTF8SequenceAt(std::string_view text, size_t pos);
// Every sequence of the text is well formed.
bool IsValidUTF8(std::string_view text);
// Appends the UTF-8 form of a code point; a value above U+10FFFF adds nothing.
void AppendUTF8CodePoint(std::string& out, std::uint32_t codePoint);
