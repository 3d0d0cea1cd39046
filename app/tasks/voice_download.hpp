#pragma once
// The voice model of the neural speech program, downloaded on request from
// the settings window: the model and its JSON configuration from the model
// hub, checked, and stored side by side in the data folder. Progress and the
// outcome reach the user only through the status line.

#include <atomic>
#include <cstddef>
#include <filesystem>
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

// The data folder's voices/en_US-lessac-medium.onnx; none without a data folder.
std::optional<std::filesystem::path> speech_voice_model_path();

// The whole body of a GET; a status from 400 to 599 is an error.
base::Result<std::string> fetch_voice_file_bytes(const base::HttpClient& client, std::string_view url);

// Downloads the configuration and the model into `model_path`'s folder, the
// model written under a ".part" name and moved into place. Blocks; run it on
// the blocking pool. Ends with exactly one final status line.
void download_speech_voice(std::filesystem::path model_path, std::shared_ptr<const base::HttpClient> client);

}  // namespace gustline
