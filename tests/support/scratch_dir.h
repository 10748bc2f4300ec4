// A folder of its own for each test under GoogleTest's temporary folder, emptied before the test
// and removed after it, so tests run side by side (and runs of other checkouts) never share a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pcxkit::test {

// Base is testing::Test, or testing::TestWithParam<T> for a parameterised suite.
template <typename Base = testing::Test>
class ScratchDir : public Base {
protected:
    void SetUp() override {
        const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info.test_suite_name()) + "_" + info.name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold slashes
        name += "_" + std::to_string(getpid());
        dir_ = std::filesystem::path(testing::TempDir()) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes the bytes to the named file of the folder; returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir_;
};

}  // namespace pcxkit::test
