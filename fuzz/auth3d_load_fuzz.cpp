// Authored scenes through their requests: each input is a category archive of the sample
// database ("rom/auth_3d/<category>.farc"), or the text of one of its scenes in an archive the
// sample-data writer builds around it; a scene of it gets a handle and is requested as the
// game requests one (through the handle, its slot, its uid or its uid record), the category is
// loaded by the file layer and the scene taken from it, played for some frames, displayed and
// read through its handle, then released with every reference it took.
//
// The first byte picks the form: bits 0-1 the request (handle, slot, uid, uid record; the last
// two take a reference of their own first, as a prefetch does, dropped after the release), bit
// 2 the scene played reversed, bit 3 in a repeat, bit 4 compressed members, bit 5 the second
// handle of the same scene (sharing its parsed text), bit 6 the scenes' debug display on (axes
// and labels), bit 7 the input is the whole archive (else the scene's text). The rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/auth3d_scene.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "tools/datagen/auth3d_writers.h"

namespace {

// The sample database's camera scene of the effect category.
constexpr const char* kScene = "EFFCMN_CAMERA";
std::string g_category;
a3d::Uid g_uid = -1;

volatile uint64_t g_sink = 0;

void read_handle(int32_t h)
{
    if (h < 0) return;
    g_sink = g_sink + a3d::handle_is_loaded(h) + a3d::handle_get_ended(h) + (a3d::handle_get_frame(h) > 1.0f) +
             (a3d::handle_get_last_frame(h) > 1.0f) + a3d::handle_get_chara_count(h) + a3d::handle_find_chara(h, "P1");
    for (int32_t i = 0, n = a3d::handle_get_object_count(h); i < n && i < 64; ++i) {
        if (const std::string* name = a3d::handle_get_object_name(h, i)) g_sink = g_sink + int64_t(name->size());
        g_sink = g_sink + (a3d::handle_get_object(h, i) != nullptr);
    }
    for (int32_t i = 0, n = a3d::handle_get_voice_count(h); i < n && i < 64; ++i)
        if (const std::string* name = a3d::handle_get_voice_name(h, i)) g_sink = g_sink + a3d::handle_find_voice(h, name->c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    // The database and the settings as the data boot reads them.
    fuzz::put_file("rom/auth_3d/auth_3d_db.bin", datagen::sample_auth3d_db());
    fuzz::put_file("rom/auth_3d/auth_3d_setting.bin", datagen::sample_auth3d_setting());
    a3d::db_load_start();
    while (a3d::db_is_loading() && !file_layer()->stopped) fuzz::file_pass();
    fuzz::settle_layer();
    g_uid = a3d::Auth3dManager::find_uid_by_name(kScene);
    const char* category = a3d::uid_get_category(g_uid);
    if (!category) std::abort();
    g_category = category;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const std::string path = "rom/auth_3d/" + g_category + ".farc";
    if (mode & 0x80) {
        fuzz::put_file(path, in.data, in.size);
    } else {
        fuzz::put_archive(path, {{std::string(kScene) + ".a3da", std::vector<uint8_t>(in.data, in.data + in.size),
                                  (mode & 0x10) != 0}});
    }
    a3d::Auth3dManager* m = a3d::get_manager();
    int32_t handles[2] = {a3d::Handle::create(g_uid), (mode & 0x20) ? a3d::Handle::create(g_uid) : -1};
    const int form = mode & 3;
    if (form == 2) (void)a3d::Auth3dManager::uid_load_req_uid(g_uid);
    if (form == 3) a3d::Auth3dManager::uid_load_req(a3d::Auth3dManager::get_uid_data(g_uid));
    for (int32_t h : handles) {
        if (h < 0) continue;
        if (form == 1) a3d::Auth3dManager::uid_load_req(a3d::handle_scene(h));
        else a3d::Auth3dManager::uid_load_req(h);
    }

    // Frames: the file layer's pass and the manager's step, until both scenes have loaded; then
    // played as a fight camera plays one.
    bool playing = false;
    for (int frame = 0; frame < 2000 && !file_layer()->stopped; ++frame) {
        fuzz::file_pass();
        m->ctrl();
        if (!playing && a3d::handle_is_loaded(handles[0]) && (handles[1] < 0 || a3d::handle_is_loaded(handles[1]))) {
            for (int32_t h : handles) {
                if (h < 0) continue;
                a3d::handle_set_reverse(h, mode & 4);
                a3d::handle_set_repeat(h, mode & 8);
                a3d::handle_set_enable(h, true);
                a3d::handle_set_paused(h, false);
                a3d::handle_set_debug_display(h, (mode & 0x40) ? 1 : 0);
            }
            playing = true;
            frame = 1990;
        }
        // The sprite lists are emptied before each frame's display, as the game's display does.
        if (playing) {
            spr_clear_all();
            m->disp();
        }
    }
    spr_clear_all();
    for (int32_t h : handles) read_handle(h);
    for (int32_t& h : handles) a3d::Handle::release(h);
    if (form >= 2) a3d::Auth3dManager::uid_free(g_uid);
    fuzz::settle_layer();
    return 0;
}
