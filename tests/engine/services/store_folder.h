#pragma once
// A test's own data folder for the event store, and everything a store test leaves behind put
// back: the shared store closed, fresh SDKs, the default data folder, the log's own sink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"

namespace store_test {

struct StoreFolder : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("beeline_store_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  }
  void TearDown() override {
    engine::EventStore::CloseShared();
    engine::Services::Reset();
    engine::Application::SetPersistentDataPath({});
    engine::Log::SetSink(nullptr);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace store_test
