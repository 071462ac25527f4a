// libzip behind RAII: package writing into memory, capped reading of parts.
#include "workbook/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <cctype>

#include "foundation/tolva_exception.h"

namespace workbook::detail {

void throwBrokenPackage(const std::string& reason) {
  throw ETolvaException(TError::Err_Unable_Read_File, {"The workbook file is damaged or not an XLSX file: " + reason});
}

namespace {
[[noreturn]] void throwWrite(const std::string& reason) {
  throw ETolvaException(TError::Err_report_create, {"The workbook could not be written: " + reason});
}

std::string errorText(zip_error_t* e) {
  std::string s = zip_error_strerror(e);
  return s;
}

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
  zip_source_keep(target_);
  archive_ = zip_open_from_source(target_, ZIP_TRUNCATE, &err);
  if (!archive_) {
    zip_source_free(target_);
    target_ = nullptr;
    throwWrite(errorText(&err));
  }
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
  if (target_) zip_source_free(target_);
}

void ZipWriter::add(const std::string& name, std::string bytes) {
  parts_.push_back(std::move(bytes));
  const std::string& data = parts_.back();
  zip_source_t* src = zip_source_buffer(archive_, data.data(), data.size(), 0);
  if (!src) throwWrite(zip_strerror(archive_));
  zip_int64_t index = zip_file_add(archive_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    throwWrite(zip_strerror(archive_));
  }
  // Small parts are not worth deflating.
  if (data.size() < 64)
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  else
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level_));
  zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), 315532800 + 86400 * 366, 0);
}

std::string ZipWriter::finish() {
  if (zip_close(archive_) < 0) {
    std::string reason = zip_strerror(archive_);
    throwWrite(reason);
  }
  archive_ = nullptr;
  parts_.clear();
  zip_stat_t st;
  if (zip_source_stat(target_, &st) < 0 || zip_source_open(target_) < 0)
    throwWrite(zip_error_strerror(zip_source_error(target_)));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_source_read(target_, out.data(), out.size());
  zip_source_close(target_);
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size) throwWrite("short read of the package");
  return out;
}

// --- Reader

namespace {
// An encrypted workbook is a compound file (the container of the old binary formats)
// that holds the package encrypted in a stream named "EncryptionInfo".
void refuseCompoundFile(std::string_view bytes) {
  static constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  static constexpr std::string_view kEncryptionInfo("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
  if (!bytes.starts_with(kCompoundFile)) return;
  if (bytes.find(kEncryptionInfo) != std::string_view::npos)
    throw ETolvaException(TError::Err_Unable_Read_File,
                          {"The workbook is encrypted with a password; save it without a password to read it"});
  throwBrokenPackage("it is an older binary spreadsheet file, not an XLSX package");
}
}  // namespace

ZipReader::ZipReader(std::string_view bytes, const ZipLimits& limits) : limits_(limits) {
  refuseCompoundFile(bytes);
  if (bytes.size() < 22) throwBrokenPackage("the file is too short");
  zip_error_t err;
  zip_error_init(&err);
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
  if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntries)
    throwBrokenPackage("too many entries (" + std::to_string(count) + ")");
  names_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    std::string& n = names_.emplace_back(name ? name : "");
    // Some writers name entries with backslashes ("xl\workbook.xml"); part names use '/'.
    std::replace(n.begin(), n.end(), '\\', '/');
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::int64_t ZipReader::find(std::string_view name) const {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (sameName(names_[i], name)) return static_cast<std::int64_t>(i);
  return -1;
}

bool ZipReader::has(std::string_view name) const { return find(name) >= 0; }

std::string ZipReader::read(std::string_view name) {
  std::string out;
  if (!tryRead(name, out)) throwBrokenPackage("the part " + std::string(name) + " is missing");
  return out;
}

bool ZipReader::tryRead(std::string_view name, std::string& out) {
  const std::int64_t index = find(name);
  if (index < 0) return false;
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
  auto checkSize = [&](std::uint64_t size) {
    if (size > limits_.maxPartSize)
      throwBrokenPackage(partName + " unpacks to more than " + std::to_string(limits_.maxPartSize >> 20) + " MiB");
    if (totalRead_ + size > limits_.maxTotalSize)
      throwBrokenPackage("the package unpacks to more than " + std::to_string(limits_.maxTotalSize >> 20) + " MiB");
    if (size > (1u << 20) && packed > 0 && static_cast<double>(size) / static_cast<double>(packed) > limits_.maxCompressionRatio)
      throwBrokenPackage(partName + " is compressed beyond any real workbook (a zip bomb?)");
  };
  checkSize(declared);

  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throwBrokenPackage(partName + ": " + zip_strerror(archive_));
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
  totalRead_ += out.size();
  return true;
}

}  // namespace workbook::detail
