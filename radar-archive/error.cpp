/*
 * Turns the error variants into three kinds of text: a sentence for display, a compact debug form,
 * and the bare text of the underlying failure. The first two visit the variant with one lambda per
 * alternative, and a RadarDataError that wraps an AwsError passes it on to the AwsError overload.
 * The third is a chain of type tests that falls through to an empty result. A new alternative
 * therefore stops both visits from compiling until it is handled, but has to be added to
 * error_source by hand.
 */
#include "radar-archive/error.hpp"

#include "base/debug_text.hpp"
#include "base/http.hpp"

#include <fmt/core.h>

namespace radar_archive {

namespace {

// Inherits from each lambda and pulls in their call operators, so that ordinary overload
// resolution picks the one matching the active alternative. Without the using declaration the
// calls would be ambiguous between the bases.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Aggregate deduction is C++20, but clang 16 does not do it for this form yet.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string quoted(const std::string& s) {
  return base::debug_quoted(s);
}

// An empty source leaves the sentence bare, with no dangling colon. With the source "timeout" the
// result ends in ": timeout".
std::string with_source(std::string_view what, const std::string& source) {
  return source.empty() ? std::string(what) : fmt::format("{}: {}", what, source);
}

std::string debug_letter(char32_t c) {
  if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
}

// Param leaves the switch and shares the final return, so each path yields a string. With no
// default label, compilers can warn when a new kind is not listed.
std::string debug_kind(DecompressionErrorKind k) {
  switch (k) {
    case DecompressionErrorKind::Sequence:
      return "Sequence";
    case DecompressionErrorKind::Data:
      return "Data";
    case DecompressionErrorKind::DataMagic:
      return "DataMagic";
    case DecompressionErrorKind::Param:
      break;
  }
  return "Param";
}

}  // namespace

std::string describe(const AwsError& error) {
  using E = AwsError;
  // std::visit requires the same return type from every lambda, so those that return a bare
  // literal must spell out std::string.
  return std::visit(
      Overloaded{
          [](const E::TruncatedListObjectsResponse&) -> std::string {
            return "unexpected truncated S3 list objects response";
          },
          [](const E::DateTime&) -> std::string { return "error decoding date/time"; },
          [](const E::InvalidSiteIdentifier&) -> std::string { return "invalid radar site identifier"; },
          [](const E::UnrecognizedChunkFormat&) -> std::string {
            return "chunk data in unrecognized format";
          },
          [](const E::UnrecognizedChunkDateTime&) -> std::string { return "unrecognized chunk date time"; },
          [](const E::UnrecognizedChunkSequence&) -> std::string { return "unrecognized chunk sequence"; },
          [](const E::UnrecognizedChunkType&) -> std::string { return "unrecognized chunk type"; },
          // The client's error names the host and what went wrong (DNS, refused,
          // the status): the user needs it to tell a typo from an outage.
          [](const E::S3ListObjects& e) -> std::string {
            return with_source("error listing AWS S3 objects", e.source);
          },
          [](const E::S3GetObjectRequest& e) -> std::string {
            return with_source("error requesting AWS S3 object", e.source);
          },
          // The status and the address say whether the archive is down, refuses
          // or lost the file; the store's own message (its XML <Message>) why.
          [](const E::S3GetObject& e) -> std::string {
            // The sentence grows only by the parts that are known: the status unless it is 0, the
            // address unless it is empty, then the store's message. With none of them it stays as
            // it is here.
            std::string text = "error getting AWS S3 object";
            if (e.status != 0)
              text += fmt::format(": HTTP status {} {}", e.status, base::http_reason_phrase(e.status));
            if (!e.url.empty()) text += " for " + e.url;
            if (e.text) {
              // Searches for the first opening and the first closing tag; an answer without both,
              // in that order, adds nothing.
              const auto open = e.text->find("<Message>"), close = e.text->find("</Message>");
              if (open != std::string::npos && close != std::string::npos && close > open)
                text += ": " + e.text->substr(open + 9, std::min<std::size_t>(close - open - 9, 200));
            }
            return text;
          },
          [](const E::S3ObjectNotFound&) -> std::string { return "AWS S3 object not found"; },
          [](const E::S3Streaming& e) -> std::string {
            return with_source("error streaming/downloading AWS S3 object", e.source);
          },
          [](const E::LatestVolumeNotFound&) -> std::string { return "failed to locate latest volume"; },
          [](const E::ExpectedChunkNotFound&) -> std::string { return "a chunk was not found as expected"; },
          [](const E::PollingAsync&) -> std::string { return "error sending chunk to receiver"; },
          [](const E::FailedToDetermineNextChunk&) -> std::string {
            return "failed to determine next chunk";
          },
          [](const E::S3ListObjectsDecoding& e) -> std::string {
            // The reason appears only in this display text; debug_string gives the bare name for
            // the same error.
            std::string text = "error decoding S3 list objects response";
            if (!e.reason.empty()) text += ": " + e.reason;
            return text;
          },
      },
      error.value);
}

// A wrapped AwsError is described by its own overload with no prefix, so the user reads the same
// sentence whether or not it was wrapped. The texts of Io and Decode carry no detail; their source
// is reached through error_source or debug_string.
std::string describe(const RadarDataError& error) {
  using E = RadarDataError;
  return std::visit(
      Overloaded{
          [](const E::Io&) -> std::string { return "data file IO error"; },
          [](const E::UncompressedData&) -> std::string { return "error decompressing uncompressed data"; },
          [](const E::AWS& e) -> std::string { return describe(e.error); },
          [](const E::Decode&) -> std::string { return "error decoding NEXRAD data"; },
          [](const E::Model&) -> std::string { return "error in common model"; },
          [](const E::CompressedData&) -> std::string { return "compressed data cannot be decoded"; },
          [](const E::CompressedFile&) -> std::string {
            return "gzip-compressed volume file must be decompressed before accessing records";
          },
          [](const E::MissingCoveragePattern&) -> std::string {
            return "volume missing coverage pattern (message type 5)";
          },
          [](const E::Decompression&) -> std::string { return "ldm record decompression error"; },
          [](const E::TruncatedRecord& e) -> std::string {
            return fmt::format("truncated record: expected {} bytes, got {}", e.expected, e.actual);
          },
          [](const E::InvalidRecordSize& e) -> std::string {
            return fmt::format("invalid record size {} at offset {}", e.size, e.offset);
          },
      },
      error.value);
}

// Carries payload text in quoted form, but leaves out the status and address of a failed S3 get,
// which only describe shows.
std::string debug_string(const AwsError& error) {
  using E = AwsError;
  return std::visit(
      Overloaded{
          [](const E::TruncatedListObjectsResponse&) -> std::string {
            return "TruncatedListObjectsResponse";
          },
          [](const E::DateTime& e) { return "DateTime(" + quoted(e.text) + ")"; },
          [](const E::InvalidSiteIdentifier& e) {
            return "InvalidSiteIdentifier(" + quoted(e.identifier) + ")";
          },
          [](const E::UnrecognizedChunkFormat&) -> std::string { return "UnrecognizedChunkFormat"; },
          [](const E::UnrecognizedChunkDateTime& e) {
            return "UnrecognizedChunkDateTime(" + quoted(e.text) + ")";
          },
          [](const E::UnrecognizedChunkSequence& e) {
            return "UnrecognizedChunkSequence(" + quoted(e.text) + ")";
          },
          [](const E::UnrecognizedChunkType& e) {
            // A chunk type that was never read prints None, which keeps it apart from a letter
            // that was read and not recognised.
            return "UnrecognizedChunkType(" + (e.letter ? "Some(" + debug_letter(*e.letter) + ")" : "None") +
                   ")";
          },
          [](const E::S3ListObjects& e) { return "S3ListObjects(" + quoted(e.source) + ")"; },
          [](const E::S3GetObjectRequest& e) { return "S3GetObjectRequest(" + quoted(e.source) + ")"; },
          [](const E::S3GetObject& e) {
            // A missing body prints None, while a body that is present but empty still prints
            // Some.
            return "S3GetObject(" + (e.text ? "Some(" + quoted(*e.text) + ")" : std::string("None")) + ")";
          },
          [](const E::S3ObjectNotFound&) -> std::string { return "S3ObjectNotFound"; },
          [](const E::S3Streaming& e) { return "S3Streaming(" + quoted(e.source) + ")"; },
          [](const E::LatestVolumeNotFound&) -> std::string { return "LatestVolumeNotFound"; },
          [](const E::ExpectedChunkNotFound&) -> std::string { return "ExpectedChunkNotFound"; },
          [](const E::PollingAsync&) -> std::string { return "PollingAsync"; },
          [](const E::FailedToDetermineNextChunk&) -> std::string { return "FailedToDetermineNextChunk"; },
          [](const E::S3ListObjectsDecoding&) -> std::string { return "S3ListObjectsDecoding"; },
      },
      error.value);
}

// The wrapped error is nested, as in "AWS(S3ObjectNotFound)". Model prints a fixed text because
// ModelError has a single value; a second value would need a real conversion here.
std::string debug_string(const RadarDataError& error) {
  using E = RadarDataError;
  return std::visit(
      Overloaded{
          [](const E::Io& e) { return "Io(" + quoted(e.source) + ")"; },
          [](const E::UncompressedData&) -> std::string { return "UncompressedData"; },
          [](const E::AWS& e) { return "AWS(" + debug_string(e.error) + ")"; },
          [](const E::Decode& e) { return "Decode(" + quoted(e.source) + ")"; },
          [](const E::Model&) -> std::string { return "Model(ElevationMismatch)"; },
          [](const E::CompressedData&) -> std::string { return "CompressedData"; },
          [](const E::CompressedFile&) -> std::string { return "CompressedFile"; },
          [](const E::MissingCoveragePattern&) -> std::string { return "MissingCoveragePattern"; },
          [](const E::Decompression& e) { return "Decompression(" + debug_kind(e.kind) + ")"; },
          [](const E::TruncatedRecord& e) {
            // Doubled braces are how fmt writes a literal brace, so the output has single ones.
            return fmt::format("TruncatedRecord {{ expected: {}, actual: {} }}", e.expected, e.actual);
          },
          [](const E::InvalidRecordSize& e) {
            return fmt::format("InvalidRecordSize {{ size: {}, offset: {} }}", e.size, e.offset);
          },
      },
      error.value);
}

// Returns a copy of the stored text, so the result may outlive the error. An alternative that is
// not tested here, such as Decompression or TruncatedRecord, gives an empty optional.
std::optional<std::string> error_source(const RadarDataError& error) {
  using E = RadarDataError;
  if (const auto* e = error.get_if<E::Io>()) return e->source;
  if (const auto* e = error.get_if<E::Decode>()) return e->source;
  if (const auto* e = error.get_if<E::AWS>()) {
    // Tests the inner variant directly, because AwsError offers is() but no get_if().
    const auto& v = e->error.value;
    if (const auto* s = std::get_if<AwsError::S3ListObjects>(&v)) return s->source;
    if (const auto* s = std::get_if<AwsError::S3GetObjectRequest>(&v)) return s->source;
    if (const auto* s = std::get_if<AwsError::S3Streaming>(&v)) return s->source;
    // This text is itself optional, so an answer without a body comes out as no source at all.
    if (const auto* s = std::get_if<AwsError::S3GetObject>(&v)) return s->text;
    if (const auto* s = std::get_if<AwsError::DateTime>(&v)) return s->text;
    if (const auto* s = std::get_if<AwsError::UnrecognizedChunkDateTime>(&v)) return s->text;
    if (const auto* s = std::get_if<AwsError::UnrecognizedChunkSequence>(&v)) return s->text;
    if (const auto* s = std::get_if<AwsError::InvalidSiteIdentifier>(&v)) return s->identifier;
  }
  return std::nullopt;
}

}  // namespace radar_archive
