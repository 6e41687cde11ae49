// Authored-scene files (".a3da"): each input is parsed as a scene text, built into a scene and
// played for a few steps forwards, backwards and in a repeat.
#include <cstdint>
#include <memory>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "arcade/src/auth3d/camera.h"
#include "fuzz/fuzz_common.h"

namespace {

class StepRate : public FrameRateControl {
public:
    float get_rate() override { return 7.5f; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CanonicalProperties text;
    text.load(reinterpret_cast<const char*>(data), size);
    static StepRate rate;
    auto scene = std::make_unique<a3d::Scene>();
    scene->M_loadFromProperties(text);
    scene->load_state = 2;
    scene->enable = true;
    scene->paused = false;
    scene->repeat = true;
    scene->frame_rate = &rate;
    scene->loop_begin = 3.0f;
    for (int i = 0; i < 6; ++i) {
        if (i == 4) {
            scene->request_frame = -2.0f;
            scene->frame_requested = true;
        }
        scene->ctrl();
    }
    for (a3d::CameraRoot& root : scene->camera_roots) {
        CameraPose pose;
        root.get_pose(scene->frame, *scene, &pose);
    }
    scene->camera_auxiliary.restore();
    for (a3d::Light& l : scene->lights) l.restore();
    return 0;
}
