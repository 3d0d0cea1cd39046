// The placefile layer: one configured URL fetched, decoded by its charset and
// parsed, with the icon-sheet names made usable as addresses.

#include <iconv.h>

#include <cerrno>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "dezova/features/placefile.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

// A charset label reaches iconv_open only when it looks like a charset name:
// iconv would otherwise take suffixes such as "//TRANSLIT" from the server.
bool plausible_charset(std::string_view label) {
  // An empty label fails here, which is how a content type without a charset reaches the UTF-8
  // fallback in decode_text_in_charset.
  if (label.empty() || label.size() > 40) return false;
  for (char c : label)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_' || c == '.' || c == ':'))
      return false;
  return true;
}

// Capitals make the comparisons ignore case, both for the aliases here and for the caller's UTF-8
// check, so "utf-8" never opens a converter.
std::string iconv_name(std::string_view label) {
  std::string name(label);
  for (char& c : name) c = base::ascii_upper(c);
  // As browsers read them: servers that say Latin-1 or ASCII send Windows-1252.
  if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "US-ASCII" ||
      name == "ASCII")
    return "WINDOWS-1252";
  return name;
}

}  // namespace

// The walk starts at the first ';', so the media type itself is never taken for a parameter. For
// text/plain; charset="latin1" the piece after the ';' splits at '=' and yields latin1 without its
// quotes. The first charset parameter wins.
std::string content_type_charset(std::string_view content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    const auto next = content_type.find(';', at + 1);
    const auto param =
        trim_whitespace(content_type.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    const auto eq = param.find('=');
    if (eq != std::string_view::npos &&
        base::ascii_iequals(trim_whitespace(param.substr(0, eq)), "charset")) {
      auto value = trim_whitespace(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    at = next;
  }
  return {};
}

std::string decode_text_in_charset(std::string_view bytes, std::string_view charset) {
  if (!plausible_charset(charset)) return base::decode_utf8_lossy(bytes);
  const std::string name = iconv_name(charset);
  if (name == "UTF-8" || name == "UTF8") return base::decode_utf8_lossy(bytes);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return base::decode_utf8_lossy(bytes);
  std::string out;
  // A guess that saves regrowth; the string still grows when the UTF-8 form is longer.
  out.reserve(bytes.size() + bytes.size() / 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    // iconv moves both pointers and both counts even when it stops early, so whatever it converted
    // before a failure is appended before the error is looked at.
    const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    // A full buffer is no error in the input: the next round continues at the same place with an
    // empty buffer.
    if (errno == E2BIG) continue;
    // An undecodable or cut-off byte becomes one replacement character.
    out.append(base::kReplacementCharacter);
    ++in;
    --in_left;
    // Puts the converter back in its initial state, so the bytes after the skipped one are not
    // read in a state left by the bad sequence.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* o = buf;
  std::size_t o_left = sizeof buf;
  // With no input, iconv writes out what the converter still holds; this has to come before
  // iconv_close.
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buf, static_cast<std::size_t>(o - buf));
  iconv_close(cd);
  return out;
}

// With the url a/b/list.txt, the name ./icons.png becomes a/b/icons.png. A url without any '/'
// leaves the names as they are.
void resolve_icon_file_names(Placefile& placefile, std::string_view url) {
  const auto slash = url.rfind('/');
  if (slash == std::string_view::npos) return;
  const std::string_view base_url = url.substr(0, slash);
  for (auto& [number, icon] : placefile.icon_files) {
    if (icon.file_name.starts_with("http")) continue;
    std::string_view name = icon.file_name;
    while (name.starts_with("./")) name.remove_prefix(2);
    icon.file_name = std::string(base_url) + "/" + std::string(name);
  }
}

base::Result<Placefile> fetch_placefile_layer(const base::HttpClient& client, std::string_view url) {
  base::HttpRequest request;
  request.url = std::string(url);
  request.max_body_bytes = kPlacefileBodyLimit;
  auto response = client.send(request);
  if (!response) return base::fail(response.error());
  // The status is checked before the body is used, so an error page is never parsed as a
  // placefile.
  if (auto err = base::http_status_error(*response, url)) return base::fail(*err);
  const auto type = response->header("content-type");
  const std::string text = decode_text_in_charset(response->body, content_type_charset(type.value_or("")));
  Placefile placefile = parse_placefile(text);
  resolve_icon_file_names(placefile, url);
  return placefile;
}

}  // namespace dezova
