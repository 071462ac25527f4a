// The one sanitiser for path components built from data: display names,
// company names, service file names, account codes. What comes out is a single
// name: no separator, never "." or "..", so never absolute and never a way
// out of the folder it is appended to.
#pragma once

#include <string>
#include <string_view>

// Characters no file name may hold on any system the register files travel
// to: control characters and < > : " / \ | ? *
bool IsInvalidFileNameChar(char c);

// Every invalid character replaced by "_"; a name of dots only ("." and "..")
// has its dots replaced by "_" as well. The empty name stays empty.
std::string SafePathComponent(std::string_view name);
