// File transfers: uploads in parts on "api/upload/" and "downloadfile" on
// "api/download/".
#include <boost/json.hpp>
#include <fstream>
#include <zlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "client/multipart_form.h"
#include "client/service_answer.h"
#include "foundation/crc32c.h"
#include "foundation/text_editing.h"
#include "service_call.h"
#include "service_files.h"
#include "upload_store.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// The file deflated (a zlib stream) into an unlinked scratch file, chunk by
// chunk: a download never holds the whole file in memory.
std::shared_ptr<TStreamedFile> DeflateToScratch(const fs::path& path, const fs::path& scratch) {
  auto out = std::make_shared<TStreamedFile>();
  fs::create_directories(scratch);
  std::string name = (scratch / "download-XXXXXX").string();
  out->fd = ::mkstemp(name.data());
  if (out->fd < 0) throw TRefusal(500, "download: no room for the compressed file");
  ::unlink(name.c_str());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TRefusal(500, "download: the file cannot be read");
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw TRefusal(500, "download: compression failed");
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
  std::vector<char> raw(1 << 16), packed(1 << 16);
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    if (in.bad()) throw TRefusal(500, "download: the file cannot be read");
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(in.gcount());
    flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) throw TRefusal(500, "download: compression failed");
      const std::size_t have = packed.size() - z.avail_out;
      for (std::size_t done = 0; done < have;) {
        const auto n = ::write(out->fd, packed.data() + done, have - done);
        if (n <= 0) throw TRefusal(500, "download: no room for the compressed file");
        done += static_cast<std::size_t>(n);
      }
      out->size += have;
    } while (z.avail_out == 0);
  }
  return out;
}

std::optional<std::uint64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}
}  // namespace

std::string UploadSender(const json::object& claims) {
  auto claim = [&](const char* name) {
    const auto* v = claims.if_contains(name);
    return v && v->is_string() ? LowerUTF8(v->as_string()) : std::string();
  };
  const std::string lic = claim("lic"), user = claim("user");
  return lic.empty() && user.empty() ? std::string() : lic + "/" + user;
}

// Body: multipart with the file section (file name = remote name) and the
// fields "part", "size", "crc". The answer echoes what arrived and the
// checksum and size of the whole file so far ("crcall", "sizeall").
TServiceResponse HandleUpload(TDataService& service, const TServiceRequest& request,
                              const json::object& claims) {
  const auto sections = DecodeMultipart(request.contentType, request.body);
  if (sections.empty()) return ErrorResponse(400, "upload: not a multipart/form-data body");
  const TMultipartSection* file = nullptr;
  std::string partText, sizeText, crcText;
  for (const auto& s : sections) {
    if (!s.fileName.empty()) file = &s;
    else if (s.name == "part") partText = s.content;
    else if (s.name == "size") sizeText = s.content;
    else if (s.name == "crc") crcText = s.content;
  }
  if (!file) return ErrorResponse(400, "upload: no file section");
  const auto part = Number(partText);
  const auto size = Number(sizeText);
  if (!part || !size || crcText.empty()) return ErrorResponse(400, "upload: \"part\", \"size\" and \"crc\" are needed");
  const std::string& name = file->fileName;
  const std::string owner(RemoteNameOwner(name));
  if (!SafeFileName(name) || !TServiceDatabase::ValidName(owner) || owner == kGlobalSchema ||
      !service.Database().SchemaExists(owner))
    return ErrorResponse(403, "upload: invalid remote file name \"" + name + "\"");
  // A token that names its customer uploads that customer's files only.
  if (const auto* lic = claims.if_contains("lic"); lic && (!lic->is_string() || lic->as_string() != owner))
    return ErrorResponse(403, "upload: the file belongs to another customer");
  // The upload belongs to who started it: a token must name its customer and
  // user, or any other token naming nobody could write over the file.
  const auto* user = claims.if_contains("user");
  if (!claims.contains("lic") || !user || !user->is_string() || user->as_string().empty())
    return ErrorResponse(403, "upload: the token names no customer and user");
  if (*size > kUploadPartSize) return ErrorResponse(413, "upload: a part holds at most 262144 bytes");

  const std::string crc = Crc32cText(Crc32c(file->content));
  // A part that arrived damaged is not stored; the echo tells the client to resend it.
  const bool intact = crc == crcText && file->content.size() == *size;
  const auto stored =
      service.Uploads().StorePart(owner, name, *part, file->content, intact, UploadSender(claims));
  if (stored.status != 200) return ErrorResponse(stored.status, stored.error);
  json::object echo;
  echo["file"] = name;
  echo["part"] = *part;
  echo["size"] = file->content.size();
  echo["crc"] = crc;
  echo["crcall"] = Crc32cText(stored.crcAll);
  echo["sizeall"] = stored.sizeAll;
  return OkAnswer(echo);
}

// data: [{"typ": kind folder, "file": name, "lic": account, "id": n}]. A
// found file comes back as multipart with one section of content type
// "deflate" (a zlib stream); a missing one as {"status":"ER204"}.
TServiceResponse FnDownloadFile(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string typ = TextOf(body, "typ");
  const std::string name = TextOf(body, "file");
  const std::string lic = TextOf(body, "lic");
  if (!IsServiceFileKind(typ)) throw TRefusal(400, "downloadfile: unknown kind \"" + typ + "\"");
  if (!SafeFileName(name)) throw TRefusal(400, "downloadfile: invalid file name");
  RequireReadable(call, lic);
  const fs::path path = call.service.FilesRoot() / lic / typ / name;
  if (!fs::is_regular_file(path)) {
    TServiceResponse r;
    r.body = R"({"status":"ER204"})";
    return r;
  }
  // The deflated file can be a little larger than the file: room for the
  // worst case is held until the answer has been sent.
  const std::string caller = call.caller.hasToken ? OperationOwner(call.caller) : "@" + call.request.peer;
  auto room = call.service.Scratch().Reserve(caller, compressBound(static_cast<uLong>(fs::file_size(path))) + 64);
  if (!room) throw TRefusal(503, "downloadfile: too many downloads are being sent; try again later");
  auto file = DeflateToScratch(path, call.service.ScratchDir());
  file->room = std::move(room);
  // The multipart form around an empty section: the content goes between.
  const auto multipart = EncodeMultipart({{"file", name, "deflate", {}, {}}});
  const std::string boundary = multipart.contentType.substr(multipart.contentType.find("boundary=") + 9);
  file->suffix = "\r\n--" + boundary + "--\r\n";
  file->prefix = multipart.body.substr(0, multipart.body.size() - file->suffix.size());
  TServiceResponse r;
  r.contentType = multipart.contentType;
  r.json = false;
  r.file = std::move(file);
  return r;
}
