// The recorder as the program runs it, in two halves around a power cut:
//   recorder_driver record DATA_DIR    records the built-in microphone into
//                                      DATA_DIR/recordings until it is killed;
//                                      prints "recording PATH" once it runs
//   recorder_driver recover DATA_DIR   what the next start does: lists the
//                                      leftovers and compresses each; prints
//                                      one JSON object
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/tests/fake_app.h"
#include "recording/recording_files.h"
#include "recording/recording_manager.h"
#include "recording/recordings_dir.h"
#include "recording_opus/opus_compressor.h"
#include "recording_opus/prepared_opus_files.h"

namespace nemba {
namespace {

int record(FakeApp& app) {
  // As at the program's start, the shell has made the application data folder (its web data lives
  // there) before the recordings folder is resolved; neither of them was synced.
  std::filesystem::create_directories(app.data_dir);
  auto prepared = std::make_shared<PreparedOpusFiles>();
  auto manager = RecordingManager::create(prepared);
  auto dir = recordings_dir(app);
  if (!manager || !dir) {
    std::cerr << "[recorder-driver] no recorder or folder\n";
    return 1;
  }
  if (auto started = manager.value()->start(dir.value(), app, false); !started) {
    std::cerr << "[recorder-driver] " << started.error() << "\n";
    return 1;
  }
  std::cout << "recording " << dir.value().string() << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int recover(FakeApp& app) {
  const auto started = std::chrono::system_clock::now();
  auto dir = recordings_dir(app);
  if (!dir) return 1;
  auto allowed = RecordingFolders::of_app(app);
  using Json = nlohmann::ordered_json;
  Json answer{{"listed", Json::array()}, {"compressed", Json::array()}};
  for (const auto& leftover : list_orphaned_recordings({dir.value()}, allowed, started, started)) {
    answer["listed"].push_back(to_json(leftover));
    auto compressed = compress_recording_file_opus(leftover.file_path);
    answer["compressed"].push_back(compressed ? to_json(compressed.value())
                                              : Json{{"error", compressed.error()}});
  }
  std::cout << answer.dump() << std::endl;
  return 0;
}

}  // namespace
}  // namespace nemba

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: recorder_driver record|recover DATA_DIR\n";
    return 2;
  }
  try {
    nemba::FakeApp app;
    app.data_dir = argv[2];
    std::string_view mode = argv[1];
    if (mode == "record") return nemba::record(app);
    if (mode == "recover") return nemba::recover(app);
  } catch (const std::exception& e) {
    std::cerr << "[recorder-driver] " << e.what() << "\n";
    return 1;
  }
  return 2;
}
