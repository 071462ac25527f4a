// Waiting on the main thread without freezing it: a wait there lets the
// application handle its pending events; background threads and the service
// mode (no event loop) simply block. And the one way a background thread
// hands a piece of work to the main thread and waits for it.
#pragma once

#include <functional>

// True on the thread of the application object (false without one).
bool OnMainThread();

// Handles the pending events of the application once, for at most ms, when
// called on the main thread with an application object; false (and nothing
// done) anywhere else.
bool PumpEvents(int ms);

// Runs work on the main thread and waits until it has run. Runs it at once
// when called on the main thread or when there is no application object.
// The main thread must keep handling events while the caller waits.
void RunOnMainThread(const std::function<void()>& work);
