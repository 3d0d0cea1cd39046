#pragma once
// RadarDataError: the one error of the Level II access layer (volume records,
// decode, the object store, the real-time chunk walker). The application shows
// it by its display text (`describe`); payloads stay reachable through
// `error_source` for logging code that wants the chain.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace radar_archive {

enum class ModelError : std::uint8_t { ElevationMismatch };

// The failure kinds of the bzip2 decompressor.
enum class DecompressionErrorKind : std::uint8_t { Sequence, Data, DataMagic, Param };

struct AwsError {
  struct TruncatedListObjectsResponse {};
  struct DateTime {
    std::string text;
  };
  struct InvalidSiteIdentifier {
    std::string identifier;
  };
  struct UnrecognizedChunkFormat {};
  struct UnrecognizedChunkDateTime {
    std::string text;
  };
  struct UnrecognizedChunkSequence {
    std::string text;
  };
  struct UnrecognizedChunkType {
    std::optional<char32_t> letter;  // when one was read
  };
  struct S3ListObjects {
    std::string source;  // the HTTP client's error
  };
  struct S3GetObjectRequest {
    std::string source;
  };
  struct S3GetObject {
    std::optional<std::string> text;  // the answer's body
    long status = 0;                  // the answer's HTTP status; 0 when not known
    std::string url;
  };
  struct S3ObjectNotFound {};
  struct S3Streaming {
    std::string source;
  };
  struct LatestVolumeNotFound {};
  struct ExpectedChunkNotFound {};
  struct PollingAsync {};
  struct FailedToDetermineNextChunk {};
  struct S3ListObjectsDecoding {
    std::string reason{};  // what about the answer is no listing; empty when not known
  };

  using Variant =
      std::variant<TruncatedListObjectsResponse, DateTime, InvalidSiteIdentifier, UnrecognizedChunkFormat,
                   UnrecognizedChunkDateTime, UnrecognizedChunkSequence, UnrecognizedChunkType, S3ListObjects,
                   S3GetObjectRequest, S3GetObject, S3ObjectNotFound, S3Streaming, LatestVolumeNotFound,
                   ExpectedChunkNotFound, PollingAsync, FailedToDetermineNextChunk, S3ListObjectsDecoding>;
  Variant value;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> &&
      (!std::is_same_v<std::remove_cvref_t<V>, AwsError>)AwsError(V&& v)
      : value(std::forward<V>(v)) {}

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
};

struct RadarDataError {
  struct Io {
    std::string source;  // the reader's own error text
  };
  struct UncompressedData {};
  struct AWS {
    AwsError error;
  };
  struct Decode {
    std::string source;  // the message decoder's error text
  };
  struct Model {
    ModelError error;
  };
  struct CompressedData {};
  struct CompressedFile {};
  struct MissingCoveragePattern {};
  struct Decompression {
    DecompressionErrorKind kind;
  };
  struct TruncatedRecord {
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
  };
  struct InvalidRecordSize {
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };

  using Variant = std::variant<Io, UncompressedData, AWS, Decode, Model, CompressedData, CompressedFile,
                               MissingCoveragePattern, Decompression, TruncatedRecord, InvalidRecordSize>;
  Variant value;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> &&
      (!std::is_same_v<std::remove_cvref_t<V>, RadarDataError>)RadarDataError(V&& v)
      : value(std::forward<V>(v)) {}
  RadarDataError(AwsError e) : value(AWS{std::move(e)}) {}
  // An object-store failure wraps straight into the AWS variant.
  template <class V>
  requires std::is_constructible_v<AwsError::Variant, V&&> &&
      (!std::is_constructible_v<Variant, V&&>)&&(!std::is_same_v<std::remove_cvref_t<V>, AwsError>)
          RadarDataError(V&& v)
      : value(AWS{AwsError(std::forward<V>(v))}) {}

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value);
  }
};

template <class T>
using RadarResult = std::expected<T, RadarDataError>;

// The display texts users and logs see; a payload's own text is never added.
std::string describe(const AwsError& error);
std::string describe(const RadarDataError& error);

// The derived debug form: "CompressedFile", "Model(ElevationMismatch)",
// "TruncatedRecord { expected: 4, actual: 2 }", "AWS(S3GetObject(None))".
std::string debug_string(const AwsError& error);
std::string debug_string(const RadarDataError& error);

// The wrapped lower-layer error's own text, where there is one.
std::optional<std::string> error_source(const RadarDataError& error);

}  // namespace radar_archive
