// A host test's own copy of the sample root in a temporary directory, and a working directory
// beside it that the test runs in (the module writes its files there).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/sample_root_copy.h"

class SampleRootDir : public ::testing::Test {
protected:
    explicit SampleRootDir(const char* prefix) : prefix_(prefix) {}

    void SetUp() override
    {
        namespace fs = std::filesystem;
        saved_ = fs::current_path();
        dir_ = fs::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cwd");
        std::string error;
        ASSERT_TRUE(copy_sample_root((dir_ / "root").string(), &error)) << error;
        fs::current_path(dir_ / "cwd");
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
    }
    std::string root_path() const { return (dir_ / "root").string(); }

    std::filesystem::path saved_;
    std::filesystem::path dir_;

private:
    std::string prefix_;
};
