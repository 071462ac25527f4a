// The service's file store: <data>/files/<account>/<kind folder>/<file name>,
// and the upload area <data>/uploads/<remote name>. Every name from a request
// passes SafeFileName before it becomes part of a path.
#pragma once

#include <filesystem>
#include <string_view>

// The folder names of the service file kinds ("template", "logo", ...).
bool IsServiceFileKind(std::string_view typ);

// A plain file name: not empty, at most 255 bytes, no path separators, no "..",
// no leading dot, no control characters.
bool SafeFileName(std::string_view name);

// The customer code of an uploaded file's remote name ("<lic>.<id>.<ext>").
std::string_view RemoteNameOwner(std::string_view remoteName);
