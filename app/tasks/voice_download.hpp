#pragma once
// The voice model of the neural speech program, downloaded on request from
// the settings window: the model and its JSON configuration from the model
// hub, checked, and stored side by side in the data folder. Progress and the
// outcome reach the user only through the status line.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::string_view kVoiceModelUrl =
    "https://huggingface.co/rhasspy/piper-voices/resolve/main/en/en_US/lessac/medium/"
    "en_US-lessac-medium.onnx";
// A body this size or smaller is an error page or a stub, not a voice.
inline constexpr std::size_t kSmallestVoiceModel = 1'000'000;

// A file of a voice and the SHA-256 its bytes must have (64 lower-case
// hexadecimal digits). A file whose digest is not known is refused, never
// taken on trust.
struct VoiceFile {
  std::string_view url;
  std::string_view sha256;
};
struct VoiceTable {
  VoiceFile model;
  VoiceFile config;
};
// The published digests could not be taken where this was written (no
// network); until they are filled in, the download refuses both files.
inline constexpr VoiceTable kLessacMediumVoice{
    {kVoiceModelUrl, ""},
    {"https://huggingface.co/rhasspy/piper-voices/resolve/main/en/en_US/lessac/medium/"
     "en_US-lessac-medium.onnx.json",
     ""},
};

// Lower-case hexadecimal SHA-256 of the bytes.
std::string voice_sha256_hex(std::string_view bytes);

// The data folder's voices/en_US-lessac-medium.onnx; none without a data folder.
std::optional<std::filesystem::path> speech_voice_model_path();
// `model` when that file is there (it blocks on the disk: run it off the frame).
std::optional<std::filesystem::path> present_voice_model(const std::optional<std::filesystem::path>& model);

// The whole body of a GET; a status from 400 to 599 is an error.
base::Result<std::string> fetch_voice_file_bytes(const base::HttpClient& client, std::string_view url);

// Moves a written model and configuration over the installed pair, both or
// neither: the old files step aside under ".old" names first and come back
// when any later rename fails, so the speech program never finds a new model
// beside an old configuration. `rename` is std::filesystem::rename unless a
// test fails it on purpose.
using VoiceRename =
    std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;
struct VoicePaths {
  std::filesystem::path model, model_part, config, config_part;
};
base::Status install_voice_files(const VoicePaths& paths, const VoiceRename& rename = {});

// Downloads the configuration and the model into `model_path`'s folder,
// checks each against its digest in `table`, writes both under ".part" names
// and installs the pair. Blocks; run it on the blocking pool. Ends with
// exactly one final status line.
void download_speech_voice(std::filesystem::path model_path, std::shared_ptr<const base::HttpClient> client,
                           const VoiceTable& table = kLessacMediumVoice);

}  // namespace gustline
