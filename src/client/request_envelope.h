// The request envelope of the data service: one JSON object with the members
// "function", "user", "ur", "lic", "lang", "ver", "os", "log", "data" in this
// order and, for record saves, a trailing "upload" object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

struct TEnvelopeFields {
  std::string function;
  std::string user;
  std::int64_t rights = 0;  // "ur": bit n set when right n is held
  std::string lic;          // customer code
  std::string lang;         // data language code
  std::string version;      // "ver"
  std::string os;           // system description + home-mode suffix
  int log = 1;
};

// The envelope with the literal "%" standing between the brackets of "data";
// callers put their payload in its place with InsertPayload.
std::string BuildRequestEnvelope(const TEnvelopeFields& fields);

// Puts the payload text, unchanged, in place of the "%" of "data":[%].
std::string InsertPayload(const std::string& envelope, std::string_view payload);

// Appends the member "upload" holding the object text (a record save's file
// list, an array of objects, is taken too). Throws ETolvaException
// (Err_data_parse) when the text is neither a JSON object nor an array.
std::string AppendUpload(const std::string& envelope, std::string_view uploadObject);

// The home-mode suffix of "os": page 0 " DeM", 1 " DeS", 2 " DeD", other pages
// " HTML"; no page switcher (nothing) " DeI".
std::string HomeModeSuffix(std::optional<int> page);

// An envelope as the service reads it.
struct TParsedEnvelope {
  TEnvelopeFields fields;
  boost::json::array data;
  std::optional<boost::json::value> upload;  // an object or an array
};

// Strict reading of a request body. Throws ETolvaException (Err_data_parse)
// with a clear text for malformed JSON, a missing member or a member of the
// wrong type.
TParsedEnvelope ParseRequestEnvelope(std::string_view body);
