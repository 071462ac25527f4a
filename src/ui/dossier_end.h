// The end of a substance's "dossier" request (IWindowServices::RequestDossier),
// read from the WM_ASYNC_RESULT message that reports it. Main thread.
#pragma once

#include <optional>
#include <string>

#include "client/service_result.h"

struct TWindowMessage;

struct TDossierEnd {
  TServiceResult state = TServiceResult::Error;
  std::optional<std::string> answer;  // nullopt when the request's thread is gone

  // The service answered with the dossier.
  bool Answered() const { return answer && state == TServiceResult::Ok; }
};

// The request's end, its answer taken out of the pool; nothing for another
// message or while parts of a long dossier still come (the thread stays).
std::optional<TDossierEnd> TakeDossierEnd(TWindowMessage& message);
