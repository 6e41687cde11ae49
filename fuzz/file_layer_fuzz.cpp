// The game file layer as the loaders use it: the module started once on a scratch root, then
// per input a "FArC" file written under the data path and its members asked for through
// File::load with the control pass pumped until each request is done or failed (the index
// read, the header length from the built-in table or the probe, stored and compressed
// members streamed in chunks), and the file read whole as a plain file. A fatal data error
// is taken back after each request, so that the layer goes on for the next one.
//
// The first byte picks the request: bit 0 whole-archive mode, bit 1 a prefetch, bit 2 an
// optional file, bit 3 a user size (the next four bytes), bits 4-5 the archive's name (one
// without a header length, two of the built-in table), bit 6 the file followed by zero bytes
// over more than a chunk (a member may span chunks, as the large textures do), bit 7 a piece
// callback that takes the first piece and ends the deliveries, as a sprite set that refuses
// its header does. The rest is the archive file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "port/farc.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/platform_system.h"

namespace {

constexpr const char* kArchives[] = {"rom/fuzz.farc", "rom/string_array.farc", "rom/gm_chip_tbl.farc",
                                     "rom/fuzz_other.farc"};
constexpr int kMaxMembers = 8;
constexpr size_t kStretch = 0xA0000;
constexpr uint64_t kPieceSize = 64;

std::string g_root;

void pass()
{
    file_layer()->last_frame = -1;
    ctrl_file();
}

// Pumps the control pass until the request is done, failed or stopped (the fuzzer's time
// limit catches one that never ends).
void settle(File& f)
{
    while (f.is_busy() && !f.is_waiting()) {
        pass();
        std::this_thread::yield();
    }
}

// A fatal data error stops the layer; the next request starts on a running layer again.
void take_data_error()
{
    platform_data_error_clear();
    file_layer()->stopped = 0;
}

// The first piece taken from the request, which then delivers no more.
struct Taken {
    File* file = nullptr;
    void* piece = nullptr;
};

void take_piece(void* user, void* piece)
{
    auto* taken = static_cast<Taken*>(user);
    if (!taken->piece) taken->piece = piece;
    taken->file->data = nullptr;
    taken->file->set_user_size(0);
    taken->file->set_callback(kFileCallbackPiece, nullptr, nullptr);
}

void touch(const File& f)
{
    const auto* p = static_cast<const volatile uint8_t*>(f.get_data());
    const uint64_t n = f.get_size();
    if (p && n) (void)(p[0] + p[n - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_root = fuzz::module_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const uint64_t user_size = (mode & 8) ? in.take_u32() : 0;
    const char* archive = kArchives[(mode >> 4) & 3];
    std::vector<uint8_t> bytes(in.data, in.data + in.size);
    if (mode & 64) bytes.resize(in.size + kStretch);
    if (!fuzz::write_file(g_root + "/kovra_data/" + archive, bytes.data(), bytes.size())) std::abort();

    // The member names: those of the index, then one it lacks.
    FarcList index{};
    std::string names[kMaxMembers + 1];
    int count = 0;
    {
        const fuzz::Block image(in.data, in.size);
        if (index.parse(image.data(), image.size()))
            for (int64_t i = 0; i < index.get_count() && count < kMaxMembers; ++i)
                names[count++] = index.get_entry(i)->name;
        index.clear();
    }
    names[count++] = "no such member";

    for (int i = 0; i < count; ++i) {
        File member;
        Taken taken{&member};
        member.set_optional(mode & 4);
        if (member.load(archive, names[i].c_str(), 1, mode & 1, mode & 2)) {
            if (user_size) member.set_user_size(user_size);
            if (mode & 128) {
                member.set_callback(kFileCallbackPiece, take_piece, &taken);
                member.set_user_size(user_size ? user_size : kPieceSize);
            }
            settle(member);
        }
        touch(member);
        member.close(true);
        if (taken.piece) module_heap_free(1, taken.piece);
        take_data_error();
    }
    // The archive is closed before the file changes under it.
    file_request_archive_close();
    pass();
    take_data_error();

    File plain;
    if (plain.load_file(archive, 1)) settle(plain);
    if (plain.get_data() && plain.get_size() != bytes.size()) std::abort();
    touch(plain);
    plain.close(true);
    take_data_error();
    return 0;
}
