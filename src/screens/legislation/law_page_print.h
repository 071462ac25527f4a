// Printing a shown law page: the engine renders the document onto the printer;
// the call waits until it is done. Main thread.
#pragma once

class QPrinter;
class QWebEngineView;

// False when the engine reports a failure.
bool PrintLawView(QWebEngineView& view, QPrinter& printer);
