// Uploads in checked parts and downloads of multipart answers.
#include "client/transfer_threads.h"

#include <boost/json.hpp>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/multipart_form.h"
#include "client/request_envelope.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "foundation/crc32c.h"
#include "foundation/log.h"
#include "foundation/text_editing.h"
#include "foundation/unique_id.h"
#include "platform/mapped_file.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
constexpr int kTransferTimeoutMs = 30000;

// The MIME type of a file from its first bytes and its extension.
std::string MimeTypeOf(const std::string& path, std::string_view head) {
  // Signatures are tested before the extension, so a PNG saved as "scan.pdf" still gives
  // image/png. A head shorter than a signature just fails to match, because substr clamps the
  // length.
  if (head.substr(0, 8) == "\x89PNG\r\n\x1a\n") return "image/png";
  if (head.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (head.substr(0, 4) == "GIF8") return "image/gif";
  if (head.substr(0, 4) == "%PDF") return "application/pdf";
  std::string ext = fs::path(path).extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which non-ASCII extension bytes can have.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".bmp") return "image/bmp";
  if (ext == ".pdf") return "application/pdf";
  return "application/octet-stream";
}

// Anything that is not a JSON object gives an empty object. The member lookups then find nothing,
// and AfterProcess treats the echo as unconfirmed instead of throwing.
json::object AnswerObject(const std::string& result) {
  json::error_code ec;
  json::value v = json::parse(StripBrackets(result), ec);
  if (ec || !v.is_object()) return {};
  return std::move(v.as_object());
}

// Gives no value when the member is missing or is not an integer. A size sent as the text "500"
// therefore counts as absent.
std::optional<std::int64_t> IntegerMember(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->as_uint64());
  return std::nullopt;
}

std::string TextMember(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// zlib stream to bytes, refusing more than the cap.
bool Inflate(std::string_view in, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buffer[65536];
  int rc = Z_OK;
  out.clear();
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // zlib reports damaged data and calls without progress through other codes. They leave the
    // loop with rc unequal to Z_STREAM_END, so the function gives false.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    // The cap is tested after each block of at most 65536 bytes, so a small stream that expands
    // enormously is stopped soon after crossing it rather than after filling memory.
    if (out.size() > kMaxInflatedDownload) {
      rc = Z_MEM_ERROR;
      break;
    }
    // Input used up while the output block still has room means nothing more can come. With a full
    // block, zlib may still hold output, so the loop goes round again.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated stream
  }
  inflateEnd(&z);
  // Only a stream that reached its end marker counts. On false, out may hold a partial result that
  // the caller must not use.
  return rc == Z_STREAM_END;
}

}  // namespace

// Parts and the whole file go through this one function, so the texts echoed by the service can be
// compared directly with the stored ones.
std::string UploadChecksum(std::string_view bytes) { return Crc32cText(Crc32c(bytes)); }

// ---- upload ----

TUploadThread::TUploadThread(IServiceTables& tables, bool callerWaits, const TWindowHandle& progressWindow,
                             std::uint8_t uploadTag, const std::string& localPath)
    : THTTPThread(tables, 0, kTransferTimeoutMs), callerWaits_(callerWaits), uploadTag_(uploadTag) {
  SetTokenClaims(ClaimsOf(tables.CustomerCode()));
  SetEndpoint(static_cast<int>(TServiceEndpoint::Upload));
  SetProgressWindow(progressWindow, WM_UPLOAD_PROGRESS);
  // The extension keeps its dot: "a.pdf" gives the customer code, ".", the identifier and ".pdf".
  // AfterProcess later looks for this exact name in each answer.
  remoteName_ = tables.CustomerCode() + "." + NewUniqueID() + fs::path(localPath).extension().string();
  // The split must be finished before Start, because the service thread reads parts_, mimeType_
  // and file_ without a lock.
  SplitFile(localPath);
  SetFunctionName("upload");
  SetState(TServiceResult::Request);
  SetRequest(localPath);  // only a sign that there is work
  Start();
  Signal();
}

// The thread is stopped before parts_ and file_ are destroyed, as its hooks cut the request bodies
// from them.
TUploadThread::~TUploadThread() { Stop(); }

void TUploadThread::SplitFile(const std::string& path) {
  try {
    file_ = MappedFile::Open(path);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, ClassName(), "cannot read " + path + ": " + e.what());
  }
  // An unreadable or empty file leaves fileOK_ false and parts_ empty. BeforeProcess then reports
  // the failure instead of sending anything.
  if (!file_ || file_->Size() == 0) return;
  const std::string_view data = file_->Data();
  totalSize_ = data.size();
  fileCRC_ = UploadChecksum(data);
  mimeType_ = MimeTypeOf(path, data.substr(0, 16));
  // PNG, JPEG and GIF data is already compressed, so compression is switched off for every image
  // type, BMP included.
  compressed_ = mimeType_.find("image") == std::string::npos;
  SetCompress(compressed_);
  // The last part takes the remainder. With parts of 262144 bytes, a file of 600000 bytes gives
  // offsets 0, 262144 and 524288, and the last part has 75712 bytes.
  for (std::size_t offset = 0; offset < data.size(); offset += kUploadPartSize) {
    TUploadPart part;
    part.offset = offset;
    part.size = std::min(kUploadPartSize, data.size() - offset);
    part.crc = UploadChecksum(data.substr(offset, part.size));
    parts_.push_back(std::move(part));
  }
  fileOK_ = true;
}

std::string TUploadThread::WaitResult() {
  // A running upload moves between both states: Uploading after a confirmed part, Request for a
  // resend. Waiting on one alone would return in the middle of the transfer.
  if (WaitWhile({TServiceResult::Request, TServiceResult::Uploading}) == TServiceResult::Cancel) return {};
  return State() == TServiceResult::Ok ? GetResult() : std::string();
}

void TUploadThread::BeforeProcess() {
  // The local path set by the constructor only marks work and must not go out as a body, so it is
  // cleared before the real part is built.
  ClearRequest();
  if (!fileOK_) {
    KeepState(TServiceResult::Error);
    ModifyProgress([](TThreadProgressInfo& p) {
      p.Position = 2;
      p.Total = 20;
      p.State = static_cast<std::uint8_t>(TServiceResult::Error);
      p.Kind = pkFailed;
    });
    PostProgress();
    return;
  }
  // Finish sets the index to -1, so a finished upload builds no further body. The test also guards
  // the parts_ access below.
  if (partIndex_ < 0) return;
  const TUploadPart& part = parts_[static_cast<std::size_t>(partIndex_)];
  // The body holds a copy of one slice of the mapped file. Its part, size and crc fields are the
  // values AfterProcess expects back in the echo.
  const auto body = EncodeMultipart({{"file", remoteName_, mimeType_, "application/octet-string",
                                      std::string(file_->Data().substr(part.offset, part.size))},
                                     TextField("part", std::to_string(partIndex_)),
                                     TextField("size", std::to_string(part.size)),
                                     TextField("crc", part.crc)});
  SetContentType(body.contentType);
  SetRequest(body.body);
}

// Single exit for an upload that has ended, well or badly. Only Ok keeps the result text, so the
// caller must put the remote name there before calling.
void TUploadThread::Finish(TServiceResult state, std::string& result, TServiceResult& outState) {
  partIndex_ = -1;
  outState = state;
  KeepState(state);
  if (state != TServiceResult::Ok) result.clear();
  ClearRequest();
}

void TUploadThread::AfterProcess(std::string& result, TServiceResult& state) {
  const int status = Exchange().httpStatus;
  // The status is tested first: a 409 asks for the same part again whatever the answer's text
  // says. partIndex_ stays as it is, so BeforeProcess rebuilds that part.
  if (status == 409) {
    if (retryCount_ >= kUploadRetries) {
      Finish(TServiceResult::Conflict, result, state);
    } else {
      ++retryCount_;
      state = TServiceResult::Request;
      Requeue(TServiceResult::Request);  // the same part again
    }
  } else if (state == TServiceResult::NoConnection) {
    Finish(TServiceResult::Conflict, result, state);
  } else if (result.find(remoteName_) == std::string::npos) {
    // An answer that does not name this upload's file ends it without a resend.
    Finish(TServiceResult::Error, result, state);
  } else {
    const json::object echo = AnswerObject(result);
    const auto part = IntegerMember(echo, "part");
    const auto size = IntegerMember(echo, "size");
    // The order of the tests matters: the optionals are checked before they are read, and the
    // index is checked against parts_ before it selects an element.
    const bool confirmed = part && *part == partIndex_ && partIndex_ >= 0 &&
                           static_cast<std::size_t>(partIndex_) < parts_.size() &&
                           TextMember(echo, "crc") == parts_[partIndex_].crc && size &&
                           static_cast<std::size_t>(*size) == parts_[partIndex_].size;
    // The last confirmed part fails this test and goes on to the check of the whole file.
    if (confirmed && static_cast<std::size_t>(partIndex_) + 1 < parts_.size()) {
      ++partIndex_;
      state = TServiceResult::Uploading;
      // The echo of a single part must not be taken for the upload's result.
      result.clear();
      const double step = parts_.size() > 1 ? 100.0 / static_cast<double>(parts_.size() - 1) : 100.0;
      ModifyProgress([&](TThreadProgressInfo& p) {
        p.Caption.clear();
        p.State = static_cast<std::uint8_t>(TServiceResult::Uploading);
        p.Event = uploadTag_;
        // With five parts the step is 25: confirming part 0 reports 25, and 100 is reached when
        // the last part is queued, before its own confirmation.
        p.Position = std::lround(step * partIndex_);
        p.Total = 100;
        p.Kind = pkProgress;
      });
      PostProgress();
      Requeue(TServiceResult::Uploading);
      return;
    }
    if (confirmed) {
      // A whole file that differs from what was sent is no success.
      const auto sizeAll = IntegerMember(echo, "sizeall");
      // These compare against the checksum and size SplitFile took over the whole file, so parts
      // that were each confirmed but joined wrongly are still caught.
      const bool whole = TextMember(echo, "crcall") == fileCRC_ && sizeAll &&
                         static_cast<std::uint64_t>(*sizeAll) == totalSize_;
      if (whole) {
        result = remoteName_;
        Finish(TServiceResult::Ok, result, state);
      } else {
        TTolvaLog::Write(TLogLevel::HTTP, ClassName(), "the service confirmed another file than " + remoteName_);
        Finish(TServiceResult::Error, result, state);
      }
    } else if (retryCount_ >= kUploadRetries) {
      Finish(TServiceResult::Error, result, state);
    } else {
      // The counter is not reset when a part is confirmed. One 409 on part 0 and one bad echo on
      // part 3 use up both resends, and the next failure ends the upload.
      ++retryCount_;
      state = TServiceResult::Request;
      Requeue(TServiceResult::Request);
      return;
    }
  }
  // Confirmed parts and resends after a bad echo have returned above. A caller blocked in
  // WaitResult takes the result from there, so the record is filled only when nobody waits.
  if (!callerWaits_) {
    ModifyProgress([&](TThreadProgressInfo& p) {
      p.Caption = result;
      p.State = static_cast<std::uint8_t>(state);
      p.Event = uploadTag_;
      p.Position = 0;
      p.Total = 5;
    });
  }
}

// ---- download ----

TDownloadThread::TDownloadThread(IServiceTables& tables, bool quiet, const TWindowHandle& progressWindow,
                                 const std::string& targetPath, const std::string& payload, const std::string& key)
    : THTTPThread(tables, 0, kTransferTimeoutMs), quiet_(quiet), targetPath_(targetPath), key_(key) {
  SetTokenClaims(ClaimsOf(tables.CustomerCode()));
  SetRawAnswer(true);
  SetEndpoint(static_cast<int>(TServiceEndpoint::Download));
  SetKeepAlive(false);
  SetProgressWindow(progressWindow, WM_DOWNLOAD_PROGRESS);
  Start();
  // The token's subject is "download"; the envelope names "downloadfile".
  SetState(TServiceResult::Request);
  const std::string envelope = InsertPayload(tables.BuildRequest("downloadfile", std::string(), 1), payload);
  SetFunctionName("download");
  // The thread is already running, so the request text is set last, once the state and function
  // name are in place. The Request state also makes a WaitResult called right after construction
  // wait.
  SetRequest(envelope);
}

TDownloadThread::~TDownloadThread() { Stop(); }

std::string TDownloadThread::WaitResult() {
  if (WaitWhile({TServiceResult::Request}) == TServiceResult::Cancel) return {};
  return State() == TServiceResult::Ok ? GetResult() : std::string();
}

void TDownloadThread::AfterProcess(std::string& result, TServiceResult& state) {
  const int status = Exchange().httpStatus;
  // Shared failure path: it clears the result so that WaitResult gives no path, and stores the
  // given number in Total. That is 5 when the content could not be inflated or written, and 73 at
  // the other calls.
  const auto fail = [&](std::int64_t total) {
    state = TServiceResult::Error;
    KeepState(state);
    result.clear();
    ModifyProgress([&](TThreadProgressInfo& p) { p.Total = total; });
  };
  if (status == 404 || state == TServiceResult::NoConnection) {
    fail(73);
  } else if (!result.empty()) {
    ModifyProgress([](TThreadProgressInfo& p) {
      p.Kind = pkProgress;
      p.Position = 70;
    });
    PostProgress();
    // The header is needed for decoding because a multipart Content-Type carries the boundary that
    // separates the sections.
    const std::string contentType = ResponseHeaderValue(Exchange().responseHeaders, "Content-Type");
    const auto sections = DecodeMultipart(contentType, result);
    // Sections are tested before the search for "ER204", so a file whose own bytes contain that
    // text is not taken for a missing one. Only the first section is written.
    if (!sections.empty()) {
      std::string content;
      bool ok = true;
      if (sections[0].contentType == "deflate") ok = Inflate(sections[0].content, content);
      else content = sections[0].content;
      if (ok) {
        std::error_code ec;
        // The error code is not examined here: if the folder is missing, the stream fails to open
        // and ok becomes false below.
        fs::create_directories(fs::path(targetPath_).parent_path(), ec);
        std::ofstream out(targetPath_, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffered bytes, so a full disk may show only now. The stream must be
        // tested after the close, not before.
        out.close();
        ok = static_cast<bool>(out);
      } else {
        TTolvaLog::Write(TLogLevel::HTTP, ClassName(), "damaged or oversized file in the answer: " + targetPath_);
      }
      if (ok) {
        result = targetPath_;
        state = TServiceResult::Ok;
        KeepState(state);
      } else {
        fail(5);
      }
    } else if (result.find("ER204") != std::string::npos) {
      // The service does not have the file: the caller gets no path.
      TTolvaLog::Write(TLogLevel::HTTP, ClassName(), "file missing on the service: " + targetPath_);
      fail(73);
    } else {
      try {
        const TParsedAnswer parsed = ParseServiceAnswer(result, {ClassName(), status, {}, false});
        state = parsed.state == TServiceResult::Ok ? TServiceResult::Error : parsed.state;
      } catch (const std::exception&) {
        state = TServiceResult::Error;
      }
      // A download that wrote nothing is no success.
      fail(73);
    }
  } else {
    fail(73);
  }
  ClearRequest();
  // quiet_ holds back only these closing fields. The post at position 70 and the Total set by fail
  // happen either way.
  if (!quiet_)
    ModifyProgress([&](TThreadProgressInfo& p) {
      p.Caption = targetPath_;
      p.Detail = key_.empty() ? targetPath_ : key_;
      p.State = static_cast<std::uint8_t>(state);
    });
}
