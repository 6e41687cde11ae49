// The training screens' 2D layer player.
#include "arcade/src/training/trn_aet.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_args.h"
#include "fw/prj/prj_round.h"

namespace {
// Id 0 means no object and is skipped, so an entry filed after a create that returned 0 can be
// stopped like the others.
void hide_and_free(uint32_t id)
{
    if (id == 0) return;
    aet_set_object_visible(id, false);
    aet_free_object(id);
}
}  // namespace

TrnAet::TrnAet(int32_t scene) : scene_id(scene) {}

// The player owns the objects it has filed, so deleting it takes its layers off the screen.
TrnAet::~TrnAet() { stop_all(); }

// Files nothing itself: the caller has to store the returned id in by_name or by_key, or no stop
// would ever free the object.
uint32_t TrnAet::create(const char* layer, int32_t priority, uint32_t flags, float start, float end,
                        int32_t draw_layer, const float* position, float speed)
{
    AetObjParam param;
    param.scene_id = scene_id;
    param.layer_name = layer;
    param.priority = priority;
    param.flags = flags;
    param.start_frame = start;
    param.end_frame = end;
    param.sprite_layer = draw_layer;
    // Without a position the parameter block keeps its default one.
    if (position)
        for (int i = 0; i < 3; ++i) param.position[i] = position[i];
    param.speed = speed;
    return aet_create_object(param);
}

// Keeps at most one object per layer name, so playing a name again restarts that layer. The id is
// filed even when it is 0.
uint32_t TrnAet::play_layer(const char* layer, int32_t priority, uint32_t flags, float start, float end,
                            int32_t draw_layer)
{
    if (!layer) return 0;
    // Must come before the new id is filed, since overwriting the entry would lose the old id and
    // leave its object unfreed.
    stop(layer);
    const uint32_t id = create(layer, priority, flags, start, end, draw_layer, nullptr, 1.0f);
    by_name[layer].id = id;
    return id;
}

uint32_t TrnAet::play(const char* layer, int32_t priority, uint32_t flags, float start, float end)
{
    return play_layer(layer, priority, flags, start, end, 2);
}

// A null marker gives -1, so playing with two null markers passes -1 for both the start and the
// end frame.
float TrnAet::marker_frame(const char* layer, const char* marker) const
{
    return marker ? aet_get_marker_frame(scene_id, layer, marker) : -1.0f;
}

uint32_t TrnAet::play_markers_layer(const char* layer, int32_t priority, uint32_t flags, const char* start_marker,
                                    const char* end_marker, int32_t draw_layer)
{
    if (!layer) return 0;
    return play_layer(layer, priority, flags, marker_frame(layer, start_marker), marker_frame(layer, end_marker),
                      draw_layer);
}

uint32_t TrnAet::play_markers(const char* layer, int32_t priority, uint32_t flags, const char* start_marker,
                              const char* end_marker)
{
    return play_markers_layer(layer, priority, flags, start_marker, end_marker, 2);
}

// The object is filed under its layer name as well as under the key. If nothing was created, the
// key keeps its former entry.
uint32_t TrnAet::play_keyed_layer(int32_t key, const char* layer, int32_t priority, uint32_t flags,
                                  const char* start_marker, const char* end_marker, int32_t draw_layer)
{
    const uint32_t id = play_markers_layer(layer, priority, flags, start_marker, end_marker, draw_layer);
    if (id != 0) {
        stop_key(key);
        by_key[key].id = id;
    }
    return id;
}

uint32_t TrnAet::play_keyed(int32_t key, const char* layer, int32_t priority, uint32_t flags,
                            const char* start_marker, const char* end_marker)
{
    return play_keyed_layer(key, layer, priority, flags, start_marker, end_marker, 2);
}

// Files the object under the key alone, so one layer can run several times at once, for example
// under keys 0 and 1 at two positions. stop and get_frame, which search by name, do not find these
// objects.
uint32_t TrnAet::play_keyed_at(int32_t key, const char* layer, const float* position, int32_t priority,
                               uint32_t flags, float start, float end, float speed)
{
    if (!layer) return 0;
    const uint32_t id = create(layer, priority, flags, start, end, 2, position, speed);
    stop_key(key);
    by_key[key].id = id;
    return id;
}

void TrnAet::stop(const char* layer)
{
    if (!layer) return;
    auto it = by_name.find(layer);
    if (it == by_name.end()) return;
    hide_and_free(it->second.id);
    by_name.erase(it);
}

void TrnAet::stop_key(int32_t key)
{
    auto it = by_key.find(key);
    if (it == by_key.end()) return;
    hide_and_free(it->second.id);
    by_key.erase(it);
}

// Also drops the kept layouts, so pointers handed out by get_kept_layout are invalid afterwards.
void TrnAet::stop_all()
{
    for (auto& e : by_name) hide_and_free(e.second.id);
    for (auto& e : by_key) hide_and_free(e.second.id);
    by_name.clear();
    by_key.clear();
    kept.clear();
    layout.clear();
}

// A key with nothing filed counts as ended, so waiting on a stopped or never started key does not
// hang.
bool TrnAet::is_end_key(int32_t key) const
{
    auto it = by_key.find(key);
    return it == by_key.end() || aet_object_wait_over(it->second.id);
}

bool TrnAet::is_visible_key(int32_t key) const
{
    auto it = by_key.find(key);
    return it != by_key.end() && aet_get_object_visible(it->second.id);
}

void TrnAet::set_visible_key(int32_t key, bool visible)
{
    auto it = by_key.find(key);
    if (it != by_key.end()) aet_set_object_visible(it->second.id, visible);
}

float TrnAet::get_frame(const char* layer) const
{
    auto it = layer ? by_name.find(layer) : by_name.end();
    return it == by_name.end() ? 0.0f : aet_get_object_frame(it->second.id);
}

// A negative frame means the frame the layer is playing now, or 0 when it is not filed by name.
// The result goes into the one shared layout that keep_layout reads, so keep the wanted points
// before evaluating another layer.
void TrnAet::eval_layout(const char* layer, float frame)
{
    if (frame < 0.0f) frame = get_frame(layer);
    aet_get_layout(&layout, scene_id, layer, 0, 9, nullptr, frame);
}

// Stores a copy, which stays usable after the next eval_layout. A point that is not found leaves
// the key's earlier entry in place.
void TrnAet::keep_layout(int32_t key, const char* point)
{
    if (const LayerStatus* s = aet_layout_find(layout, point)) kept[key] = *s;
}

const LayerStatus* TrnAet::get_kept_layout(int32_t key) const
{
    auto it = kept.find(key);
    return it == kept.end() ? nullptr : &it->second;
}

// Swaps the lowest and third bytes and leaves the other two: 0x80112233 becomes 0x80332211.
uint32_t trn_abgr_to_argb(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Lowest byte first, whatever the machine's byte order: 0x80112233 gives 33, 22, 11, 80 in hex.
void trn_abgr_to_bytes(uint32_t c, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(c >> (8 * i));
}

void trn_aet_put_sprite(TrnAet*, int32_t sprite_id, const LayerStatus* entry, int32_t priority, uint32_t attributes,
                        int32_t extra, uint32_t color, std::vector<SprArgs>* capture)
{
    if (!entry || sprite_id == 0) return;
    SprArgs a;
    a.kind = SPR_KIND_SPRITE;
    a.id = sprite_id;
    for (int i = 0; i < 3; ++i) a.position[i] = entry->position[i];
    // The fraction is cut off, not rounded: opacity 0.5 gives 127.5 and so alpha 127.
    const uint32_t alpha = uint32_t(prj::truncate_to_int32(entry->opacity * 255.0f)) & 0xFFu;
    // The alpha is merged by OR, so the caller's colour needs a zero top byte for the opacity to
    // count: 0x00FFFFFF at alpha 127 gives 0x7FFFFFFF, while a top byte of 0xFF would stay 0xFF.
    a.color = trn_abgr_to_argb(color | (alpha << 24));
    a.flags = attributes;
    a.layer_offset = extra;
    a.priority = priority;
    a.resolution_mode = 9;
    a.size_resolution_mode = 9;
    if (capture)
        capture->push_back(a);
    else
        spr_put(a);
}
