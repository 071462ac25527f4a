// Uploads and mail per customer: whose upload a part lands in, part numbers
// that would wrap the offset, appending without reading back, and quotas.
#include "service_fixture.h"
#include "upload_part.h"

#include <fstream>

#include "client/multipart_form.h"
#include "foundation/crc32c.h"

namespace json = boost::json;
namespace fs = std::filesystem;

// Sends upload parts and mails directly to the service object and checks the status, the reply and
// the stored file. The part number times the part size gives the place in the file, so a part sent
// again replaces what was there. WithQuotas has to run before the first request of a test, since
// it replaces the service.
class ServiceUploads : public ServiceFixture {
 protected:
  void WithQuotas(std::uint64_t upload, std::uint64_t mail) {
    // The old service goes first, because the new one works on the same folder dir_ and the two
    // must not have it open together.
    service_.reset();
    TServiceConfig config{dir_};
    config.uploadQuota = upload;
    config.mailQuota = mail;
    service_ = std::make_unique<TDataService>(config);
  }
};

TEST_F(ServiceUploads, APartLandsOnlyInItsOwnCustomersUpload) {
  const std::string remote = "demo.0001.pdf";
  ASSERT_EQ(Part(*service_, remote, 0, "demo's", UploadToken("demo", "admin")).status, 200);
  const auto r = Part(*service_, remote, 0, "acme's", UploadToken("acme", "bob"));
  EXPECT_EQ(r.status, 403) << r.body;
  std::ifstream in(service_->Uploads().PathOf("demo", remote));
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "demo's");
}

TEST_F(ServiceUploads, PartNumbersThatWouldWrapTheOffsetAreRefused) {
  const std::string remote = "demo.0002.pdf";
  ASSERT_EQ(Part(*service_, remote, 0, std::string(1000, 'x'), UploadToken()).status, 200);
  // With parts of 262144 bytes, which is 2^18, part 2^46 would start at 2^64 and part 2^50 at
  // 2^68. Both wrap to 0 in 64 bits, so without a bound the part could overwrite or cut the first
  // 1000 bytes.
  for (const std::uint64_t part : {std::uint64_t{1} << 46, std::uint64_t{1} << 50, std::uint64_t{999999999999999999}}) {
    const auto r = Part(*service_, remote, part, "y", UploadToken());
    EXPECT_EQ(r.status, 413) << part << " " << r.body;
  }
  EXPECT_EQ(fs::file_size(service_->Uploads().PathOf("demo", remote)), 1000u) << "the file was not cut";
}

TEST_F(ServiceUploads, PartsAppendAndAResentPartReplacesTheTail) {
  const std::string remote = "demo.0003.pdf";
  const std::string p0(262144, 'a'), p1(5000, 'b'), p1again(7000, 'c');
  ASSERT_EQ(Part(*service_, remote, 0, p0, UploadToken()).status, 200);
  ASSERT_EQ(Part(*service_, remote, 1, p1, UploadToken()).status, 200);
  const auto r = Part(*service_, remote, 1, p1again, UploadToken());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(Payload(r).as_object().at("sizeall").to_number<std::uint64_t>(), p0.size() + p1again.size());
  EXPECT_EQ(Payload(r).as_object().at("crcall").as_string(), Crc32cText(Crc32c(p0 + p1again)));
}

TEST_F(ServiceUploads, UploadsAndMailStayUnderTheCustomersQuota) {
  WithQuotas(600000, 3000);
  const std::string part(262144, 'q');
  ASSERT_EQ(Part(*service_, "demo.0004.pdf", 0, part, UploadToken()).status, 200);
  ASSERT_EQ(Part(*service_, "demo.0004.pdf", 1, part, UploadToken()).status, 200);
  // Two parts are 524288 bytes; a third makes 786432, over 600000. It belongs to a different
  // upload, so the quota counts a customer's uploads together.
  EXPECT_EQ(Part(*service_, "demo.0005.pdf", 0, part, UploadToken()).status, 413);
  EXPECT_EQ(Part(*service_, "acme.0005.pdf", 0, part, UploadToken("acme", "bob")).status, 200)
      << "another customer has a quota of its own";

  const std::string mail = json::serialize(json::object{{"to", "x@y.example"}, {"content", std::string(1000, 'm')}});
  int sent = 0;
  for (int i = 0; i < 10; ++i)
    if (Parse(Call(TServiceEndpoint::Mail, "mail", mail)).state == TServiceResult::Ok) ++sent;
  // A mail's JSON is a little over 1000 bytes, so two fit in 3000 and a third doesn't.
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(Call(TServiceEndpoint::Mail, "mail", mail).status, 413);
  EXPECT_EQ(Parse(Call(TServiceEndpoint::Mail, "mail", mail, "valid", "acme", "bob")).state,
            TServiceResult::Ok);
}
