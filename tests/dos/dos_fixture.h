// A scratch directory made the current directory for one test, and a known heap.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"

namespace dostest {

constexpr int32_t kTestHeap = 100000;

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // mkdtemp writes the name it chose over the six X characters, so it needs the string's own
        // buffer, and pattern is the real path only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "dosXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        dos::ResetHeap(kTestHeap);
        // Reading the result also clears it, so an error left by an earlier test cannot show up in
        // this one's first check.
        dos::IOResult();
    }
    void TearDown() override {
        // The process has to leave the directory before it is deleted, or the next SetUp could not
        // read its current path.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static void WriteHostFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string ReadHostFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace dostest
