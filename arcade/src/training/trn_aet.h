// The 2D layer player of the training screens: layer objects of one layout scene filed under
// their layer name or under a caller's key, layer layouts evaluated and kept under keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_layout.h"

struct SprArgs;

class TrnAet {
public:
    struct LayDat {
        uint32_t id = 0;
    };

    explicit TrnAet(int32_t scene);
    virtual ~TrnAet();
    TrnAet(const TrnAet&) = delete;
    TrnAet& operator=(const TrnAet&) = delete;

    uint32_t play(const char* layer, int32_t priority, uint32_t flags, float start, float end);
    uint32_t play_markers(const char* layer, int32_t priority, uint32_t flags, const char* start_marker,
                          const char* end_marker);
    uint32_t play_keyed(int32_t key, const char* layer, int32_t priority, uint32_t flags, const char* start_marker,
                        const char* end_marker);
    uint32_t play_markers_layer(const char* layer, int32_t priority, uint32_t flags, const char* start_marker,
                                const char* end_marker, int32_t draw_layer);
    uint32_t play_keyed_layer(int32_t key, const char* layer, int32_t priority, uint32_t flags,
                              const char* start_marker, const char* end_marker, int32_t draw_layer);
    uint32_t play_keyed_at(int32_t key, const char* layer, const float* position, int32_t priority, uint32_t flags,
                           float start, float end, float speed);
    void stop(const char* layer);
    void stop_key(int32_t key);
    void stop_all();
    bool is_end_key(int32_t key) const;
    bool is_visible_key(int32_t key) const;
    void set_visible_key(int32_t key, bool visible);
    float get_frame(const char* layer) const;
    void eval_layout(const char* layer, float frame);
    void keep_layout(int32_t key, const char* point);
    const LayerStatus* get_kept_layout(int32_t key) const;

    int32_t scene_id;
    std::map<std::string, LayDat> by_name;
    std::map<int32_t, LayDat> by_key;
    std::map<int32_t, LayerStatus> kept;
    AetLayoutMap layout;

private:
    uint32_t create(const char* layer, int32_t priority, uint32_t flags, float start, float end, int32_t draw_layer,
                    const float* position, float speed);
    uint32_t play_layer(const char* layer, int32_t priority, uint32_t flags, float start, float end,
                        int32_t draw_layer);
    float marker_frame(const char* layer, const char* marker) const;
};

// One sprite at a layout entry, its colour's alpha from the entry's opacity; nothing without an
// entry or a sprite. With `capture` the record is kept there instead of being put.
void trn_aet_put_sprite(TrnAet* player, int32_t sprite_id, const LayerStatus* entry, int32_t priority,
                        uint32_t attributes, int32_t extra, uint32_t color, std::vector<SprArgs>* capture = nullptr);

// A colour word with alpha in the top byte and red in the low byte as the sprite colour
// (alpha in the top byte, blue in the low byte), and as the print context's bytes.
uint32_t trn_abgr_to_argb(uint32_t abgr);
void trn_abgr_to_bytes(uint32_t abgr, uint8_t out[4]);
