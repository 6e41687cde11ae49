// The sample root: the files a run of the module reads, made by the writers of this library
// from synthetic content. The data archive "kovra_data.par" holds every file under the data
// path ("kovra_data/..."), because the module registers that archive over the data path and
// looks nowhere else for them; files under the media path ("kovra_media/...") are written as
// they are.
//
// A loader that reads a new file adds one entry to sample_root_files(): the file's path under
// the root, one line on what it holds, and the function that writes its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct SampleFile {
    std::string path;  // under the root: "kovra_data/rom/..." or "kovra_media/..."
    std::string what;  // one line for the listing
    std::function<Bytes()> write;
};

// The data archive's file name under the root, and the prefix of the paths it holds.
inline constexpr const char* kDataArchiveName = "kovra_data.par";
inline constexpr std::string_view kDataPathPrefix = "kovra_data/";

// Every file of the sample root.
const std::vector<SampleFile>& sample_root_files();

// A change to one file before it is written, for tests that damage a root: called with the
// path under the root (the archive's own "kovra_data.par" after its entries) and the bytes;
// false leaves the file out.
using FileEdit = std::function<bool(const std::string& path, Bytes& bytes)>;

// Writes the files into dir (created with its subdirectories when missing), replacing what is
// there under the same names, each whole under its name. With to_disk (kovra-mkroot) each file
// reaches the disk before its rename and its directory's entry after, so that a crash leaves no
// empty or cut file; a test's scratch root needs none of it. False with a message when a file
// cannot be written.
bool write_root(const std::string& dir, const std::vector<SampleFile>& files, std::string* error,
                const FileEdit& edit = nullptr, bool to_disk = false);

// Removes what a writer of these files that has ended (killed, or on a crash) left in dir beside
// their names: the part files whose writer holds no lock on them (see write_root). A part file
// being written is left, whichever program writes it.
void remove_stale_part_files(const std::string& dir, const std::vector<SampleFile>& files);

// What write_root writes for these files, one line per file, for a program's help text.
std::string root_listing(const std::vector<SampleFile>& files);

}  // namespace datagen
