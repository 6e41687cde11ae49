// A temporary root for the module, and the module started on it.
#include "tests/support/boot_root.h"

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "port/file.h"
#include "port/platform_system.h"
#include "tests/support/file_passes.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/ctrl_writers.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/rob_writers.h"
#include "tools/datagen/sprite_writers.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/sound_writers.h"

void put_boot_databases(const std::string& root)
{
    const std::pair<const char*, datagen::Bytes> files[] = {
        {"rom/mot_db.bin", datagen::mot_db_image({}, {})},
        {"rom/objset/obj_db.bin", datagen::objset_db_image({})},
        {"rom/2d/spr_db.bin", datagen::spr_db_image({}, {})},
        {"rom/2d/aet_db.bin", datagen::aet_db_image({}, {})},
        {"rom/rob/rob_mot_tbl.bin", datagen::sample_rob_mot_tbl()},
    };
    for (const auto& [path, bytes] : files) {
        const std::filesystem::path target = std::filesystem::path(root) / "kovra_data" / path;
        if (std::filesystem::exists(target)) continue;
        std::filesystem::create_directories(target.parent_path());
        if (FILE* f = std::fopen(target.c_str(), "wb")) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

BootRoot::BootRoot(bool with_boot_files)
{
    char pattern[] = "/tmp/kovra_boot_XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp/kovra_boot";
    put_boot_databases(path_);
    if (with_boot_files) put_boot_files();
}

BootRoot::~BootRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void BootRoot::put(const std::string& path, const std::vector<uint8_t>& bytes) const
{
    put_under_root("kovra_data/" + path, bytes);
}

void BootRoot::put_under_root(const std::string& path, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path target = std::filesystem::path(path_) / path;
    std::filesystem::create_directories(target.parent_path());
    if (FILE* f = std::fopen(target.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void BootRoot::put_boot_files() const
{
    for (const datagen::SampleMotionFile& file : datagen::sample_motion_files()) put(file.path, file.write());
    // The characters' control files, which the fighter loader waits for.
    for (const datagen::SampleCtrlFile& file : datagen::sample_ctrl_files()) put(file.path, datagen::sample_ctrl_file());
    // The cue sheets under the data path and the boot voice under the media path.
    for (const datagen::SampleSoundFile& file : datagen::sample_sound_files()) put_under_root(file.path, file.write());
    // The authored-scene database, its settings and the resident categories.
    put("rom/auth_3d/auth_3d_db.bin", datagen::sample_auth3d_db());
    put("rom/auth_3d/auth_3d_setting.bin", datagen::sample_auth3d_setting());
    for (const std::string& category : datagen::sample_auth3d_categories())
        put("rom/auth_3d/" + category + ".farc", datagen::sample_auth3d_category(category));
    // The character item tables.
    put("rom/chritm_tbl.farc", datagen::sample_chritm_archive());
    // The shader archive: without it the first bind is the fatal data error.
    put("w64/shader_qel_w64.farc", datagen::shader_archive_image());
}

void BootModule::file_pass()
{
    if (FileLayer* layer = file_layer()) {
        // The pass is the test's own, between frames: the layer keeps the number of the frame
        // that last ran it, or the next frame's pass would find it taken already and trap.
        const int32_t frame = layer->last_frame;
        layer->last_frame = -1;
        ctrl_file();
        layer->last_frame = frame;
    }
}

std::string BootModule::take_data_error()
{
    const char* path = platform_data_error_path();
    const std::string taken = path ? path : "";
    platform_data_error_clear();
    if (FileLayer* layer = file_layer()) layer->stopped = 0;
    return taken;
}

void BootModule::settle_files()
{
    auto busy = [] {
        const FileLayer* layer = file_layer();
        if (!layer || layer->stopped) return false;
        // A failed request never advances again (its owner closes it): waiting on one would
        // only run out the time bound.
        for (const File* file : layer->list)
            if (file->is_busy() && file->state != kFileStateFailed) return true;
        return false;
    };
    pass_while(busy);
}

void BootModule::pass_while(const std::function<bool()>& busy, int back_to_back)
{
    run_passes_while(busy, file_pass, back_to_back);
}
