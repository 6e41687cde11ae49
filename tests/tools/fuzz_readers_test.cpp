// Every file of the sample root is read by a fuzz target: the table fuzz/readers.txt names the
// targets of each file pattern, and each target named has its source in fuzz/ (the fuzz build
// makes one target per "<name>_fuzz.cpp" and `make fuzz` runs them all).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fnmatch.h>

#include "tests/support/build_paths.h"
#include "tools/datagen/sample_root.h"

namespace {

struct ReaderLine {
    std::string pattern;
    std::vector<std::string> targets;
    bool no_reader = false;  // "-": no reader takes the bytes
};

std::vector<ReaderLine> parse_table(const std::string& text)
{
    std::vector<ReaderLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ReaderLine r;
        words >> r.pattern;
        for (std::string t; words >> t;) {
            if (t == "-") r.no_reader = true;
            else r.targets.push_back(t);
        }
        lines.push_back(r);
    }
    return lines;
}

// What keeps the table from covering the files: a file that matches no line, a line without
// targets or "-", a target without its source in fuzz_dir. Empty when all is covered.
std::vector<std::string> coverage_gaps(const std::vector<std::string>& paths, const std::string& table,
                                       const std::filesystem::path& fuzz_dir)
{
    std::vector<std::string> gaps;
    const std::vector<ReaderLine> lines = parse_table(table);
    for (const ReaderLine& l : lines) {
        if (l.targets.empty() && !l.no_reader) gaps.push_back("no target on the line of " + l.pattern);
        for (const std::string& t : l.targets)
            if (!std::filesystem::exists(fuzz_dir / (t + "_fuzz.cpp"))) gaps.push_back("no source for target " + t);
    }
    for (const std::string& path : paths) {
        bool matched = false;
        for (const ReaderLine& l : lines)
            if (fnmatch(l.pattern.c_str(), path.c_str(), 0) == 0) {
                matched = true;
                break;
            }
        if (!matched) gaps.push_back("no target reads " + path);
    }
    return gaps;
}

class FuzzReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        fuzz_dir_ = std::filesystem::path(test_source_dir()) / "fuzz";
        std::ifstream in(fuzz_dir_ / "readers.txt");
        ASSERT_TRUE(in) << "fuzz/readers.txt";
        std::ostringstream text;
        text << in.rdbuf();
        table_ = text.str();
        for (const datagen::SampleFile& f : datagen::sample_root_files()) paths_.push_back(f.path);
    }
    std::filesystem::path fuzz_dir_;
    std::string table_;
    std::vector<std::string> paths_;
};

TEST_F(FuzzReaders, EveryFileOfTheSampleRootHasATarget)
{
    ASSERT_FALSE(paths_.empty());
    EXPECT_EQ(coverage_gaps(paths_, table_, fuzz_dir_), std::vector<std::string>{});
}

TEST_F(FuzzReaders, AFileOrTargetMissingIsNamed)
{
    std::vector<std::string> paths = paths_;
    paths.push_back("kovra_data/rom/new_reader.bin");
    EXPECT_EQ(coverage_gaps(paths, table_, fuzz_dir_), std::vector<std::string>{"no target reads kovra_data/rom/new_reader.bin"});

    const std::string table = table_ + "kovra_data/rom/new_reader.bin new_reader\n";
    EXPECT_EQ(coverage_gaps(paths, table, fuzz_dir_), std::vector<std::string>{"no source for target new_reader"});
    EXPECT_EQ(coverage_gaps(paths, table_ + "kovra_data/rom/new_reader.bin\n", fuzz_dir_),
              std::vector<std::string>{"no target on the line of kovra_data/rom/new_reader.bin"});
}

}  // namespace
