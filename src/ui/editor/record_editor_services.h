// What the record editor asks of the data service besides saving: text
// translation, the company register, the connection test and file uploads.
// The program's start plugs the service client in; tests plug in their own.
// Unset hooks mean "not available". Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/window_messages.h"

class QObject;

struct TRecordEditorServices {
  // text from the source language into the target; nullopt when the service could not answer.
  std::function<std::optional<std::string>(const std::string& text, const std::string& source,
                                           const std::string& target)>
      Translate;
  // The register's answer (a JSON object text) for a company number; nullopt when unreachable.
  std::function<std::optional<std::string>(const std::string& number)> LookupCompany;
  // True when the service answers.
  std::function<bool()> CheckConnection;
  // Starts the upload of a local file; progress reaches window as WM_USER+3. False when not started.
  std::function<bool(const std::string& path, std::uint8_t uploadTag, const TWindowHandle& window)> Upload;
  // Run before the mail-type list of an info mail opens: offers the mail types (the info-mail module).
  std::function<void(QObject* control)> InfoMailTypes;
  // Run with the product list of a consignment-note line before it shows (the consignment-note module).
  std::function<void(QObject* list)> CMRProductList;
};

void SetRecordEditorServices(TRecordEditorServices services);
const TRecordEditorServices& RecordEditorServices();
