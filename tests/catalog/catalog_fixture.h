#pragma once
// Shared pieces of the catalogue tests: a scratch catalogue folder, PNG and text files in it, and a
// log capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/platform/png_codec.h"

namespace catalog_test {

// A fresh folder per test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("catalog_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
             (info ? info->name() : "x"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string root() const { return path_.string(); }
  std::string At(const std::string& file) const { return (path_ / file).string(); }

  void Write(const std::string& file, const std::string& bytes) const {
    std::filesystem::create_directories((path_ / file).parent_path());
    std::ofstream(path_ / file, std::ios::binary) << bytes;
  }
  // A w × h PNG filled with one colour.
  void WritePng(const std::string& file, int w, int h, eng::Rgba8 fill) const {
    auto png = eng::EncodePng(eng::Image(w, h, fill));
    ASSERT_TRUE(png.ok) << png.error;
    Write(file, std::string(png.bytes.begin(), png.bytes.end()));
  }

 private:
  std::filesystem::path path_;
};

// Collects warning and error lines while alive.
class LogCapture {
 public:
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel level, const char* tag, const std::string& m) {
      if (level >= eng::LogLevel::Warn) lines.push_back(std::string(tag) + ": " + m);
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  // The first line holding every one of the given texts, or "" when none does.
  std::string Find(const std::vector<std::string>& parts) const {
    for (const std::string& line : lines) {
      bool all = true;
      for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
      if (all) return line;
    }
    return "";
  }
  std::vector<std::string> lines;
};

}  // namespace catalog_test
