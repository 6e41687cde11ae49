// The sprite manager: the sprite sets of the database (loaded on request, reference-counted,
// their textures in the texture manager) and the per-frame draw lists of SprArgs records in
// 5 layers x 32 priorities, drawn layer by layer by the render passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "port/file.h"

struct TEXTURE;

constexpr int32_t kSprLayerCount = 5;
constexpr int32_t kSprPriorityCount = 32;
constexpr uint64_t kSprVertexPoolSize = 32768;

// One sprite set file. The SPR part (offsets from its start): +4 its size (also the offset of
// the TXHD part), +8 texture count, +12 sprite count, +16 sprite info (40 bytes a sprite),
// +20 texture names, +24 sprite names, +28 sprite attributes (8 bytes a sprite).
struct SprSetHeader {
    int32_t reserved;
    int32_t size;
    int32_t texture_count;
    int32_t sprite_count;
    int32_t sprite_info;  // self-relative once loaded
    int32_t texture_names;
    int32_t sprite_names;
    int32_t sprite_attrs;
};
static_assert(sizeof(SprSetHeader) == 32);

struct SprInfo {
    int32_t texture;
    uint8_t reserved[20];
    float x, y, width, height;  // pixels from the texture's top-left corner
};
static_assert(sizeof(SprInfo) == 40);

struct SprAttr {
    int32_t attr;
    int32_t resolution_mode;
};
static_assert(sizeof(SprAttr) == 8);

class SPRSET {
public:
    uint32_t index;
    SprSetHeader* header;  // the SPR part (plus 16 TXHD bytes when streamed)
    TEXTURE** textures;    // one per texture number, then null
    int32_t ref_count;
    File file;
    uint8_t ready;
    std::string file_name;
    uint8_t* txhd_header;   // streamed copy of the TXHD header
    uint32_t* texture_ids;  // (set index | 0x1000) << 16 | texture number
    uint8_t* texture_data;  // streamed data of the texture being read
    uint32_t current_texture;

    explicit SPRSET(uint32_t set_index);
    virtual ~SPRSET();
    SPRSET(const SPRSET&) = delete;
    SPRSET& operator=(const SPRSET&) = delete;

    void load(const char* name);
    void release();
    bool is_loading();
    // A read that ended refused or short is answered as it ends: the set's buffers go and the run
    // ends, naming the file, whatever the caller still waits on before it polls the set. A whole
    // read is left to is_loading, through which alone the set becomes ready.
    void check_read();
    bool release_textures();
    bool create_textures();

    // The set's tables, read once it is ready.
    const SprInfo* sprite_info(int32_t sprite) const;
    const SprAttr* sprite_attr(int32_t sprite) const;
    TEXTURE* texture(int32_t number) const;
    const char* texture_name(int32_t number) const;
    const char* sprite_name(int32_t sprite) const;

    // The stream steps, run by the file layer.
    void on_header(void* data);
    void on_spr(void* data);
    void on_txhd();
    void on_texture(void* data);
    void on_whole_file(void* data);

private:
    uint8_t header_kind_;  // module heap kind of the header block
    uint8_t streamed_;     // the stream steps own the request's destination
    uint8_t complete_;     // every texture of the set was read
    uint8_t refused_;      // the file was missing or did not hold a set
    uint8_t finished_;     // is_loading has seen the request end
    uint64_t member_size_;

    void free_load_buffers();
    void refuse(const char* why);
    bool take_spr_part(const uint8_t* spr, uint64_t available);
};

// The bytes of the manager's sets for a database of that many sets.
uint64_t spr_set_slot_bytes(uint64_t sets);

class SprMgr {
public:
    SprMgr();
    ~SprMgr();

    // ---- sets ----
    void init(int32_t count);
    SPRSET* get_set(uint32_t index);
    void load_set(uint32_t index, const char* file_name);
    void release_set(uint32_t index);
    bool is_set_loading(uint32_t index);
    void check_set_read(uint32_t index);
    bool is_set_ready(uint32_t index);
    void release_all();
    void get_sprite_rect(int32_t id, int32_t out[4]);
    const char* get_sprite_name(int32_t id);
    int32_t get_sprite_attr(int32_t id);
    int32_t get_sprite_resolution_mode(int32_t id);
    TEXTURE* get_texture(int32_t id);
    int32_t get_sprite_count(uint32_t index);
    int32_t get_texture_count(uint32_t index);
    void dump_sets();

    // ---- draw lists ----
    SprArgs* put(const SprArgs& args);
    void clear();
    void flush(int32_t layer);
    int32_t get_layer() const { return default_layer_; }
    void set_layer(int32_t layer) { default_layer_ = layer; }
    void set_viewport(int32_t mode, float x, float y, float width, float height);
    void set_aspect(float value) { aspect_ = value; }
    void dump_lists(int32_t layer, int32_t offset);
    // The records of one list, first put first.
    const std::vector<SprArgs*>& list(int32_t layer, int32_t priority) const;

private:
    std::map<uint32_t, SPRSET*> sets_;
    // Stored records in blocks of kStoreBlock that never move, stable addresses until clear;
    // record i is record i % kStoreBlock of block i / kStoreBlock, the first stored_count_ are
    // this frame's. A clear keeps the blocks for the next frame's puts, so that putting
    // allocates only past the most records a frame has had.
    static constexpr size_t kStoreBlock = 64;
    std::vector<std::unique_ptr<SprArgs[]>> store_;
    size_t stored_count_ = 0;
    std::vector<SprArgs*> lists_[kSprLayerCount * kSprPriorityCount];
    // Per layer, bit p is set while list p of the layer may hold records (a put sets it, the
    // flush and the clear drop it), so that they visit only those lists.
    uint32_t used_[kSprLayerCount] = {};
    static_assert(kSprPriorityCount <= 32, "one bit per priority");
    float aspect_;
    int32_t viewport_mode_;
    float viewport_[4];
    int32_t default_layer_;
    int32_t layer1_mode_;

    // The ready set of a runtime id, or null.
    SPRSET* ready_set_of(int32_t id);
};

// The manager; null before spr_mgr_create and after spr_mgr_destroy.
SprMgr* get_spr_mgr();

// The frame's vertex pool: used entries and the next free one.
uint64_t spr_vertex_pool_used();
SprArgs::Quad* spr_vertex_pool_take(uint64_t count);
void spr_vertex_pool_reset();
