// The channel through which an editable record sends its "updatedata"
// requests: the save thread of the record, as far as the record needs it.
// The service client installs the factory that makes one per record; the
// direct form runs the exchange routine (record_saver_exchange.h).
//
// Threads: a record and its saver are used on one thread (the main thread);
// a send without waiting may run on a thread of the saver's own, which ends
// by posting the end record (Kind 2) to the progress window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/service_result.h"
#include "platform/window_messages.h"

class TAllData;

class IRecordSaver {
 public:
  virtual ~IRecordSaver() = default;

  // True when the service answers (the connection check); silent: no message.
  virtual bool Reachable(bool silent) = 0;
  // Sends function with the body rows and the file list (may be empty). With
  // wait, returns when the answer is in and gives false when the call failed;
  // without it, returns whether the call started.
  virtual bool Send(const std::string& function, const std::string& body, const std::string& uploads,
                    bool wait) = 0;
  // True for an asynchronous-operation channel (answers arrive as WM_USER+6).
  virtual bool IsPending() const = 0;
  // The service-side table name the operation is about (asynchronous channel).
  virtual void SetTableName(const std::string& name) = 0;
  // The payload of the last answer: the table answers of the saved rows.
  virtual std::string LastAnswer() const = 0;
  virtual std::string LastError() const = 0;
  virtual int HttpStatus() const = 0;
  virtual void SetHttpStatus(int status) = 0;
  virtual TServiceResult State() const = 0;
  // Asks a running send to stop between its steps.
  virtual void Stop() = 0;
  virtual void SetProgressWindow(const TWindowHandle& window) = 0;
  virtual TWindowHandle ProgressWindow() const = 0;
};

// Makes the saver of a record of the registry; nullptr when there is no service client.
using TRecordSaverFactory = std::function<std::unique_ptr<IRecordSaver>(TAllData& registry)>;
// Installs the factory (at start-up, before any record is made; tests install their own).
void SetRecordSaverFactory(TRecordSaverFactory factory);
std::unique_ptr<IRecordSaver> MakeRecordSaver(TAllData& registry);
