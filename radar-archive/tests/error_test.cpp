/*
 * Checks three views of one error value: describe gives the readable text, debug_string the
 * variant name with its payload, and error_source the underlying message when there is one. The
 * cases start from both RadarDataError and AwsError alternatives, because an AWS error converts
 * into a RadarDataError and stays reachable inside it. The tests share no state and do not depend
 * on order.
 */
#include "radar-archive/error.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace radar_archive {
namespace {

using E = RadarDataError;
using A = AwsError;

TEST(RadarDataError, DisplayTexts) {
  struct Case {
    RadarDataError error;
    const char* text;
  };
  // Io, Decode and Model texts are fixed and leave their payload out, while others fill it in by
  // field order: TruncatedRecord{4, 2} reads as expected 4, got 2. For S3GetObject only the text
  // inside the Message element of the body is shown; the HTML body of the 403 case has no such
  // element, so its text ends after the address.
  const std::vector<Case> cases = {
      {E::Io{"bzip2: data integrity error"}, "data file IO error"},
      {E::UncompressedData{}, "error decompressing uncompressed data"},
      {E::Decode{"message 31 runs past its record"}, "error decoding NEXRAD data"},
      {E::Model{ModelError::ElevationMismatch}, "error in common model"},
      {E::CompressedData{}, "compressed data cannot be decoded"},
      {E::CompressedFile{}, "gzip-compressed volume file must be decompressed before accessing records"},
      {E::MissingCoveragePattern{}, "volume missing coverage pattern (message type 5)"},
      {E::Decompression{DecompressionErrorKind::DataMagic}, "ldm record decompression error"},
      {E::TruncatedRecord{4, 2}, "truncated record: expected 4 bytes, got 2"},
      {E::InvalidRecordSize{0, 0}, "invalid record size 0 at offset 0"},
      {E::InvalidRecordSize{7, 104}, "invalid record size 7 at offset 104"},
      // The AWS variant adds nothing to the carried text.
      {A::S3ObjectNotFound{}, "AWS S3 object not found"},
      // The client's error under a request failure names the host and the cause.
      {A::S3Streaming{"connection reset"}, "error streaming/downloading AWS S3 object: connection reset"},
      {A::S3ListObjects{"request to https://bucket.example/?list-type=2 failed: Could not resolve host"},
       "error listing AWS S3 objects: request to https://bucket.example/?list-type=2 failed: Could not "
       "resolve host"},
      {A::S3GetObjectRequest{"request to https://bucket.example/k timed out"},
       "error requesting AWS S3 object: request to https://bucket.example/k timed out"},
      {A::S3ListObjects{""}, "error listing AWS S3 objects"},
      // A refused or failed download says its status, the address and the store's message.
      {A::S3GetObject{}, "error getting AWS S3 object"},
      {A::S3GetObject{"<Error><Code>SlowDown</Code><Message>Please reduce your request rate.</Message></Error>", 503,
                      "https://bucket.example/2022/03/17/KLOT/KLOT20220317_000842_V06"},
       "error getting AWS S3 object: HTTP status 503 Service Unavailable for "
       "https://bucket.example/2022/03/17/KLOT/KLOT20220317_000842_V06: Please reduce your request rate."},
      {A::S3GetObject{"<html>forbidden</html>", 403, "https://bucket.example/k"},
       "error getting AWS S3 object: HTTP status 403 Forbidden for https://bucket.example/k"},
      {A::UnrecognizedChunkType{U'X'}, "unrecognized chunk type"},
      {A::S3ListObjectsDecoding{}, "error decoding S3 list objects response"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the debug form tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(describe(c.error), c.text) << debug_string(c.error);
}

TEST(RadarDataError, DebugFormsNameTheVariantAndPayload) {
  EXPECT_EQ(debug_string(E::CompressedFile{}), "CompressedFile");
  EXPECT_EQ(debug_string(E::Model{ModelError::ElevationMismatch}), "Model(ElevationMismatch)");
  EXPECT_EQ(debug_string(E::TruncatedRecord{4, 2}), "TruncatedRecord { expected: 4, actual: 2 }");
  EXPECT_EQ(debug_string(E::InvalidRecordSize{0, 104}), "InvalidRecordSize { size: 0, offset: 104 }");
  EXPECT_EQ(debug_string(E::Decompression{DecompressionErrorKind::Sequence}), "Decompression(Sequence)");
  // The explicit AwsError keeps the value unwrapped, so no AWS(...) surrounds the expected form as
  // it does in the next case.
  EXPECT_EQ(debug_string(AwsError(A::S3GetObject{})), "S3GetObject(None)");
  EXPECT_EQ(debug_string(E::AWS{A::S3GetObject{"denied"}}), "AWS(S3GetObject(Some(\"denied\")))");
  // Quotes and newlines in a payload come out as backslash escapes, which keeps the debug form on
  // one line.
  EXPECT_EQ(debug_string(E::Io{"a \"b\"\n"}), "Io(\"a \\\"b\\\"\\n\")");
  EXPECT_EQ(debug_string(AwsError(A::UnrecognizedChunkType{U'Q'})), "UnrecognizedChunkType(Some('Q'))");
  EXPECT_EQ(debug_string(AwsError(A::UnrecognizedChunkType{})), "UnrecognizedChunkType(None)");
}

TEST(RadarDataError, KeepsTheWrappedErrorAsItsSource) {
  EXPECT_EQ(error_source(E::Decode{"bad block pointer"}), "bad block pointer");
  EXPECT_EQ(error_source(A::S3ListObjects{"timeout"}), "timeout");
  EXPECT_FALSE(error_source(E::CompressedFile{}).has_value());
  // The AWS alternative is assigned straight to a RadarDataError, so this also covers the implicit
  // wrapping in E::AWS.
  const RadarDataError wrapped = A::LatestVolumeNotFound{};
  // This has to be an ASSERT: the next line dereferences the result of get_if, which needs the AWS
  // alternative to be held.
  ASSERT_TRUE(wrapped.is<E::AWS>());
  EXPECT_TRUE(wrapped.get_if<E::AWS>()->error.is<A::LatestVolumeNotFound>());
}

}  // namespace
}  // namespace radar_archive
