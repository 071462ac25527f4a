// File transfers: uploads in parts on "api/upload/" and "downloadfile" on
// "api/download/".
#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include "client/multipart_form.h"
#include "client/service_answer.h"
#include "foundation/crc32c.h"
#include "service_call.h"
#include "service_files.h"
#include "upload_store.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw TRefusal(500, "download: compression failed");
  out.resize(size);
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
  if (*size > kUploadPartSize) return ErrorResponse(413, "upload: a part holds at most 262144 bytes");

  const std::string crc = Crc32cText(Crc32c(file->content));
  // A part that arrived damaged is not stored; the echo tells the client to resend it.
  const bool intact = crc == crcText && file->content.size() == *size;
  const auto stored = service.Uploads().StorePart(owner, name, *part, file->content, intact);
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
  const auto multipart = EncodeMultipart({{"file", name, "deflate", {}, Deflate(ReadFile(path))}});
  TServiceResponse r;
  r.contentType = multipart.contentType;
  r.body = multipart.body;
  r.json = false;
  return r;
}
