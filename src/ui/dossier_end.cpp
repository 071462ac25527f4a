// Reading the end of a dossier request from its message.
#include "ui/dossier_end.h"

#include "foundation/thread_progress.h"
#include "platform/window_messages.h"
#include "ui/window_services.h"

// Recognises the message that ends a dossier request and fetches the answer. Message id, caption
// and state are tested before TakeAnswer, so other requests and Pending or Partial reports leave
// the pool untouched.
std::optional<TDossierEnd> TakeDossierEnd(TWindowMessage& message) {
  if (message.message != WM_ASYNC_RESULT) return std::nullopt;
  TThreadProgressInfo progress;
  ReadProgressMessage(message, progress);
  if (progress.Caption != "dossier") return std::nullopt;
  const auto state = static_cast<TServiceResult>(progress.State);
  if (state == TServiceResult::Pending || state == TServiceResult::Partial) return std::nullopt;
  return TDossierEnd{state, WindowServices().TakeAnswer(progress.ThreadIndex)};
}
