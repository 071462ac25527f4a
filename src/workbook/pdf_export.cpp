// PDF pages are drawn into memory first: the bookmarks are appended to the finished
// file, and the target file is replaced only by a complete document.
#include "workbook/pdf_export.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "platform/heap_limits.h"
#include "workbook/pdf_join.h"
#include "workbook/pdf_outline.h"
#include "workbook/workbook.h"

namespace workbook {
namespace {

// Pages per thread below which a document is drawn on one: each part embeds its fonts
// and pictures once more, and starting a writer costs more than a few pages.
constexpr int kPagesPerPart = 24;
constexpr int kMostParts = 4;

int usableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Split {
  int threads = 1, parts = 1;
};

// More runs than threads: a thread whose core is busy with other work takes fewer of them.
Split splitOf(int pages, int asked) {
  if (pages <= 1) return {};
  if (asked > 0) {
    const int parts = std::min(asked, pages);
    return {std::min(parts, std::clamp(usableCores(), 2, kMostParts)), parts};
  }
  const int threads = std::clamp(std::min(usableCores(), pages / kPagesPerPart), 1, kMostParts);
  if (threads == 1) return {};
  return {threads, std::min(threads * 4, std::max(threads, pages / (kPagesPerPart / 2)))};
}

// Draws pages [first, end) into a PDF of their own. `pageDone` is told of each page
// and answers whether to go on; a part told to stop ends early, its PDF unused.
QByteArray drawPart(const Workbook& book, const DocumentPages& doc, const PdfExportOptions& options, int first,
                    int end, const std::function<bool()>& pageDone, const std::atomic<int>& done,
                    std::chrono::steady_clock::time_point started) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(options.resolution);
  writer.setCreator(QStringLiteral("Tolva"));
  writer.setTitle(UTF8ToStr(options.title.empty() ? book.properties().title : options.title));
  writer.setPageLayout(doc.pageLayoutOf(first < doc.pageCount() ? first : 0));
  QPainter painter;
  if (!painter.begin(&writer)) throw ETolvaException(TError::Err_report_create, {"The PDF cannot be started"});
  const double unit = options.resolution / 72.0;
  const int pages = doc.pageCount();
  PageDrawCache cache(true);
  for (int i = first; i < end; ++i) {
    if (i > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >
                     options.timeLimitSeconds)
      throw ETolvaException(TError::Err_report_create,
                            {"The PDF export was stopped after " + std::to_string(done.load()) + " of " +
                             std::to_string(pages) + " pages: it took longer than " +
                             std::to_string(static_cast<long long>(options.timeLimitSeconds)) + " s"});
    if (i > first) {
      writer.setPageLayout(doc.pageLayoutOf(i));
      if (!writer.newPage()) throw ETolvaException(TError::Err_report_create, {"A PDF page cannot be added"});
    }
    painter.save();
    painter.scale(unit, unit);
    doc.draw(painter, i, options.fields, options.render, &cache);
    if (options.afterPage) {
      const PaperSize paper = doc.paperOf(i);
      painter.save();
      options.afterPage(painter, QRectF(0, 0, paper.width, paper.height), i + 1);
      painter.restore();
    }
    painter.restore();
    if (!pageDone()) break;
  }
  painter.end();
  buffer.close();
  return bytes;
}

// Pages done on any thread, told to the progress hook on the calling thread in page order.
struct ProgressTeller {
  const PdfExportOptions& options;
  int pages;
  const std::atomic<int>& done;
  int reported = 0;
  void operator()() {
    for (const int now = done.load(); reported < now;) {
      ++reported;
      if (options.progress) options.progress(reported, pages);
    }
  }
};

// The runs of pages drawn side by side and joined.
QByteArray drawSideBySide(const Workbook& book, const DocumentPages& doc, const PdfExportOptions& options, Split split,
                          std::chrono::steady_clock::time_point started, std::atomic<int>& done,
                          ProgressTeller& report) {
  const int parts = split.parts;
  const int pages = doc.pageCount();
  std::vector<QByteArray> results(static_cast<std::size_t>(parts));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(split.threads));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  const auto from = [&](int part) { return static_cast<int>(static_cast<long long>(pages) * part / parts); };
  const auto pageDone = [&] {
    ++done;
    changed.notify_one();
    return !stop.load();
  };
  {
    std::vector<std::jthread> workers;
    // Declared after the workers: stops them before they are joined, also when this thread throws.
    const struct StopFirst {
      std::atomic<bool>& stop;
      ~StopFirst() { stop = true; }
    } stopFirst{stop};
    for (int worker = 1; worker < split.threads; ++worker)
      workers.emplace_back([&, worker] {
        PdfExportOptions own = options;  // the hook's captures are the worker's own copies
        own.progress = nullptr;
        try {
          for (int part; !stop.load() && (part = next++) < parts;)
            results[static_cast<std::size_t>(part)] =
                drawPart(book, doc, own, from(part), from(part + 1), pageDone, done, started);
        } catch (...) {
          errors[static_cast<std::size_t>(worker)] = std::current_exception();
          stop = true;
        }
        const std::lock_guard lock(mutex);
        ++finished;
        changed.notify_one();
      });
    for (int part; !stop.load() && (part = next++) < parts;)
      results[static_cast<std::size_t>(part)] = drawPart(book, doc, options, from(part), from(part + 1),
                                                         [&] { return pageDone() && (report(), true); }, done, started);
    std::unique_lock lock(mutex);
    while (finished < split.threads - 1) {
      changed.wait_for(lock, std::chrono::milliseconds(20));
      if (stop.load()) break;
      lock.unlock();
      report();
      lock.lock();
    }
  }
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
  report();
  return joinPdfParts(results);
}

// Long documents are cut into runs of pages drawn side by side, each into a writer of
// its own, and joined; progress is reported on the calling thread, in page order.
QByteArray drawParts(const Workbook& book, const DocumentPages& doc, const PdfExportOptions& options, Split split) {
  const int pages = doc.pageCount();
  const auto started = std::chrono::steady_clock::now();
  std::atomic<int> done{0};
  ProgressTeller report{options, pages, done};
  if (split.parts > 1) return drawSideBySide(book, doc, options, split, started, done, report);
  QByteArray pdf = drawPart(book, doc, options, 0, pages, [&] { ++done; report(); return true; }, done, started);
  if (pages == 0 && options.progress) options.progress(0, 0);
  return pdf;
}

QByteArray renderPdf(const Workbook& book, const PdfExportOptions& options, std::vector<OutlineItem>& outline) {
  const DocumentPages doc(book, options.sheets);
  QByteArray bytes = drawParts(book, doc, options, splitOf(doc.pageCount(), options.parts));
  if (options.bookmarks && !options.bookmarkText.empty()) outline.push_back({UTF8ToStr(options.bookmarkText), 0});
  if (options.bookmarks)
    for (int sheet : doc.sheets())
      if (int first = doc.firstPageOf(sheet); first >= 0) outline.push_back({UTF8ToStr(book.sheet(sheet).name()), first});
  return bytes;
}

}  // namespace

void exportPdf(const Workbook& book, QIODevice& device, const PdfExportOptions& options) {
  const TFreedMemoryKept keptWhileWriting;
  std::vector<OutlineItem> outline;
  QByteArray pdf = renderPdf(book, options, outline);
  if (!outline.empty()) pdf = addPdfOutline(pdf, outline);
  if (device.write(pdf) != pdf.size())
    throw ETolvaException(TError::Err_report_create, {"PDF", device.errorString().toStdString()});
}

void exportPdfFile(const Workbook& book, const std::string& path, const PdfExportOptions& options) {
  std::vector<OutlineItem> outline;
  QByteArray pdf = renderPdf(book, options, outline);
  if (!outline.empty()) pdf = addPdfOutline(pdf, outline);
  QSaveFile file(UTF8ToStr(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
}

}  // namespace workbook
