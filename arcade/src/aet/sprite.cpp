// The sprite functions: database ids in, runtime ids and set indexes out.
#include "arcade/src/aet/sprite.h"

#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite_db.h"

#include <vector>

namespace {

// The form of spr_put_lines: all lines in one record with a vertex list.
constexpr bool kLinesInOneRecord = true;

// The set index of a database set id; -1 (no set of the manager) when absent.
uint32_t set_index_of(int32_t set_id)
{
    // Without a database, or with an id it lacks (get_set then answers the null set, whose index
    // is -1), the result is 0xFFFFFFFF. The functions below hand that value to the manager
    // unchecked, so its methods have to cope with an index that names no set.
    const SprDb* db = get_spr_db();
    return uint32_t(db ? db->get_set(set_id).index : -1);
}

// Turns a database sprite id into the key the manager knows as a runtime id. Both a missing
// database and an unknown id end in -1, the latter through the key of the database's null row.
int32_t sprite_key_of(int32_t sprite_id)
{
    const SprDb* db = get_spr_db();
    return db ? db->get_sprite(sprite_id).key : -1;
}

// A default record of an untextured kind in one screen mode, placed without transform.
SprArgs untextured(int32_t kind, int32_t resolution_mode, int32_t priority, uint32_t color, int32_t layer_offset)
{
    // Fields not assigned here keep the defaults of SprArgs. Position and size get the same screen
    // mode, so a caller's coordinates and extents are in one unit.
    SprArgs args;
    args.kind = kind;
    args.resolution_mode = resolution_mode;
    args.size_resolution_mode = resolution_mode;
    args.priority = priority;
    args.color = color;
    args.layer_offset = layer_offset;
    args.flags = SPR_NO_TRANSFORM;
    return args;
}

// Takes an origin and an extent, so callers holding two corners subtract first. The record
// returned is the manager's stored one, not the local args; it keeps its address until the next
// clear and must not be used after it. Null without a manager.
SprArgs* put_untextured(int32_t kind, float x0, float y0, float width, float height, int32_t resolution_mode,
                        int32_t priority, uint32_t color, int32_t layer_offset)
{
    SprArgs args = untextured(kind, resolution_mode, priority, color, layer_offset);
    args.position[0] = x0;
    args.position[1] = y0;
    args.set_size(width, height);
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->put(args) : nullptr;
}

}  // namespace

void spr_init_sets()
{
    SprMgr* mgr = get_spr_mgr();
    const SprDb* db = get_spr_db();
    // The set count is read at this moment, so the database has to be loaded before this call;
    // without one the manager is set up for zero sets.
    if (mgr) mgr->init(db ? int32_t(db->set_count()) : 0);
}

void spr_release_all_sets()
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->release_all();
}

void spr_load_set(uint32_t set_id)
{
    const SprDb* db = get_spr_db();
    SprMgr* mgr = get_spr_mgr();
    if (!db || !mgr) return;
    const SprDb::Set& set = db->get_set(int32_t(set_id));
    mgr->load_set(uint32_t(set.index), set.file_name.data());
}

void spr_unload_set(uint32_t set_id)
{
    // The id goes through the same lookup as in spr_load_set, so a load and an unload of one id
    // reach the same set as long as the database is not reloaded or cleared in between.
    if (SprMgr* mgr = get_spr_mgr()) mgr->release_set(set_index_of(int32_t(set_id)));
}

bool spr_is_set_loading(uint32_t set_id)
{
    SprMgr* mgr = get_spr_mgr();
    // Without a manager the answer is false, so a caller that waits for the loading to end does
    // not wait forever.
    return mgr && mgr->is_set_loading(set_index_of(int32_t(set_id)));
}

void spr_check_set_read(uint32_t set_id)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->check_set_read(set_index_of(int32_t(set_id)));
}

int32_t spr_get_set_sprite_count(int32_t set_id)
{
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->get_sprite_count(set_index_of(set_id)) : 0;
}

int32_t spr_get_set_texture_count(int32_t set_id)
{
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->get_texture_count(set_index_of(set_id)) : 0;
}

SprArgs* spr_put(SprArgs& args)
{
    // The id is replaced in the caller's own record. A caller that reuses the record must store
    // the database id again before the next put, or the key would be looked up as if it were an
    // id. Records of other kinds keep their id untouched.
    if (args.kind == SPR_KIND_SPRITE) args.id = sprite_key_of(args.id);
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->put(args) : nullptr;
}

SprArgs* spr_put_font(SprArgs& args)
{
    // The kind is written into the caller's record, and the id is passed on without a database
    // lookup.
    args.kind = SPR_KIND_FONT;
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->put(args) : nullptr;
}

SprArgs* spr_put_line(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                      uint32_t color, int32_t layer_offset)
{
    // The end point is stored as a signed extent: a line from (100, 50) to (40, 80) has position
    // (100, 50) and size (-60, 30).
    return put_untextured(SPR_KIND_LINE, x0, y0, x1 - x0, y1 - y0, resolution_mode, priority, color, layer_offset);
}

void spr_put_rect(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority, uint32_t color,
                  int32_t layer_offset)
{
    spr_put_line(x0, y0, x1, y1, resolution_mode, priority, color, layer_offset);
}

SprArgs* spr_put_rect_frame(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                            uint32_t color, int32_t layer_offset)
{
    return put_untextured(SPR_KIND_FRAME, x0, y0, x1 - x0, y1 - y0, resolution_mode, priority, color, layer_offset);
}

SprArgs* spr_put_rect_fill(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                           uint32_t color, int32_t layer_offset)
{
    return put_untextured(SPR_KIND_QUAD, x0, y0, x1 - x0, y1 - y0, resolution_mode, priority, color, layer_offset);
}

// Here rect holds x, y, width and height, unlike the corner pairs of the functions above.
SprArgs* spr_put_box(const float rect[4], int32_t resolution_mode, int32_t priority, const uint8_t rgba[4],
                     int32_t layer_offset)
{
    // Bytes in red, green, blue, alpha order become one ARGB word: {0x10, 0x20, 0x30, 0x80} gives
    // 0x80102030.
    const uint32_t color = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    return put_untextured(SPR_KIND_QUAD, rect[0], rect[1], rect[2], rect[3], resolution_mode, priority, color,
                          layer_offset);
}

int32_t spr_put_lines(const float* points, int32_t count, int32_t resolution_mode, int32_t priority, uint32_t color,
                      int32_t layer_offset)
{
    SprMgr* mgr = get_spr_mgr();
    // The result is 0 on every path, so it does not tell a caller whether anything was queued.
    if (!mgr || !points || count <= 0) return 0;
    if (kLinesInOneRecord) {
        SprArgs args = untextured(SPR_KIND_LINES, resolution_mode, priority, color, layer_offset);
        // Two vertices a line. The count is widened before it is doubled, so a large count cannot
        // overflow 32 bits.
        std::vector<SprArgs::Quad> quads(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            const float* p = points + 4 * i;
            quads[2 * size_t(i)] = SprArgs::Quad{p[0], p[1], 0.0f, 0.0f, 0.0f, {0, 0, 0, 0}};
            quads[2 * size_t(i) + 1] = SprArgs::Quad{p[2], p[3], 0.0f, 0.0f, 0.0f, {0, 0, 0, 0}};
        }
        args.set_vertices(quads.data(), quads.size());
        mgr->put(args);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float* p = points + 4 * i;
        put_untextured(SPR_KIND_LINES, p[0], p[1], p[2] - p[0], p[3] - p[1], resolution_mode, priority, color,
                       layer_offset);
    }
    return 0;
}

void spr_put_letterbox()
{
    const uint8_t black[4] = {0, 0, 0, 0xFF};
    // Position and size, not corners: this bar covers rows 0 to 64, the next one rows 704 to 768.
    const float top[4] = {0.0f, 0.0f, 1280.0f, 64.0f};
    const float bottom[4] = {0.0f, 704.0f, 1280.0f, 64.0f};
    spr_put_box(top, 9, 7, black, 0);
    spr_put_box(bottom, 9, 7, black, 0);
}

void spr_get_sprite_rect(int32_t sprite_id, int32_t out[4])
{
    // Zeroed first so that the caller reads defined values even when there is no manager to fill
    // them.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (SprMgr* mgr = get_spr_mgr()) mgr->get_sprite_rect(sprite_key_of(sprite_id), out);
}

const char* spr_get_sprite_name(int32_t sprite_id)
{
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->get_sprite_name(sprite_key_of(sprite_id)) : nullptr;
}

void spr_get_size(int32_t sprite_id, float* width, float* height)
{
    int32_t rect[4];
    spr_get_sprite_rect(sprite_id, rect);
    // Either pointer may be null when only one measure is wanted. The rectangle's first two
    // entries, its place in the texture, are not used.
    if (width) *width = float(rect[2]);
    if (height) *height = float(rect[3]);
}

int32_t spr_get_draw_layer()
{
    SprMgr* mgr = get_spr_mgr();
    return mgr ? mgr->get_layer() : 0;
}

void spr_set_draw_layer(int32_t layer)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->set_layer(layer);
}

void spr_set_aspect(float value)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->set_aspect(value);
}

void spr_set_viewport(int32_t mode, float x, float y, float width, float height)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->set_viewport(mode, x, y, width, height);
}

void spr_flush_layer(int32_t layer)
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->flush(layer);
}

void spr_clear_all()
{
    if (SprMgr* mgr = get_spr_mgr()) mgr->clear();
}

// ---- the removed module's fixed answers ----

void removed_module_request_a() {}
void removed_module_request_b() {}
// Never loading, so a wait on this hook ends at its first poll.
bool removed_module_is_loading() { return false; }
void removed_module_finish() {}
void removed_module_release() {}
int32_t removed_module_value5() { return 5; }
const char* removed_module_zero_a(int32_t, int32_t) { return nullptr; }
const char* removed_module_zero_b(int32_t, int32_t) { return nullptr; }
int32_t removed_module_zero_c() { return 0; }
