// Export threads of a shown document: each writes the workbook it was given
// (the preview's own copy, so nothing the window does races it) to PDF, HTML,
// a workbook or tab-separated text, or prints it, on a thread of its own.
//
// Threads: create, Start, Cancel and destroy on the owner's thread. Progress and
// the one final callback run through the dispatcher the owner gives (a window
// posts them to its own thread); without one they run on the export thread.
// Destroying a running thread cancels it and waits for its end.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reporting/preview.h"

namespace reporting {

// Runs a callback where the owner wants it.
using TDispatcher = std::function<void(std::function<void()>)>;
using TProgressCallback = std::function<void(int percent, const std::string& text)>;
// success false: message is the error text, or the cancel message. Called exactly once.
using TFinalCallback = std::function<void(bool success, const std::string& message)>;

// A copy of a document an export may read and activate sheets of.
std::shared_ptr<workbook::Workbook> CopyWorkbook(const workbook::Workbook& book);

// "page 3 of 7" from the options' words.
std::string PageProgressText(const TPreviewOptions& options, int page, int total);
// round(page * 100 / total), 100 for no pages.
int PagePercent(int page, int total);

class TProgressThread {
 public:
  TProgressThread(std::shared_ptr<workbook::Workbook> book, TPreviewOptions options, TFinalCallback final,
                  TProgressCallback progress = {}, TDispatcher dispatch = {});
  virtual ~TProgressThread();
  TProgressThread(const TProgressThread&) = delete;
  TProgressThread& operator=(const TProgressThread&) = delete;

  void Start();
  // Asks the export to stop at its next page or sheet; its files are removed.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  bool Running() const { return running_; }
  // Blocks until the thread has ended (the final callback may still be queued).
  void Wait();
  const TPreviewOptions& Options() const { return ownOptions_; }

 protected:
  virtual void Execute() = 0;
  void Progress(int percent, const std::string& text);
  // Throws the cancel signal when Cancel was called.
  void CheckCancelled() const;
  // A file this export wrote: removed when it is cancelled or fails.
  void Wrote(const std::string& path) { written_.push_back(path); }
  workbook::Workbook& Book() { return *book_; }

 private:
  void Run();
  void Dispatch(std::function<void()> call);

  std::shared_ptr<workbook::Workbook> book_;
  TPreviewOptions ownOptions_;
  TFinalCallback final_;
  TProgressCallback progress_;
  TDispatcher dispatch_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> running_{false};
  std::vector<std::string> written_;
  std::thread thread_;
};

// PDF of all visible sheets, or one PDF per sheet; the watermark over every page.
class TPdfThread : public TProgressThread {
 public:
  using TProgressThread::TProgressThread;

 protected:
  void Execute() override;
};

// Where a print goes: a printer by name (empty: the default) or, for a PDF printer, a file.
struct TPrinterTarget {
  std::string printerName;
  std::string outputFile;
  int copies = 1;
};

// Prints sheets first..last (last -1: the whole workbook in one job).
class TPrintingThread : public TProgressThread {
 public:
  TPrintingThread(std::shared_ptr<workbook::Workbook> book, int lastSheet, int firstSheet, TPrinterTarget target,
                  TPreviewOptions options, TFinalCallback final, TProgressCallback progress = {},
                  TDispatcher dispatch = {});

 protected:
  void Execute() override;

 private:
  int firstSheet_, lastSheet_;
  TPrinterTarget target_;
};

// The program's HTML page (THTMLExporter); progress by sheet.
class THTMLThread : public TProgressThread {
 public:
  using TProgressThread::TProgressThread;

 protected:
  void Execute() override;
};

// A workbook when fileName ends exactly in ".xlsx", else the active sheet as
// tab-separated text; with oneFilePerSheet a workbook per sheet.
class TExcelThread : public TProgressThread {
 public:
  using TProgressThread::TProgressThread;

 protected:
  void Execute() override;
};

}  // namespace reporting
