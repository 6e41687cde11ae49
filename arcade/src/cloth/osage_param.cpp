// The spring-bone parameter store and the parameter text.
#include "arcade/src/cloth/osage_param.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <string>

#include "arcade/src/cloth/cloth_span.h"
#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/ctrl_debug.h"
#include "arcade/src/motion/bone_data.h"
#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// The store in one block, so that the records' offsets to the pool and the default name stay
// short: 65 records, the pool of 64 areas of 9 shapes, the name buffer.
struct OsageParamStore {
    // Record n and pool area n belong together. The additional record at index kOsageParamDefault
    // has no area of its own.
    OsageParam records[kOsageParamCount + 1];
    OsageColi pool[kOsageParamCount][kOsageParamColiCount];
    char names[16];
};

OsageParamStore* osage_store = nullptr;

constexpr char kNoParamName[] = "NO-PARAM";
constexpr int32_t kShapesPerText = kOsageParamColiCount - 1;  // the last entry ends the list

// Compares four bytes, so the terminating zero of a three-letter word counts too, and a longer tag
// with the same start does not match.
bool tag_is(const uint8_t* tag, const char word[4]) { return std::memcmp(tag, word, 4) == 0; }

// Copies a record into a slot: its numbers, and its name and list as offsets from the slot.
void copy_param(OsageParam& slot, const OsageParam& src, const char* name, const OsageColi* list)
{
    // The copy stops before the name because the two offsets count from their own address: an
    // offset of 100 stored at 1000 means 1100, but moved unchanged to 5000 it would mean 5100.
    // They are set anew below, and the fields behind them are copied one by one.
    std::memcpy(&slot, &src, offsetof(OsageParam, name));
    set_relative_offset(&slot.name, name);
    // The slot refers to the caller's list and does not copy it, so that memory has to stay in
    // place while the slot is used.
    set_relative_offset(&slot.collision, list);
    slot.radius = src.radius;
    slot.friction = src.friction;
    slot.wind_scale = src.wind_scale;
    slot.mode = src.mode;
}

// The pool area that a record's list points at, or null when it points elsewhere.
OsageColi* pool_list_of(OsageParam& record)
{
    if (!osage_store) return nullptr;
    // The text reader writes only through a list found here, so a record that points into object
    // data never has that data overwritten.
    void* list = qel::sl::relative_ptr_get(&record.collision);
    for (auto& area : osage_store->pool)
        if (list == area) return area;
    return nullptr;
}

int32_t kind_of_word(const char* word)
{
    // The position in this table plus one is the stored kind, from 1 for BALL to 4 for ELLIPSE, so
    // the order must not change.
    static const char* const kWords[] = {"BALL", "CYLINDER", "PLANE", "ELLIPSE"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(word, kWords[i]) == 0) return i + 1;
    // An unknown word yields the end marker, which cuts the list at that entry for whoever walks
    // it, even if shapes follow.
    return kOsageColiEnd;
}

int32_t bone_of_name(const char* name)
{
    const int32_t index = find_bone_index(0, name);
    // An unknown or empty name falls back to bone 0. The second bone takes this path when a line
    // leaves it out.
    return index < 0 ? 0 : index;
}

void read_shape(OsageColi& shape, const char* line)
{
    // Fields missing at the end of a line keep these empty and zero values. The width of 255 in
    // the format leaves room for the terminator.
    char kind[256] = "", bone1[256] = "", bone2[256] = "";
    float r = 0.0f, p[6] = {};
    std::sscanf(line, "%255s %f %255s %f %f %f %255s %f %f %f", kind, &r, bone1, &p[0], &p[1], &p[2], bone2, &p[3],
                &p[4], &p[5]);
    shape.kind = kind_of_word(kind);
    shape.radius = r;
    shape.bone1 = bone_of_name(bone1);
    shape.bone2 = bone_of_name(bone2);
    std::memcpy(shape.point1, p, sizeof(shape.point1));
    std::memcpy(shape.point2, p + 3, sizeof(shape.point2));
}

constexpr size_t kLongestAskedName = 255 + 4;

// The node names of the extension data, each with its record index; false when the table
// does not lie inside the data.
bool chain_name_map(const ExDataHeader* ex, const ClothSpan& span, std::map<std::string, int32_t>& map)
{
    if (!span.holds(ex, sizeof(ExDataHeader)) || !ClothSpan::aligned(ex, 4)) return false;
    // Added in 64 bits so that two large counts cannot wrap to a small one and slip past the size
    // check below.
    const uint64_t count = uint64_t(ex->osage_count) + ex->cloth_count;
    bool bad = false;
    const uint8_t* table = span.target(&ex->chain_names, 0, bad);
    if (bad || (count && (!table || !span.holds(table, count * 4)))) return false;
    // The position in the table is the record index, so an entry without a usable name still uses
    // up its number. Of two equal names, the later index wins.
    for (uint64_t i = 0; i < count; ++i) {
        const char* name = span.text(table + 4 * i, bad);
        if (bad) return false;
        // A parameter line names a node in at most 255 characters, and a lookup adds "_osg"
        // to it: a longer name is never asked for, and is not copied.
        if (name && strnlen(name, kLongestAskedName + 1) <= kLongestAskedName) map[name] = int32_t(i);
    }
    return true;
}

}  // namespace

void set_relative_offset(int32_t* field, const void* target) { qel::sl::relative_ptr_set(field, target); }

void create_osage_param_store()
{
    if (osage_store) return;
    // The module heap, which the global operators use in a run: the records point into object
    // data that lies there too, and a relative offset reaches only 2 GiB.
    osage_store = static_cast<OsageParamStore*>(module_heap_alloc(1, sizeof(OsageParamStore), "OSAGE_PARAM", 16));
    if (!osage_store) return;
    // Zero bytes mean kind 0 and offset 0, so each pool list starts out empty and the default
    // record has no collision list.
    std::memset(osage_store, 0, sizeof(*osage_store));
    std::memcpy(osage_store->names, kNoParamName, sizeof(kNoParamName));
    set_relative_offset(&osage_store->records[kOsageParamDefault].name, osage_store->names);
}

void destroy_osage_param_store()
{
    module_heap_free(1, osage_store);
    // Clearing the pointer makes the accessors return null and lets a later create build a new
    // store.
    osage_store = nullptr;
}

OsageParam* osage_param_store_records() { return osage_store ? osage_store->records : nullptr; }

OsageColi* osage_param_pool_area(int32_t n)
{
    return osage_store && n >= 0 && n < kOsageParamCount ? osage_store->pool[n] : nullptr;
}

void repoint_osage_param_pool()
{
    if (!osage_store) return;
    // Only the offsets change. Shapes already in the pool stay there and become visible again
    // through their records.
    for (int32_t n = 0; n < kOsageParamCount; ++n)
        set_relative_offset(&osage_store->records[n].collision, osage_store->pool[n]);
}

OsageParam* get_osage_param_slot(int32_t object_id, int32_t)
{
    repoint_osage_param_pool();
    ObjDataSpan span;
    const ExDataHeader* ex = objset_get_object_ex_data(object_id, &span);
    return ex ? osage_param_slots_from(ex, span) : nullptr;
}

OsageParam* osage_param_slots_from(const ExDataHeader* ex, const ObjDataSpan& data)
{
    if (!osage_store || !ex) return nullptr;
    // Slots that this object does not fill thus end up at their pool areas instead of keeping
    // lists of an object read earlier.
    repoint_osage_param_pool();
    const ClothSpan span(data);
    if (!span.holds(ex, sizeof(ExDataHeader)) || !ClothSpan::aligned(ex, 4)) return nullptr;
    bool bad = false;
    const uint8_t* entry = span.target(&ex->nodes, sizeof(ExNodeEntry), bad);
    if (bad) return nullptr;

    OsageParam* records = osage_store->records;
    const OsageParam& fallback = records[kOsageParamDefault];
    const char* fallback_name = osage_store->names;
    // Decides the result alone: if no block embeds a record, the slots still receive the default
    // values but the caller gets null.
    bool embedded_found = false;
    int32_t i = 0;
    for (; entry; entry += sizeof(ExNodeEntry)) {
        // The list stores no length, so every entry is checked before it is read; an entry without
        // a tag ends it.
        if (!span.holds(entry, sizeof(ExNodeEntry))) return nullptr;
        const uint8_t* tag = span.target(entry, 4, bad);
        if (bad) return nullptr;
        if (!tag) break;
        const bool osage = tag_is(tag, "OSG");
        // Entries with other tags take no slot, so i counts just the OSG and CLS blocks.
        if (!osage && !tag_is(tag, "CLS")) continue;
        const uint32_t params_at = osage ? kOsageRecordParamsAt : kClothRecordParamsAt;
        // The block must reach past its 4-byte parameter offset: 60 bytes for OSG, 48 for CLS.
        const uint8_t* block = span.target(entry + 4, params_at + 4, bad);
        if (bad || !block) return nullptr;
        const uint8_t* param = span.target(block + params_at, sizeof(OsageParam), bad, 4);
        if (bad) return nullptr;
        if (param) {
            const OsageParam& src = *reinterpret_cast<const OsageParam*>(param);
            const char* name = span.text(&src.name, bad);
            const uint8_t* list = span.target(&src.collision, sizeof(OsageColi), bad, 4);
            // Checked before the copy, so a slot never receives a list that failed. Slots filled
            // from earlier entries keep their new values although the result is null.
            if (bad || (list && !span.holds_coli_list(list))) return nullptr;
            embedded_found = true;
            // Blocks from the 65th on are only reported, but they are still checked, and their
            // embedded records count for the result.
            if (i < kOsageParamCount)
                copy_param(records[i], src, name, reinterpret_cast<const OsageColi*>(list));
            else
                prj::print("Too many osage root num (now=%d, max=%d)\n", i, kOsageParamCount - 1);
        } else if (i < kOsageParamCount) {
            // The null list replaces the pool pointer set at the start, so a slot with default
            // values has no collision shapes.
            copy_param(records[i], fallback, fallback_name, nullptr);
        }
        ++i;
    }
    return embedded_found ? records : nullptr;
}

void read_osage_param_text(std::istream& text, int32_t object_id, OsageParam* records)
{
    ObjDataSpan span;
    const ExDataHeader* ex = objset_get_object_ex_data(object_id, &span);
    read_osage_param_text_from(text, ex, span, records);
}

void read_osage_param_text_from(std::istream& text, const ExDataHeader* ex, const ObjDataSpan& data,
                                OsageParam* records)
{
    if (!records) return;
    // Empties the pool lists before anything can return early, so shapes of a previous text do not
    // survive. All nine entries are cleared, which also keeps an end marker behind the eight that
    // a text can fill.
    for (int32_t r = 0; r < kOsageParamCount; ++r)
        if (OsageColi* list = pool_list_of(records[r]))
            for (int32_t k = 0; k < kOsageParamColiCount; ++k) list[k].kind = kOsageColiEnd;
    if (!ex) return;
    std::map<std::string, int32_t> names;
    if (!chain_name_map(ex, ClothSpan(data), names)) return;
    auto find = [&names](const std::string& name) -> int32_t {
        auto it = names.find(name);
        return it == names.end() ? -1 : it->second;
    };

    // Until the first "param" line, other lines apply to record 0. After a "param" line that finds
    // no record, current is null and they are skipped up to the next match.
    OsageParam* current = &records[0];
    char line[256];
    char key[256];
    auto next_line = [&]() {
        line[0] = '\0';
        // A line that does not fit sets the fail state: its first 255 characters are still
        // handled, then the loop ends.
        text.getline(line, sizeof(line));
        // A blank line leaves the key empty, so no branch matches and the previous key is not used
        // twice.
        key[0] = '\0';
        std::sscanf(line, "%255s", key);
    };
    while (text.good()) {
        next_line();
        if (std::strcmp(key, "param") == 0) {
            char name[256] = "";
            float v[5] = {};
            int32_t mode = 0;
            const int got = std::sscanf(line, "%*s %255s %f %f %f %f %f %d", name, &v[0], &v[1], &v[2], &v[3], &v[4], &mode);
            std::string wanted = name;
            // Tries the name as written, then without its last "_osg" and whatever follows that,
            // then with "_osg" added. So "hair_osg" also finds "hair", and "hair" also finds
            // "hair_osg".
            int32_t index = find(wanted);
            if (index < 0) {
                const size_t cut = wanted.rfind("_osg");
                if (cut != std::string::npos) index = find(wanted.substr(0, cut));
            }
            if (index < 0) index = find(wanted + "_osg");
            if (index < 0) {
                prj::print("cannot find node %s!\n", name);
                current = nullptr;
                continue;
            }
            // Indexes beyond the records, and values the line leaves out, change nothing.
            current = index < kOsageParamCount ? &records[index] : nullptr;
            if (!current) continue;
            float* fields[5] = {&current->spring, &current->spring_ratio, &current->air_damping, &current->limit_a,
                                &current->limit_b};
            // got counts the name as well: a line with a name and two numbers gives 3, so only
            // spring and spring_ratio change.
            for (int k = 0; k < 5 && k + 1 < got; ++k) *fields[k] = v[k];
            if (got >= 7) current->mode = mode;
        } else if (std::strcmp(key, "param2") == 0) {
            // Unlike "param", values left out here are not kept but overwritten with these
            // defaults, 0.5 for the wind scale.
            float v[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
            std::sscanf(line, "%*s %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4]);
            if (!current) continue;
            current->rest_rotation_y = v[0];
            current->rest_rotation_z = v[1];
            current->radius = v[2];
            current->friction = v[3];
            current->wind_scale = v[4];
        } else if (std::strcmp(key, "coli_begin") == 0) {
            OsageColi* list = current ? pool_list_of(*current) : nullptr;
            int32_t count = 0;
            // The block is read to its end even without a list to fill, so that shape lines are
            // not taken for keys. Without "coli_end" it uses up the rest of the text.
            while (text.good()) {
                next_line();
                if (std::strcmp(key, "coli_end") == 0) break;
                if (list && count < kShapesPerText) read_shape(list[count++], line);
            }
        }
    }
}

// The boot hook of the control debug display; the debug print needs nothing prepared.
void init_task_rob_ctrl_debug() {}
