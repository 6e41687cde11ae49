// What the load-path targets share: the module started on its scratch root, the input put
// where a loader's request reads it (a file under the data path, or a member of an archive
// that the sample-data writer builds around it), the file layer pumped as a frame pumps it,
// and the layer set going again after an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "port/file.h"
#include "port/platform_system.h"
#include "tools/datagen/farc_writer.h"

namespace fuzz {

// One member of an archive put under the data path.
struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
    bool compress = false;
};

// Starts the SDK library and the module (module_up, with the media interface when given; the
// first call decides); the data path ("<root>/kovra_data").
inline const std::string& load_path_up(MediaInterface* media = nullptr)
{
    static const std::string data = [media] {
        library_up();
        return module_up(media) + "/kovra_data";
    }();
    return data;
}

// Writes bytes as a file under the data path ("rom/x.bin"), replacing it.
inline void put_file(const std::string& path, const uint8_t* data, size_t size)
{
    const std::filesystem::path full = load_path_up() + "/" + path;
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    if (!write_file(full.string(), data, size)) std::abort();
}

// Removes a file under the data path, when there.
inline void remove_file(const std::string& path) { std::remove((load_path_up() + "/" + path).c_str()); }

inline void put_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    put_file(path, bytes.data(), bytes.size());
}

// Writes an archive of the members under the data path (built by the sample-data writer).
inline void put_archive(const std::string& path, const std::vector<Member>& members)
{
    std::vector<test_support::FarcInput> inputs;
    for (const Member& m : members) inputs.push_back({m.name, m.bytes, m.compress});
    put_file(path, test_support::farc_image(inputs).bytes);
}

// One control pass of the file layer, as a frame runs it.
inline void file_pass()
{
    file_layer()->last_frame = -1;
    ctrl_file();
}

// Runs control passes while the request is in flight and the layer not stopped.
inline void pump(const File& f)
{
    while (f.is_busy() && !f.is_waiting() && !file_layer()->stopped) {
        file_pass();
        std::this_thread::yield();
    }
}

// After an input: the open archive closed (its file changes with the next input), a fatal data
// error taken back and the layer running again.
inline void settle_layer()
{
    // Running again first: a stopped layer would not close the archive.
    platform_data_error_clear();
    file_layer()->stopped = 0;
    file_request_archive_close();
    file_pass();
    drain_file_work();
}

}  // namespace fuzz
