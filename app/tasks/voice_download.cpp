#include "app/tasks/voice_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/platform/folders.hpp"
#include "app/tasks/radar_messages.hpp"

namespace gustline {
namespace {

std::string system_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The model under its ".part" name, flushed to the disk before it is renamed,
// so the final name never holds a half-written model, not even after a crash.
base::Status write_part_file(const std::filesystem::path& part, std::string_view bytes) {
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return base::fail(system_text(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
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
  if (::close(fd) != 0) return base::fail(system_text(errno));
  return {};
}

}  // namespace

std::optional<std::filesystem::path> speech_voice_model_path() {
  const auto data = app_dir("data");
  if (!data) return std::nullopt;
  return *data / "voices" / "en_US-lessac-medium.onnx";
}

base::Result<std::string> fetch_voice_file_bytes(const base::HttpClient& client, std::string_view url) {
  auto response = client.get(std::string(url));
  if (!response) return base::fail(response.error());
  if (auto status = base::http_status_error(*response, url)) return base::fail(*status);
  return std::move(response->body);
}

void download_speech_voice(std::filesystem::path model_path, std::shared_ptr<const base::HttpClient> client) {
  const std::string config_url = std::string(kVoiceModelUrl) + ".json";
  auto config_path = model_path;
  config_path.replace_extension("onnx.json");
  auto part_path = model_path;
  part_path.replace_extension("part");

  if (const auto folder = model_path.parent_path(); !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return set_status_line(fmt::format("could not create {}: {}", folder.string(), ec.message()));
  }
  set_status_line(true, "downloading voice (~60 MB)\u2026");

  const auto config = fetch_voice_file_bytes(*client, config_url);
  if (!config) return set_status_line("voice config failed: " + config.error());
  if (!nlohmann::json::accept(*config)) return set_status_line("voice config was not JSON; refusing it");

  const auto model = fetch_voice_file_bytes(*client, kVoiceModelUrl);
  if (!model) return set_status_line("voice download failed: " + model.error());
  if (model->size() < kSmallestVoiceModel) return set_status_line("download was too small to be a voice");

  // Both files are written whole under their ".part" names before either is
  // renamed, so a failed write never leaves a new model beside an old
  // configuration (or none).
  auto config_part = config_path;
  config_part += ".part";
  const auto failed = [&](const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(part_path, ignored);
    set_status_line("writing the voice failed: " + reason);
  };
  if (auto st = write_part_file(part_path, *model); !st) return failed(st.error());
  if (auto st = write_part_file(config_part, *config); !st) return failed(st.error());
  if (std::error_code ec; std::filesystem::rename(part_path, model_path, ec), ec) return failed(ec.message());
  if (std::error_code ec; std::filesystem::rename(config_part, config_path, ec), ec)
    return set_status_line("writing the voice failed: " + ec.message());
  set_status_line("voice ready");
}

}  // namespace gustline
