// multipart/form-data bodies of uploads (one part of a file and its fields)
// and of download answers. Layout of an encoded body, CR LF line ends:
//   --B
//   Content-Disposition: form-data; name="<name>"[; filename="<file>"]
//   [Content-Type: <type>]
//   [Content-Transfer-Encoding: <encoding>]
//   <empty line>
//   <content>
//   --B ... --B--
// with B = "TolvaBoundary" + 16 random hexadecimal digits; the body's header is
// "Content-Type: multipart/form-data; boundary=B".
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TMultipartSection {
  std::string name;
  std::string fileName;          // empty for a text field
  std::string contentType;       // empty: none written
  std::string transferEncoding;  // empty: none written
  std::string content;
};

struct TMultipartBody {
  std::string contentType;  // "multipart/form-data; boundary=..."
  std::string body;
};

TMultipartBody EncodeMultipart(const std::vector<TMultipartSection>& sections);

// The sections of a body whose content type names its boundary; empty when the
// type is not multipart, has no boundary, or the body is malformed. Never throws.
std::vector<TMultipartSection> DecodeMultipart(std::string_view contentType, std::string_view body);

// A text field section.
TMultipartSection TextField(std::string name, std::string value);
