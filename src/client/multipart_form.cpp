// Encoder and decoder of multipart/form-data bodies.
#include "client/multipart_form.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstdio>

#include "foundation/char_classes.h"

namespace {
// Each byte becomes two digits, so the boundary is 13 + 16 = 29 characters, within the 70 that
// MIME allows. EncodeMultipart does not search the contents for it and relies on the random digits
// to keep it from occurring there.
std::string NewBoundary() {
  unsigned char b[8] = {};
  RAND_bytes(b, sizeof b);
  std::string boundary = "TolvaBoundary";
  // Two digits and the terminating NUL that snprintf writes.
  char hex[3];
  for (unsigned char c : b) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    boundary += hex;
  }
  return boundary;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters for bytes above 0x7F: where char is signed they would be
  // negative, which tolower does not accept.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Value of a parameter such as name="x" or boundary=y inside a header value.
std::string Parameter(std::string_view header, std::string_view key) {
  // The search runs on a lower-cased copy, but the value is cut from the original header, so its
  // case survives. Lowering works byte by byte, which keeps the offsets equal in both. The key
  // itself must be given in lower case.
  const std::string lower = Lower(header);
  const std::string wanted = std::string(key) + "=";
  std::size_t at = 0;
  while ((at = lower.find(wanted, at)) != std::string::npos) {
    // A match counts only at the start or after a space or semicolon. In form-data; filename="a";
    // name="b" the key name first matches inside filename=, where the character before is "e", so
    // the search goes on to the real one.
    if (at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ';') break;
    at += wanted.size();
  }
  if (at == std::string::npos) return {};
  std::string_view rest = header.substr(at + wanted.size());
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    // A quoted value may contain semicolons. Without a closing quote, find gives npos and the
    // whole rest is taken.
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(TrimWhiteSpace(rest.substr(0, rest.find(';'))));
}
}  // namespace

TMultipartSection TextField(std::string name, std::string value) {
  // The values follow the member order of TMultipartSection. The three empty ones make
  // EncodeMultipart write a Content-Disposition line and no other header.
  return {std::move(name), {}, {}, {}, std::move(value)};
}

TMultipartBody EncodeMultipart(const std::vector<TMultipartSection>& sections) {
  const std::string boundary = NewBoundary();
  TMultipartBody out;
  out.contentType = "multipart/form-data; boundary=" + boundary;
  for (const auto& s : sections) {
    out.body += "--" + boundary + "\r\n";
    out.body += "Content-Disposition: form-data; name=\"" + s.name + "\"";
    if (!s.fileName.empty()) out.body += "; filename=\"" + s.fileName + "\"";
    out.body += "\r\n";
    if (!s.contentType.empty()) out.body += "Content-Type: " + s.contentType + "\r\n";
    if (!s.transferEncoding.empty())
      out.body += "Content-Transfer-Encoding: " + s.transferEncoding + "\r\n";
    out.body += "\r\n";
    out.body += s.content;
    // This line break belongs to the delimiter that follows, not to the content; DecodeMultipart
    // searches for both together and so gives the content back without it.
    out.body += "\r\n";
  }
  out.body += "--" + boundary + "--\r\n";
  return out;
}

std::vector<TMultipartSection> DecodeMultipart(std::string_view contentType, std::string_view body) {
  if (Lower(contentType).find("multipart/") == std::string::npos) return {};
  const std::string boundary = Parameter(contentType, "boundary");
  if (boundary.empty()) return {};
  const std::string delimiter = "--" + boundary;
  std::vector<TMultipartSection> sections;
  // Text before the first delimiter is skipped.
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return {};
  while (true) {
    at += delimiter.size();
    // The position never passes the end of the body, because the delimiter was found just before
    // it; substr therefore cannot throw and at worst gives a shorter text that fails both tests.
    if (body.substr(at, 2) == "--") return sections;  // closing delimiter
    if (body.substr(at, 2) != "\r\n") return {};
    at += 2;
    const auto headerEnd = body.find("\r\n\r\n", at);
    if (headerEnd == std::string_view::npos) return {};
    TMultipartSection section;
    std::string_view headers = body.substr(at, headerEnd - at);
    while (!headers.empty()) {
      const auto eol = headers.find("\r\n");
      const std::string_view line = headers.substr(0, eol);
      // The last header line has no line break left, since the block was cut before the empty
      // line; the rest is then removed whole, which ends the loop.
      headers.remove_prefix(eol == std::string_view::npos ? headers.size() : eol + 2);
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string key = Lower(TrimWhiteSpace(line.substr(0, colon)));
      const std::string_view value = TrimWhiteSpace(line.substr(colon + 1));
      if (key == "content-disposition") {
        section.name = Parameter(value, "name");
        section.fileName = Parameter(value, "filename");
      } else if (key == "content-type") {
        section.contentType = std::string(value);
      } else if (key == "content-transfer-encoding") {
        section.transferEncoding = std::string(value);
      }
    }
    const auto contentStart = headerEnd + 4;
    // The delimiter counts only after a line break, so "--B" in the middle of a content line does
    // not end the section. For empty content the match lies at contentStart itself.
    const auto next = body.find("\r\n" + delimiter, contentStart);
    // A section without a following delimiter discards those already read: the caller gets the
    // complete body or nothing.
    if (next == std::string_view::npos) return {};
    section.content = std::string(body.substr(contentStart, next - contentStart));
    sections.push_back(std::move(section));
    // Steps over the line break only, so that the position is at the "--" the loop start expects.
    at = next + 2;
  }
}
