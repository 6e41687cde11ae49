// The 2D layout set file: each input is checked and relocated as a loaded set is, and every
// scene it accepts is then played as the game plays it: objects of the root composition and
// of each layer and marker, advanced, sounded and drawn into a sink, and laid out.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/aet/aet_mgr.h"
#include "fuzz/fuzz_common.h"

namespace {

SprArgs* drop_sprite(SprArgs&) { return nullptr; }

void play(const AetScene* scene, const AetComp* root, const AetLayer* layer, const AetMarker* marker)
{
    AetObjParam request;
    request.scene_id = 0;
    request.flags = AET_LOOP | AET_FLIP_X;
    request.sprite_by_name["a"] = 1;
    AetObj object;
    object.init(request, scene, root, layer, marker, nullptr, aet_scene_screen_mode(scene));
    for (int f = 0; f < 4; ++f) {
        object.ctrl_sound();
        object.disp();
        object.ctrl();
    }
    AetLayoutMap layout;
    AetLyo lyo(&layout);
    lyo.init(request, scene, root, layer, marker, nullptr, 9);
    lyo.disp();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    aet_set_sprite_put(drop_sprite);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaded file lies in aligned heap memory, as the file layer leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    uint32_t scenes = 0;
    if (!aet_set_relocate(block.as<uint32_t>(), size, "fuzz", &scenes)) return 0;
    const int32_t* table = reinterpret_cast<const int32_t*>(block.as<uint32_t>());
    for (uint32_t s = 0; s < scenes && s < 8; ++s) {
        const AetScene* scene = rel_target<AetScene>(table[s]);
        const AetComp* root = aet_root_comp(scene);
        if (!root) continue;
        play(scene, root, nullptr, nullptr);
        const AetComp* comps = rel_target<AetComp>(scene->comps);
        for (uint32_t c = 0; c < scene->comp_count && c < 8; ++c) {
            const AetLayer* layers = rel_target<AetLayer>(comps[c].layers);
            for (uint32_t i = 0; i < comps[c].layer_count && i < 8; ++i) {
                const AetLayer* found = aet_find_layer(scene, aet_name(layers[i].name));
                const AetMarker* marker = layers[i].marker_count ? rel_target<AetMarker>(layers[i].markers) : nullptr;
                play(scene, root, found, marker ? aet_find_marker(&layers[i], aet_name(marker->name)) : nullptr);
            }
        }
    }
    return 0;
}
