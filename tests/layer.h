// In-process access to the record I/O layer: a fresh layer for every test, with the console
// output of unit 6 captured.
#pragma once

#include "recio/fio.h"

#include <gtest/gtest.h>
#include <string>

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The layer put back as the process starts with it and started again, unit 6 still captured.
    void restart_layer();

    // Everything written on unit 6 since the test began.
    std::string console() const;

    // Writes `content` to a file of the test's own and connects it to `unit` as the program
    // would ("old" or "unknown"); returns the file's path.
    std::string connect(std::int32_t unit, const std::string& content, const char* stat = "old");

    // One formatted write of a single-precision value on unit 11, layout "(F7.3)".
    static void write_record(float value);

    // The file's bytes as they are now on disk.
    static std::string file_content(const std::string& path);

  private:
    std::FILE* console_ = nullptr;
    std::string dir_;
};
