/*
 * Downloads a voice as two files and swaps them in as a pair. download_speech_voice drives the
 * whole path: the configuration is fetched and checked first, then the model, and the disk gets
 * neither until both have passed. write_part_file then stores each under a temporary name, and
 * install_voice_files does the renames and undoes them on failure. Each step that fails sets the
 * status line and returns, so no later step runs on a bad file.
 */
#include "app/tasks/voice_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/core.h>
#include <openssl/evp.h>

#include <array>

#include "app/platform/folders.hpp"
#include "app/tasks/radar_messages.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

std::string system_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The model under its ".part" name, flushed to the disk before it is renamed,
// so the final name never holds a half-written model, not even after a crash.
base::Status write_part_file(const std::filesystem::path& part, std::string_view bytes) {
  // O_TRUNC lets a part file left by an interrupted run be overwritten instead of mixing with the
  // new bytes.
  const auto opened = base::open_regular_for_writing(part, O_CREAT | O_TRUNC, 0644);
  if (!opened) return base::fail(opened.error());
  const int fd = *opened;
  std::size_t done = 0;
  // One write may take fewer bytes than asked, so the loop goes on from `done` until all are
  // written. An interrupted call wrote nothing and is simply tried again.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before the close, which may set errno itself and hide the real cause.
      const int error = errno;
      ::close(fd);
      return base::fail(system_text(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return base::fail(system_text(error));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return base::fail(system_text(errno));
  return {};
}

// The name a file steps aside to while its replacement moves in.
std::filesystem::path voice_old_name(std::filesystem::path p) {
  p += ".old";
  return p;
}

}  // namespace

std::string voice_sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  // A failed digest gives an empty string, which the caller's comparison with a non-empty pinned
  // digest turns into a refusal.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) return {};
  std::string hex;
  // Two digits per byte, with a leading zero: byte 10 becomes "0a", and the 32 bytes of SHA-256
  // become 64 characters.
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

base::Status install_voice_files(const VoicePaths& paths, const VoiceRename& rename) {
  const auto move = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (rename)
      rename(from, to, ec);
    else
      std::filesystem::rename(from, to, ec);
    return ec;
  };
  // The flags record how far each file got, and roll_back undoes just those steps. The paths are
  // references into `paths`, which outlives the slots.
  struct Slot {
    const std::filesystem::path& target;
    const std::filesystem::path& part;
    bool had_old = false;
    bool placed = false;
  };
  std::array<Slot, 2> slots{Slot{paths.model, paths.model_part}, Slot{paths.config, paths.config_part}};
  // Undo in reverse: take the new file out, put the old one back. Nothing is
  // left under a ".part" or ".old" name.
  const auto roll_back = [&](const std::error_code& cause) -> base::Status {
    // If the model was placed and the configuration's rename fails, the old configuration returns
    // first, then the new model is removed and the old one moved back. The message is that of the
    // rename that failed, not of the undo.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
      std::error_code ignored;
      if (it->placed) std::filesystem::remove(it->target, ignored);
      if (it->had_old) move(voice_old_name(it->target), it->target);
      std::filesystem::remove(it->part, ignored);
    }
    return base::fail(cause.message());
  };
  for (auto& slot : slots) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at the target also steps aside. On
    // a first install there is nothing to move and had_old stays false.
    if (!std::filesystem::exists(std::filesystem::symlink_status(slot.target, ec))) continue;
    if (const auto failed = move(slot.target, voice_old_name(slot.target))) return roll_back(failed);
    slot.had_old = true;
  }
  // Starts only after both old files have stepped aside, so no new file ever sits beside an old
  // one under the final names.
  for (auto& slot : slots) {
    if (const auto failed = move(slot.part, slot.target)) return roll_back(failed);
    slot.placed = true;
  }
  // The new pair is in place by now, so a leftover that cannot be removed does not turn the
  // install into a failure.
  for (const auto& slot : slots) {
    std::error_code ignored;
    if (slot.had_old) std::filesystem::remove(voice_old_name(slot.target), ignored);
  }
  return {};
}

std::optional<std::filesystem::path> speech_voice_model_path() {
  const auto data = app_dir("data");
  if (!data) return std::nullopt;
  return *data / "voices" / "en_US-lessac-medium.onnx";
}

std::optional<std::filesystem::path> present_voice_model(const std::optional<std::filesystem::path>& model) {
  std::error_code ec;
  // The overload with an error code does not throw: a disk error counts as no model.
  if (!model || !std::filesystem::exists(*model, ec)) return std::nullopt;
  return model;
}

base::Result<std::string> fetch_voice_file_bytes(const base::HttpClient& client, std::string_view url) {
  auto response = client.get(std::string(url));
  if (!response) return base::fail(response.error());
  if (auto status = base::http_status_error(*response, url)) return base::fail(*status);
  return std::move(response->body);
}

void download_speech_voice(std::filesystem::path model_path, std::shared_ptr<const base::HttpClient> client,
                           const VoiceTable& table) {
  auto config_path = model_path;
  // Only the last extension is replaced: "voice.onnx" gives "voice.onnx.json" here and
  // "voice.part" below.
  config_path.replace_extension("onnx.json");
  auto part_path = model_path;
  part_path.replace_extension("part");

  if (const auto folder = model_path.parent_path(); !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return set_status_line(fmt::format("could not create {}: {}", folder.string(), ec.message()));
  }
  set_status_line(true, "downloading voice (~60 MB)\u2026");

  // The small file goes first, so a bad configuration is refused before the large download begins.
  const auto config = fetch_voice_file_bytes(*client, table.config.url);
  if (!config) return set_status_line("voice config failed: " + config.error());
  if (!base::is_valid_utf8(*config) || !base::json::parse_document(*config))
    return set_status_line("voice config was not JSON; refusing it");
  if (table.config.sha256.empty() || voice_sha256_hex(*config) != table.config.sha256)
    return set_status_line("voice config does not match its pinned SHA-256; refusing it");

  const auto model = fetch_voice_file_bytes(*client, table.model.url);
  if (!model) return set_status_line("voice download failed: " + model.error());
  if (model->size() < kSmallestVoiceModel) return set_status_line("download was too small to be a voice");
  if (table.model.sha256.empty() || voice_sha256_hex(*model) != table.model.sha256)
    return set_status_line("voice model does not match its pinned SHA-256; refusing it");

  // Both files are written whole under their ".part" names and flushed, then
  // installed together, so a failure anywhere leaves the old pair.
  auto config_part = config_path;
  config_part += ".part";
  // After a failed install the part files are already gone; removing them again does nothing, and
  // the error is ignored.
  const auto failed = [&](const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(part_path, ignored);
    std::filesystem::remove(config_part, ignored);
    set_status_line("writing the voice failed: " + reason);
  };
  if (auto st = write_part_file(part_path, *model); !st) return failed(st.error());
  if (auto st = write_part_file(config_part, *config); !st) return failed(st.error());
  if (auto st = install_voice_files({model_path, part_path, config_path, config_part}); !st)
    return failed(st.error());
  set_status_line("voice ready");
}

}  // namespace gustline
