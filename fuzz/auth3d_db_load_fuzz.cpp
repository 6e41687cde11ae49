// The authored-scene database through its load path: the database "rom/auth_3d/auth_3d_db.bin"
// and the settings "rom/auth_3d/auth_3d_setting.bin" are asked for as the data boot asks
// (db_load_start), the file layer runs both requests to their completions, which parse them,
// and the boot's check for scenes the database leaves out is made; then a resident category's
// archive is requested, read whole and taken apart, and freed again.
//
// The first byte picks what the input is (taken modulo 3): the database, the settings, or the
// first resident category's archive; the others are the sample root's files.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/auth3d_scene.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "tools/datagen/auth3d_writers.h"

namespace {

const char* const kFiles[] = {"rom/auth_3d/auth_3d_db.bin", "rom/auth_3d/auth_3d_setting.bin", nullptr};
std::vector<uint8_t> g_samples[3];
std::string g_category;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    g_category = datagen::sample_auth3d_categories().front();
    g_samples[0] = datagen::sample_auth3d_db();
    g_samples[1] = datagen::sample_auth3d_setting();
    g_samples[2] = datagen::sample_auth3d_category(g_category);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const int kind = in.take_u8() % 3;
    const std::string archive = "rom/auth_3d/" + g_category + ".farc";
    for (int f = 0; f < 3; ++f) {
        const std::string path = kFiles[f] ? kFiles[f] : archive;
        if (f == kind) fuzz::put_file(path, in.data, in.size);
        else fuzz::put_file(path, g_samples[f]);
    }
    a3d::db_load_start();
    while (a3d::db_is_loading() && !file_layer()->stopped) fuzz::file_pass();
    (void)a3d::db_is_incomplete();
    // A request the stopped layer failed stays in flight for ever: the run would end here.
    if (a3d::Auth3dManager* m = a3d::get_manager()) {
        m->db_file.close(true);
        m->settings_file.close(true);
    }
    fuzz::settle_layer();

    a3d::category_load_req(g_category.c_str());
    for (int frame = 0; frame < 100000 && !a3d::category_load_is_done(g_category.c_str()) && !file_layer()->stopped;
         ++frame)
        fuzz::file_pass();
    a3d::category_free(g_category.c_str());
    fuzz::settle_layer();
    return 0;
}
