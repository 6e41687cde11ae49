/*
 * Gathers the relative paths of the sample files in a set and copies each from the build's root,
 * stopping at the first failure; files copied before it stay in place.
 */
#include "tests/support/sample_root_copy.h"

#include <filesystem>
#include <set>

#include "tests/support/build_paths.h"
#include "tools/datagen/sample_root.h"

bool copy_sample_root(const std::string& dir, std::string* error)
{
    namespace fs = std::filesystem;
    std::set<std::string> paths = {datagen::kDataArchiveName};
    // Paths under the archive's prefix are skipped, and the set drops a path listed twice.
    for (const datagen::SampleFile& file : datagen::sample_root_files())
        if (file.path.rfind(datagen::kDataPathPrefix, 0) != 0) paths.insert(file.path);
    const fs::path from = test_sample_root_path();
    for (const std::string& path : paths) {
        const fs::path to = fs::path(dir) / path;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        if (!fs::copy_file(from / path, to, fs::copy_options::overwrite_existing, ec)) {
            *error = "cannot copy " + (from / path).string() + " to " + to.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}
