// Reading an upload's progress message and showing its failure.
#include "ui/upload_step.h"

#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"

TUploadStep ReadUploadStep(TWindowMessage& message, TFileUpload& queue) {
  const std::string payload = message.payload;  // reading the message takes its payload
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  TUploadStep step;
  step.state = static_cast<TServiceResult>(info.State);
  step.caption = info.Caption;
  if (step.state == TServiceResult::Request) return step;
  if (step.state == TServiceResult::Uploading) {
    step.stage = TUploadStage::Uploading;
    step.position = info.Position;  // the upload thread reports in Position
    return step;
  }
  step.stage = TUploadStage::Ended;
  step.stored = UpdateUploadProgress(queue, payload) >= 0 && step.state == TServiceResult::Ok;
  return step;
}

void ShowUploadFailure(const TUploadStep& step) {
  ETolvaException e(step.state == TServiceResult::Conflict ? TError::Err_upload_client : TError::Err_upload,
                    {step.caption});
  e.LogError();
  e.ShowError();
}
