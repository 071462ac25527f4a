// libzip behind RAII: package writing into memory, capped reading of parts.
#include "workbook/zip_package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "foundation/tolva_exception.h"
#include "foundation/usable_cores.h"

namespace workbook::detail {

void throwBrokenPackage(const std::string& reason) {
  throw ETolvaException(TError::Err_Unable_Read_File, {"The workbook file is damaged or not an XLSX file: " + reason});
}

void throwTooLarge(const std::string& what) {
  throw ETolvaException(TError::Err_Unable_Read_File, {"The workbook is too large to be read: " + what});
}

namespace {
// Failures while writing carry the same error code as those of writeXlsxBytes, unlike the two
// functions above, which report reading errors.
[[noreturn]] void throwWrite(const std::string& reason) {
  throw ETolvaException(TError::Err_report_create, {"The workbook could not be written: " + reason});
}

// The text is copied because libzip keeps it in the error object, where it lives no longer than
// that object does.
std::string errorText(zip_error_t* e) {
  std::string s = zip_error_strerror(e);
  return s;
}

// Part names in these packages compare without regard to ASCII case. The casts matter: tolower is
// undefined for negative values, which a plain char above 0x7F may have.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

// --- Writer

ZipWriter::ZipWriter(int compressionLevel) : level_(std::clamp(compressionLevel, 1, 9)) {
  zip_error_t err;
  zip_error_init(&err);
  target_ = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!target_) throwWrite(errorText(&err));
  // The archive takes over one reference to the target and drops it on closing. This extra one
  // keeps the buffer alive so that finish can read the package from it.
  zip_source_keep(target_);
  archive_ = zip_open_from_source(target_, ZIP_TRUNCATE, &err);
  if (!archive_) {
    zip_source_free(target_);
    target_ = nullptr;
    throwWrite(errorText(&err));
  }
}

// Discarding is only needed when finish was not reached or failed, as it clears archive_ after a
// successful close. The writer's own reference to the target is released in either case.
ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
  if (target_) zip_source_free(target_);
}

// libzip does not copy the data but reads it when the archive is closed, so the bytes must stay in
// parts_ until then. For the same reason parts_ must not move its elements when it grows.
void ZipWriter::add(const std::string& name, std::string bytes) {
  parts_.push_back(std::move(bytes));
  const std::string& data = parts_.back();
  zip_source_t* src = zip_source_buffer(archive_, data.data(), data.size(), 0);
  if (!src) throwWrite(zip_strerror(archive_));
  zip_int64_t index = zip_file_add(archive_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // The archive owns the source only once it has been added; after a failure it is still ours to
    // free.
    zip_source_free(src);
    throwWrite(zip_strerror(archive_));
  }
  // Small parts are not worth deflating.
  if (data.size() < 64)
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  else
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level_));
  // A fixed time instead of the clock, so that entry times do not differ from one run to the next.
  zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), 315532800 + 86400 * 366, 0);
}

namespace {
// Hands a deflated part to libzip as compressed data with its size and checksum,
// so that it is copied into the package unchanged.
struct DeflatedSource {
  const DeflatedPart* part;
  std::size_t piece = 0;
  std::size_t at = 0;  // within the piece
  zip_error_t error;
};

// libzip calls this with one command at a time while it closes the archive. The state belongs to
// the source and is deleted on the FREE command, so no one else may delete it once the source
// exists.
zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<DeflatedSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Starts again from the first piece, so the source can be opened and read more than once.
      s->piece = 0;
      s->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const auto& pieces = s->part->pieces;
      std::size_t n = 0;
      // Fills the buffer across piece borders. With pieces of 10 and 5 bytes and a length of 12,
      // the first call takes 10 and 2 bytes, the next the remaining 3, and the one after that
      // returns 0, which marks the end. An empty piece is simply stepped over.
      while (n < length && s->piece < pieces.size()) {
        const std::string& p = pieces[s->piece];
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(length - n), p.size() - s->at);
        std::memcpy(static_cast<char*>(data) + n, p.data() + s->at, k);
        n += k;
        s->at += k;
        if (s->at == p.size()) {
          ++s->piece;
          s->at = 0;
        }
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      // Stating the method, both sizes and the checksum together tells libzip that the data is
      // already deflated; without the method it would take the bytes for plain content.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
      st->size = s->part->size;
      st->comp_size = s->part->compressedSize();
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = s->part->crc;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}
}  // namespace

void ZipWriter::add(const std::string& name, DeflatedPart part) {
  deflated_.push_back(std::move(part));
  // The state points into deflated_, so its elements must keep their addresses until the archive
  // is closed.
  auto* state = new DeflatedSource{&deflated_.back(), 0, 0, {}};
  zip_error_init(&state->error);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_function_create(deflatedSource, state, &err);
  if (!src) {
    // No source exists yet that would free the state through its callback, so it is released by
    // hand. After a failed zip_file_add below, zip_source_free does this by way of the FREE
    // command.
    zip_error_fini(&state->error);
    delete state;
    throwWrite(errorText(&err));
  }
  zip_int64_t index = zip_file_add(archive_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    throwWrite(zip_strerror(archive_));
  }
  zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), 315532800 + 86400 * 366, 0);
}

std::string ZipWriter::finish() {
  // Only here are the sources read and the package written into target_. A successful close also
  // frees the archive, hence the null below; after a failure it stays set for the destructor to
  // discard.
  if (zip_close(archive_) < 0) {
    std::string reason = zip_strerror(archive_);
    throwWrite(reason);
  }
  archive_ = nullptr;
  // Safe only after the close, as the sources pointed into both containers until then.
  parts_.clear();
  deflated_.clear();
  zip_stat_t st;
  if (zip_source_stat(target_, &st) < 0 || zip_source_open(target_) < 0)
    throwWrite(zip_error_strerror(zip_source_error(target_)));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_source_read(target_, out.data(), out.size());
  zip_source_close(target_);
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size) throwWrite("short read of the package");
  return out;
}

// --- Deflating while writing

std::uint64_t DeflatedPart::compressedSize() const {
  std::uint64_t n = 0;
  for (const auto& p : pieces) n += p.size();
  return n;
}

namespace {
constexpr std::size_t kWindow = 32 * 1024;  // what deflate can refer back to

// A raw deflate stream (the zip entry carries the checksum itself).
class Deflater {
 public:
  explicit Deflater(int level) {
    std::memset(&z_, 0, sizeof z_);
    // Negative window bits ask zlib for raw deflate without header and trailer, and 15 gives the
    // 32 KiB window that kWindow has to match.
    if (deflateInit2(&z_, std::clamp(level, 1, 9), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throwWrite("the compressor could not be started");
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses one block on its own, primed with the dictionary. All but the last
  // block end on a byte boundary without closing the stream (a sync flush), so that
  // the blocks joined are one stream.
  void block(std::string_view dictionary, std::string_view in, bool last, std::string& out) {
    // One Deflater serves many blocks; the reset drops what the previous block left, so that a
    // block depends on nothing but its input and its dictionary.
    if (deflateReset(&z_) != Z_OK) throwWrite("compressing failed");
    // The dictionary is the text just before this block. It may hold back references because the
    // reader will have unpacked that text by then, and it has to be set before the first deflate
    // call.
    if (!dictionary.empty() &&
        deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK)
      throwWrite("compressing failed");
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    // zlib counts input in a uInt, so a block must be smaller than 4 GiB.
    z_.avail_in = static_cast<uInt>(in.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    out.reserve(out.size() + in.size() / 4 + 64);
    unsigned char buffer[64 * 1024];
    for (;;) {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      const int rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) throwWrite("compressing failed");
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z_.avail_out);
      // A sync flush is complete only when all input is taken and room is left in the buffer; a
      // full buffer may mean that more output is waiting. The last block ends when zlib reports
      // the end of the stream.
      if (last ? rc == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out > 0) return;
    }
  }

 private:
  z_stream z_;
};

std::uint32_t crcOf(std::string_view s) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// Threads that compress blocks: one per core the process may run on, at most three
// (writing the text takes the calling thread a fraction of the compressing).
std::size_t deflateThreads() { return static_cast<std::size_t>(std::clamp(UsableCores(), 1, 3)); }
}  // namespace

PartDeflater::PartDeflater(int compressionLevel) : level_(compressionLevel), threads_(deflateThreads()) {}

PartDeflater::~PartDeflater() { stop(); }

// Workers leave as soon as they see closing_, even with jobs waiting, so finish has to wait for
// the queue to empty first. A second call, as from the destructor after finish, finds no workers
// and does nothing.
void PartDeflater::stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (auto& w : workers_) w.join();
  workers_.clear();
}

// The loop of one worker: it takes the oldest free job under the lock, compresses it without the
// lock and marks it done. Each worker has its own Deflater, as a zlib stream cannot be shared
// between threads.
void PartDeflater::run() {
  try {
    Deflater deflater(level_);
    std::unique_lock lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      // The predicate also picks the job. It runs with the lock held, so nobody can take the same
      // job before taken is set below.
      changed_.wait(lock, [&] {
        if (closing_) return true;
        for (Job& j : jobs_)
          if (!j.taken) {
            job = &j;
            return true;
          }
        return false;
      });
      // Without a job the wait can only have ended because the deflater is closing.
      if (!job) return;
      job->taken = true;
      // Compressing runs unlocked so that the workers overlap. The job stays in the queue
      // meanwhile, since collectDone removes only jobs that are done.
      lock.unlock();
      try {
        job->crc = crcOf(job->block);
        deflater.block(job->dictionary, job->block, false, job->deflated);
      } catch (...) {
        lock.lock();
        // The first failure is kept and later ones are dropped; handOver or finish throws it again
        // on the calling thread.
        if (!failure_) failure_ = std::current_exception();
        job->done = true;
        changed_.notify_all();
        continue;
      }
      lock.lock();
      job->done = true;
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    // The jobs this thread would have taken are left to the others or to finish.
  }
}

// Takes finished jobs from the front only, so the pieces keep the order of the text: if blocks 2
// and 3 are ready before block 1, nothing is taken until block 1 is done. The caller must hold the
// mutex.
void PartDeflater::collectDone() {
  while (!jobs_.empty() && jobs_.front().done) {
    Job& j = jobs_.front();
    // Joins the checksums of neighbouring blocks without reading the text again. It needs the
    // length of the block, so this has to happen before the block is cleared.
    out_.crc = static_cast<std::uint32_t>(crc32_combine(out_.crc, j.crc, static_cast<z_off_t>(j.block.size())));
    out_.size += j.block.size();
    out_.pieces.push_back(std::move(j.deflated));
    j.block.clear();
    spare_.push_back(std::move(j.block));
    jobs_.pop_front();
  }
}

// Queues a full block and gives the caller an empty one with its memory already reserved. While
// all places are taken it waits, which limits how far the text can run ahead of the compression.
void PartDeflater::handOver(std::string& block) {
  std::string dictionary = std::move(dictionary_);
  // Keeps the last 32 KiB for the block that follows: of 100000 bytes, those from 67232 on; a
  // shorter block is kept whole. This must be done before the block is moved into the job.
  dictionary_.assign(block, block.size() > kWindow ? block.size() - kWindow : 0, kWindow);
  std::unique_lock lock(mutex_);
  // A few blocks in flight keep all threads busy without holding the part in memory.
  changed_.wait(lock, [&] {
    collectDone();
    return jobs_.size() < 2 * threads_ || failure_;
  });
  if (failure_) std::rethrow_exception(failure_);
  Job& job = jobs_.emplace_back();
  job.block = std::move(block);
  job.dictionary = std::move(dictionary);
  if (!spare_.empty()) {
    block = std::move(spare_.back());
    spare_.pop_back();
  } else {
    block = std::string();
    block.reserve(kBlockSize + kBlockSize / 4);
  }
  // Threads are started one per call and only while there are more jobs than workers, so a part of
  // few blocks does not pay for all of them.
  if (workers_.size() < threads_ && workers_.size() < jobs_.size()) {
    try {
      workers_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the threads running go on, or this one does the work.
    }
  }
  // With no worker at all the job would never be taken, so the calling thread compresses it here.
  if (workers_.empty()) {
    job.taken = true;
    lock.unlock();
    Deflater deflater(level_);
    job.crc = crcOf(job.block);
    deflater.block(job.dictionary, job.block, false, job.deflated);
    lock.lock();
    job.done = true;
  }
  lock.unlock();
  changed_.notify_all();
}

// Waits for the queued blocks, ends the workers and compresses the rest as the closing block. That
// block is needed even when last is empty, since it ends the deflate stream. The result is moved
// out, so this can be called only once.
DeflatedPart PartDeflater::finish(std::string last) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      collectDone();
      return jobs_.empty() || failure_;
    });
  }
  stop();
  // The workers have been joined, so failure_ and out_ can be used without the lock from here on.
  if (failure_) std::rethrow_exception(failure_);
  Deflater deflater(level_);
  deflater.block(dictionary_, last, true, out_.pieces.emplace_back());
  out_.crc = static_cast<std::uint32_t>(crc32_combine(out_.crc, crcOf(last), static_cast<z_off_t>(last.size())));
  out_.size += last.size();
  return std::move(out_);
}

// --- Reader

namespace {
// An encrypted workbook is a compound file (the container of the old binary formats)
// that holds the package encrypted in a stream named "EncryptionInfo".
void refuseCompoundFile(std::string_view bytes) {
  static constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // The length is given explicitly because the name is stored with a zero after each letter, and a
  // plain literal would end at the first of them.
  static constexpr std::string_view kEncryptionInfo("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
  if (!bytes.starts_with(kCompoundFile)) return;
  if (bytes.find(kEncryptionInfo) != std::string_view::npos)
    throw ETolvaException(TError::Err_Unable_Read_File,
                          {"The workbook is encrypted with a password; save it without a password to read it"});
  throwBrokenPackage("it is an older binary spreadsheet file, not an XLSX package");
}
}  // namespace

ZipReader::ZipReader(std::string_view bytes, const ZipLimits& limits) : limits_(limits) {
  // Comes before the zip checks so that an encrypted or old binary workbook gets its own message
  // instead of a general one about damage.
  refuseCompoundFile(bytes);
  if (bytes.size() < 22) throwBrokenPackage("the file is too short");
  zip_error_t err;
  zip_error_init(&err);
  // The bytes are not copied, so the caller must keep them alive and unchanged as long as the
  // reader exists.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) throwBrokenPackage(errorText(&err));
  // No ZIP_CHECKCONS: it refuses packages that differ harmlessly between local and
  // central headers, which other programs write and read; the caps below and the
  // checksums of every part read still hold.
  archive_ = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!archive_) {
    zip_source_free(src);
    std::string reason = errorText(&err);
    zip_error_fini(&err);
    throwBrokenPackage(reason);
  }
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0) throwBrokenPackage("the zip directory cannot be read");
  // Checked before the names are stored, so an enormous directory does not cost memory first.
  if (static_cast<std::uint64_t>(count) > limits_.maxEntries)
    throwTooLarge("the package has " + std::to_string(count) + " entries, more than " +
                  std::to_string(limits_.maxEntries));
  names_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // An entry without a readable name is stored as an empty one, which keeps the positions in
    // names_ equal to the zip indexes that find returns.
    std::string& n = names_.emplace_back(name ? name : "");
    // Some writers name entries with backslashes ("xl\workbook.xml"); part names use '/'.
    std::replace(n.begin(), n.end(), '\\', '/');
  }
  asked_.assign(names_.size(), 0);
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

// Accepts "/xl/workbook.xml" as well as "xl/workbook.xml" and ignores case. Of several entries
// with the same name the first is found; -1 means none.
std::int64_t ZipReader::find(std::string_view name) const {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (sameName(names_[i], name)) return static_cast<std::int64_t>(i);
  return -1;
}

bool ZipReader::has(std::string_view name) const { return find(name) >= 0; }

// Only tryRead, and read through it, marks an entry as asked for; has and find leave it listed
// here.
std::vector<std::string> ZipReader::unreadNames() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!asked_[i]) out.push_back(names_[i]);
  return out;
}

std::string ZipReader::read(std::string_view name) {
  std::string out;
  if (!tryRead(name, out)) throwBrokenPackage("the part " + std::string(name) + " is missing");
  return out;
}

// Returns false only when the part does not exist; damage, encryption and exceeded limits throw.
// read turns a missing part into an error too, so this one is for optional parts.
bool ZipReader::tryRead(std::string_view name, std::string& out) {
  const std::int64_t index = find(name);
  if (index < 0) return false;
  asked_[static_cast<std::size_t>(index)] = 1;
  const std::string partName(name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) < 0)
    throwBrokenPackage(partName + ": " + zip_strerror(archive_));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw ETolvaException(TError::Err_Unable_Read_File,
                          {"The workbook is encrypted with a password (" + partName + "); save it without a password to read it"});
  const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  // Called once with the declared size and then with the real one as it grows. totalRead_ holds
  // only the parts finished before, so the present part's size is added to it.
  auto checkSize = [&](std::uint64_t size) {
    if (size > limits_.maxPartSize)
      throwTooLarge(partName + " unpacks to more than " + std::to_string(limits_.maxPartSize >> 20) + " MiB");
    if (totalRead_ + size > limits_.maxTotalSize)
      throwTooLarge("the package unpacks to more than " + std::to_string(limits_.maxTotalSize >> 20) + " MiB");
    // Small parts are exempt, since short repetitive XML can shrink a great deal quite normally.
    // An unknown packed size of 0 skips the test and avoids dividing by zero.
    if (size > (1u << 20) && packed > 0 && static_cast<double>(size) / static_cast<double>(packed) > limits_.maxCompressionRatio)
      throwBrokenPackage(partName + " is compressed beyond any real workbook (a zip bomb?)");
  };
  // Refuses a part by its declared size before anything is opened or reserved.
  checkSize(declared);

  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throwBrokenPackage(partName + ": " + zip_strerror(archive_));
  // Closes the entry on every way out, including the exceptions that checkSize and the read errors
  // throw inside the loop.
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{file};

  out.clear();
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, limits_.maxPartSize)));
  char buf[64 * 1024];
  for (;;) {
    zip_int64_t n = zip_fread(file, buf, sizeof buf);
    if (n < 0) throwBrokenPackage(partName + ": " + zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    checkSize(out.size());  // the directory's sizes are not trusted
  }
  if (out.size() != declared) throwBrokenPackage(partName + " has a wrong size in the zip directory");
  // Counted only when the part is complete; reading the same part twice counts twice towards the
  // total.
  totalRead_ += out.size();
  return true;
}

}  // namespace workbook::detail
