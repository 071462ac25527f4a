// An upload thread's WM_UPLOAD_PROGRESS message, read for the window that
// started the upload: still asking, uploading (a percentage), or ended (the
// file stored, or why not). Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "client/service_result.h"
#include "store/file_upload.h"

struct TWindowMessage;

enum class TUploadStage { Request, Uploading, Ended };

struct TUploadStep {
  TUploadStage stage = TUploadStage::Request;
  TServiceResult state = TServiceResult::Request;
  std::int64_t position = 0;  // while uploading: the percentage
  bool stored = false;        // ended: the file is in and its entry is complete
  std::string caption;        // the upload the failure names
};

// Reads the message; at an upload's end the entry it names in queue is completed.
TUploadStep ReadUploadStep(TWindowMessage& message, TFileUpload& queue);
// Logs and shows why an upload ended without its file stored.
void ShowUploadFailure(const TUploadStep& step);
