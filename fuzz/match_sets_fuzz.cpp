// The match's 2D sets as a versus match loads them: the module started once on a scratch root
// with the sample sprite and layout databases read as the boot reads them, then per input the
// bytes written as the versus kinds' sprite set archive "rom/2d/spr_33.farc" or layout set
// "rom/2d/aet_game_hud.bin" (the other one as the sample root holds it), both asked for with
// match_sets_load, the sets' loading polled once a frame with the file layer's pass until both
// are done (the archive's member, the set's check and relocation, its textures), and the sets
// released as the match ends.
//
// The first byte: bit 0 the input is the layout set (else the sprite set archive), bit 1 the
// match kind 2 (else 1), bit 2 the release of everything the match holds (else of its sets); the
// rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/match_resources.h"
#include "fuzz/fuzz_common.h"
#include "port/file.h"
#include "port/platform_system.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/sprite_writers.h"

namespace {

constexpr int32_t kSpriteSet = 33;
constexpr const char* kLayoutSet = "rom/2d/aet_game_hud.bin";
std::string g_data;
std::vector<uint8_t> g_sprite_set;
std::vector<uint8_t> g_layout_set;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

void write(const std::string& asked, const uint8_t* data, size_t size)
{
    if (!fuzz::write_file(g_data + asked, data, size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_data = fuzz::module_up() + "/kovra_data/";
    if (std::system(("mkdir -p '" + g_data + "rom/2d'").c_str()) != 0) __builtin_trap();
    const std::vector<uint8_t> spr_db = datagen::sample_spr_db();
    const std::vector<uint8_t> aet_db = datagen::sample_aet_db();
    write("rom/2d/spr_db.bin", spr_db.data(), spr_db.size());
    write("rom/2d/aet_db.bin", aet_db.data(), aet_db.size());
    g_sprite_set = datagen::sample_spr_set_farc_of(kSpriteSet);
    for (const datagen::SampleAetSetFile& f : datagen::sample_aet_set_files())
        if (f.path == kLayoutSet) g_layout_set = f.write();
    if (g_layout_set.empty()) __builtin_trap();
    // The databases as the boot reads them, and the set tables made for them.
    spr_db_load();
    aet_db_load();
    spr_init_sets();
    aet_open();
    platform_data_error_clear();
    file_layer()->stopped = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const std::string sprite_path = "rom/2d/spr_" + std::to_string(kSpriteSet) + ".farc";
    if (mode & 1) {
        write(sprite_path, g_sprite_set.data(), g_sprite_set.size());
        write(kLayoutSet, in.data, in.size);
    } else {
        write(sprite_path, in.data, in.size);
        write(kLayoutSet, g_layout_set.data(), g_layout_set.size());
    }
    match_sets_load(mode & 2 ? 2 : 1);
    for (int i = 0; i < 200 && match_sets_loading(); ++i) frame();
    if (mode & 4) match_sets_release_all();
    else match_sets_release();
    // A refused set is the fatal data error: taken back, so that the layer goes on.
    platform_data_error_clear();
    file_layer()->stopped = 0;
    // The archive is closed before its file changes under it.
    file_request_archive_close();
    frame();
    fuzz::graphics_settle();
    return 0;
}
