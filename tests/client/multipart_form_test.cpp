// multipart/form-data round trips and refusals.
#include <gtest/gtest.h>

#include "client/multipart_form.h"

// Encodes a form of one file and two text fields, then decodes it with the content type the
// encoder returned, since that header carries the boundary. Input that cannot be split gives an
// empty list and no exception.
TEST(MultipartForm, RoundTripKeepsBinaryContentAndFields) {
  // The explicit length keeps what follows the inner NUL; 12 is the 11 written bytes plus the
  // literal's closing NUL.
  std::string binary("\r\n--x\0\xff\r\n\r\n", 12);
  const auto encoded = EncodeMultipart({{"file", "demo.ABC.pdf", "application/pdf",
                                         "application/octet-string", binary},
                                        TextField("part", "0"), TextField("crc", "00AB12CD")});
  EXPECT_EQ(encoded.contentType.rfind("multipart/form-data; boundary=TolvaBoundary", 0), 0u);
  const auto sections = DecodeMultipart(encoded.contentType, encoded.body);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].name, "file");
  EXPECT_EQ(sections[0].fileName, "demo.ABC.pdf");
  EXPECT_EQ(sections[0].contentType, "application/pdf");
  EXPECT_EQ(sections[0].transferEncoding, "application/octet-string");
  EXPECT_EQ(sections[0].content, binary);
  EXPECT_EQ(sections[1].name, "part");
  EXPECT_EQ(sections[1].content, "0");
  EXPECT_EQ(sections[2].content, "00AB12CD");
}

TEST(MultipartForm, MalformedGivesNoSections) {
  const auto good = EncodeMultipart({TextField("a", "b")});
  EXPECT_TRUE(DecodeMultipart("application/json", good.body).empty());
  // Right type, but no boundary to split at.
  EXPECT_TRUE(DecodeMultipart("multipart/form-data", good.body).empty());
  EXPECT_TRUE(DecodeMultipart(good.contentType, good.body.substr(0, good.body.size() / 2)).empty());
  EXPECT_TRUE(DecodeMultipart(good.contentType, "").empty());
}
