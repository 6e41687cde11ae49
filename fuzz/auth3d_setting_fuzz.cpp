// The authored scenes' base-offset settings "auth_3d_setting.bin": each input is read into the
// manager's settings as the settings parser reads the loaded file, and the base offset of every
// scene of a small database is asked from both sides on stage 0 and on each stage the text names.
#include <cstdint>
#include <string>
#include <string_view>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "arcade/src/stage/stage_task.h"
#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"
#include "tools/datagen/auth3d_writers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    a3d::Auth3dManager::create();
    const std::string db = datagen::auth3d_db_text(
        {"CAT"}, {{"EFFCMN_CAMERA", "CAT", 120.0f}, {"STGTST_SCENE", "CAT", 60.0f}, {"OFF", "", 0.0f, false}});
    a3d::get_manager()->db.load(db.data(), db.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    a3d::Auth3dManager* m = a3d::get_manager();
    CanonicalProperties text;
    text.load(reinterpret_cast<const char*>(data), size);
    m->settings.assign(text);
    const std::string_view text_view(reinterpret_cast<const char*>(data), size);
    const int32_t uids = int32_t(m->db.uid_db.size());
    volatile float sink = 0.0f;
    for (int32_t uid = -1; uid <= uids; ++uid) {
        for (int32_t stage = 0; stage < kStageCount; ++stage) {
            // Stage 0 always, another stage when its code is in the text (the others read alike).
            const std::string_view code = stage_table_get_code(stage);
            if (stage != 0 && text_view.find(code) == std::string_view::npos) continue;
            for (bool reverse : {false, true}) {
                const prj::vecmath::Matrix4f matrix =
                    a3d::get_base_offset_matrix(uid, stage_table_get_code(stage), reverse);
                sink = sink + matrix.m[12] + matrix.m[0];
            }
        }
    }
    return 0;
}
