// The 2D layout database and the loaded set files.
#include "arcade/src/aet/aet_db.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_systems.h"
#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"
#include "port/platform_system.h"

namespace {

AetDb* g_aet_db = nullptr;
AetDb::Set* g_aet_default_set = nullptr;
AetDb::Table* g_aet_default_table = nullptr;

const char* const kAetDbDir = "./rom/2d/";
const char* const kAetDbName = "aet_db.bin";

const AetDb::Set& default_set()
{
    static const AetDb::Set fallback;
    return g_aet_default_set ? *g_aet_default_set : fallback;
}

const AetDb::Table& default_table()
{
    static const AetDb::Table fallback;
    return g_aet_default_table ? *g_aet_default_table : fallback;
}

// The first entry of a sorted table whose key equals `key`, else the default record.
template <class Key, class Record, class Wanted>
const Record& db_lookup(const std::vector<std::pair<Key, Record>>& table, const Wanted& key, const Record& none)
{
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const std::pair<Key, Record>& e, const Wanted& k) { return e.first < k; });
    if (it == table.end() || !(it->first == key)) return none;
    return it->second;
}

template <class Table>
void db_sort(Table& table)
{
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// An array of `count` records of `size` bytes behind an offset field; a count without an array
// is refused, since readers would index it.
int64_t note_array(DataReloc& r, uint64_t field, uint64_t count, uint64_t size, const char* what)
{
    const int64_t at = r.note(field, 0, count * size, 4, what);
    if (at == DataReloc::kNone && count > 0) {
        r.refuse(what, field);
        return DataReloc::kBad;
    }
    return at;
}

bool walk_db(DataReloc& r)
{
    if (!r.keep(0, 4, 4, "header") || !r.keep(8, 4, 4, "header")) return false;
    const uint32_t set_count = r.u32(0);
    const uint32_t scene_count = r.u32(8);
    const int64_t sets = note_array(r, 4, set_count, sizeof(AetDbSetEntry), "set table");
    const int64_t scenes = note_array(r, 12, scene_count, sizeof(AetDbSceneEntry), "scene table");
    if (sets == DataReloc::kBad || scenes == DataReloc::kBad) return false;
    for (uint32_t i = 0; i < set_count; ++i) {
        const uint64_t e = uint64_t(sets) + uint64_t(i) * sizeof(AetDbSetEntry);
        if (!r.keep(int64_t(e), 4, 4, "set entry") || !r.keep(int64_t(e + 12), 8, 4, "set entry")) return false;
        if (r.note_text(e + 4, 0, "set name") == DataReloc::kBad) return false;
        if (r.note_text(e + 8, 0, "set file name") == DataReloc::kBad) return false;
    }
    for (uint32_t i = 0; i < scene_count; ++i) {
        const uint64_t e = uint64_t(scenes) + uint64_t(i) * sizeof(AetDbSceneEntry);
        if (!r.keep(int64_t(e), 4, 4, "scene entry") || !r.keep(int64_t(e + 8), 4, 4, "scene entry")) return false;
        if (r.note_text(e + 4, 0, "scene name") == DataReloc::kBad) return false;
    }
    return true;
}

// ---- set files ----

// One scene's records, by their positions in the file, for the checks of items and parents.
struct AetSceneWalk {
    std::vector<uint64_t> comps;      // position of each composition, in array order
    std::vector<uint64_t> videos;     // position of each video
    std::vector<uint64_t> layers;     // positions of every layer of the scene, sorted, once each
    std::vector<std::vector<uint64_t>> comp_layers;  // per composition, its layers' positions
};

int64_t index_in(const std::vector<uint64_t>& sorted, uint64_t at)
{
    auto it = std::lower_bound(sorted.begin(), sorted.end(), at);
    return (it != sorted.end() && *it == at) ? int64_t(it - sorted.begin()) : -1;
}

bool walk_curve(DataReloc& r, uint64_t at)
{
    if (!r.keep(int64_t(at), 4, 4, "curve")) return false;
    const uint64_t count = r.u32(at);
    const uint64_t bytes = count == 0 ? 0 : (count == 1 ? 4 : 12 * count);
    const int64_t keys = note_array(r, at + 4, count, bytes / (count ? count : 1), "curve keys");
    if (keys == DataReloc::kBad) return false;
    return keys < 0 || r.keep(keys, bytes, 4, "curve keys");
}

bool walk_curves(DataReloc& r, uint64_t at, int count)
{
    for (int i = 0; i < count; ++i)
        if (!walk_curve(r, at + 8 * uint64_t(i))) return false;
    return true;
}

// Values of a set that are no number or infinite, of one kind: named in one line when the set
// loads, with the first one's member and place and how many more there are.
struct AetOddValues {
    uint32_t count = 0;
    uint64_t first = 0;           // position of the first one's field
    const char* kind = "";        // "scene", "layer" or "marker"
    const char* name = nullptr;   // the member's name

    void note(const DataReloc& r, const char* what, int64_t name_at, uint64_t at)
    {
        if (count++ > 0) return;
        first = at;
        kind = what;
        name = name_at >= 0 ? reinterpret_cast<const char*>(r.data() + name_at) : "";
    }
    void print(const char* file, const char* what, const char* answer) const
    {
        if (count == 0) return;
        const std::string more = count > 1 ? " and " + std::to_string(count - 1) + " more" : "";
        prj::print("%s: broken data, %s [%s]%s: %s (offset 0x%llx); %s\n", file, kind, name, more.c_str(), what,
                   static_cast<unsigned long long>(first), answer);
    }
};

// What a set holds that is not finite: frames and frame rates, and layers' own time.
struct AetOddities {
    AetOddValues frames;
    AetOddValues times;
};

// The field of the first of `count` floats from `at` that is not finite; 0 when all are.
uint64_t first_not_finite(const DataReloc& r, uint64_t at, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(r.f32(at + 4 * uint64_t(i)))) return at + 4 * uint64_t(i);
    return 0;
}

bool walk_layer(DataReloc& r, uint64_t l, const AetSceneWalk& scene, AetOddities& odd)
{
    if (!r.keep(int64_t(l + 4), 20, 4, "layer") || !r.keep(int64_t(l + 32), 4, 4, "layer")) return false;
    const int64_t name = r.note_text(l, 0, "layer name");
    if (name == DataReloc::kBad) return false;
    // A layer is shown and sounded while its composition's time lies in [start, end): a start or
    // end that is no number is never so, an infinite one is a range without that end. An offset
    // or time scale that is not finite only gives the layer's own time no value: what it nests is
    // never in range and its sounds never start, a video shows its first source. (A layer may
    // start before its composition, end before its start, and its offset may be negative.) The
    // layer plays so; the set is whole, and such values are named once.
    if (const uint64_t at = first_not_finite(r, l + 4, 2)) odd.frames.note(r, "layer", name, at);
    if (const uint64_t at = first_not_finite(r, l + 12, 2)) odd.times.note(r, "layer", name, at);
    const uint8_t type = r.u8(l + offsetof(AetLayer, item_type));
    if (type == AET_ITEM_COMP || type == AET_ITEM_VIDEO) {
        const bool comp = type == AET_ITEM_COMP;
        const int64_t item = r.note(l + 24, 0, comp ? sizeof(AetComp) : sizeof(AetVideo), 4, "layer item");
        if (item == DataReloc::kBad) return false;
        const std::vector<uint64_t>& of_scene = comp ? scene.comps : scene.videos;
        if (item == DataReloc::kNone || std::find(of_scene.begin(), of_scene.end(), uint64_t(item)) == of_scene.end())
            return r.refuse("layer item not of its scene", l + 24);
    } else if (r.note(l + 24, 0, 0, 1, "layer item") == DataReloc::kBad) {
        return false;
    }
    const int64_t parent = r.note(l + 28, 0, sizeof(AetLayer), 4, "parent layer");
    if (parent == DataReloc::kBad) return false;
    if (parent >= 0 && index_in(scene.layers, uint64_t(parent)) < 0)
        return r.refuse("parent not a layer of its scene", l + 28);
    const uint32_t marker_count = r.u32(l + 32);
    const int64_t markers = note_array(r, l + 36, marker_count, sizeof(AetMarker), "markers");
    if (markers == DataReloc::kBad) return false;
    for (uint32_t i = 0; i < marker_count; ++i) {
        const uint64_t m = uint64_t(markers) + 8 * uint64_t(i);
        if (!r.keep(int64_t(m), 4, 4, "marker")) return false;
        const int64_t marker_name = r.note_text(m + 4, 0, "marker name");
        if (marker_name == DataReloc::kBad) return false;
        if (first_not_finite(r, m, 1)) odd.frames.note(r, "marker", marker_name, m);
    }
    const int64_t video = r.note(l + 40, 0, sizeof(AetLayerVideo), 4, "layer video");
    if (video == DataReloc::kBad) return false;
    if (video >= 0) {
        if (!r.keep(video, 4, 4, "layer video") || !walk_curves(r, uint64_t(video) + 4, 8)) return false;
        const int64_t video_3d = r.note(uint64_t(video) + 68, 0, sizeof(AetLayerVideo3D), 4, "layer video 3D");
        if (video_3d == DataReloc::kBad || (video_3d >= 0 && !walk_curves(r, uint64_t(video_3d), 8))) return false;
    }
    const int64_t audio = r.note(l + 44, 0, sizeof(AetLayerAudio), 4, "layer audio");
    return audio != DataReloc::kBad && (audio < 0 || walk_curves(r, uint64_t(audio), 4));
}

// Follows `next` from every node; false when a chain comes back to a node of its own walk.
bool chains_end(const std::vector<std::vector<int64_t>>& next)
{
    std::vector<uint8_t> state(next.size(), 0);  // 0 unseen, 1 on the current walk, 2 done
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t start = 0; start < next.size(); ++start) {
        if (state[start]) continue;
        state[start] = 1;
        stack.assign(1, {start, 0});
        while (!stack.empty()) {
            auto& [node, edge] = stack.back();
            if (edge == next[node].size()) {
                state[node] = 2;
                stack.pop_back();
                continue;
            }
            const int64_t to = next[node][edge++];
            if (to < 0 || state[size_t(to)] == 2) continue;
            if (state[size_t(to)] == 1) return false;
            state[size_t(to)] = 1;
            stack.push_back({size_t(to), 0});
        }
    }
    return true;
}

// Drawing a scene visits every layer of a composition once per layer that nests it and follows
// each layer's parents: a file whose walk would take longer than any real layout is refused.
constexpr uint64_t kAetWalkLimit = uint64_t(1) << 20;

uint64_t walk_cost(const AetSceneWalk& scene, const std::vector<std::vector<int64_t>>& parent,
                   const std::vector<std::vector<int64_t>>& nested, const DataReloc& r)
{
    // Parents' chain lengths (the chains end: checked before).
    std::vector<int64_t> depth(parent.size(), -1);
    for (size_t i = 0; i < parent.size(); ++i) {
        std::vector<size_t> chain;
        size_t at = i;
        while (depth[at] < 0 && !parent[at].empty() && parent[at][0] >= 0) {
            chain.push_back(at);
            at = size_t(parent[at][0]);
        }
        if (depth[at] < 0) depth[at] = 0;
        for (size_t k = chain.size(); k-- > 0;) depth[chain[k]] = depth[k + 1 < chain.size() ? chain[k + 1] : at] + 1;
    }
    // Compositions in an order where the nested ones come first (no cycles: checked before).
    std::vector<uint64_t> cost(scene.comps.size(), 0);
    std::vector<uint8_t> done(scene.comps.size(), 0);
    std::vector<size_t> stack;
    for (size_t start = 0; start < scene.comps.size(); ++start) {
        stack.assign(1, start);
        while (!stack.empty()) {
            const size_t c = stack.back();
            if (done[c]) {
                stack.pop_back();
                continue;
            }
            bool ready = true;
            for (int64_t n : nested[c])
                if (n >= 0 && !done[size_t(n)]) {
                    stack.push_back(size_t(n));
                    ready = false;
                }
            if (!ready) continue;
            uint64_t total = 0;
            size_t k = 0;
            for (uint64_t l : scene.comp_layers[c]) {
                total += 1 + uint64_t(depth[size_t(index_in(scene.layers, l))]);
                if (r.u8(l + offsetof(AetLayer, item_type)) == AET_ITEM_COMP) {
                    const int64_t n = nested[c][k++];
                    if (n >= 0) total += cost[size_t(n)];
                }
                total = std::min(total, kAetWalkLimit + 1);
            }
            cost[c] = total;
            done[c] = 1;
            stack.pop_back();
        }
    }
    return cost.empty() ? 0 : *std::max_element(cost.begin(), cost.end());
}

bool walk_scene(DataReloc& r, uint64_t s, AetOddities& odd)
{
    if (!r.keep(int64_t(s + 4), 24, 4, "scene") || !r.keep(int64_t(s + 32), 4, 4, "scene") ||
        !r.keep(int64_t(s + 40), 4, 4, "scene") || !r.keep(int64_t(s + 48), 4, 4, "scene"))
        return false;
    const int64_t name = r.note_text(s, 0, "scene name");
    if (name == DataReloc::kBad) return false;
    // An object of the scene plays from one of its frames towards the other (backwards when
    // the end comes first) at the scene's rate; a rate of 0 is a still scene, and a negative
    // one plays away from the end. A frame or rate that is not finite plays as it compares: no
    // layer is in range at a frame that is no number, and a wait for an end that the rate can
    // never reach is over at once (aet_object_wait_over). Named once.
    if (const uint64_t at = first_not_finite(r, s + 4, 3)) odd.frames.note(r, "scene", name, at);
    const int64_t camera = r.note(s + 28, 0, sizeof(AetCamera), 4, "camera");
    if (camera == DataReloc::kBad || (camera >= 0 && !walk_curves(r, uint64_t(camera), 13))) return false;
    const uint32_t comp_count = r.u32(s + 32);
    const uint32_t video_count = r.u32(s + 40);
    const int64_t comps = note_array(r, s + 36, comp_count, sizeof(AetComp), "compositions");
    const int64_t videos = note_array(r, s + 44, video_count, sizeof(AetVideo), "videos");
    if (comps == DataReloc::kBad || videos == DataReloc::kBad) return false;
    if (r.note(s + 52, 0, 0, 4, "audios") == DataReloc::kBad) return false;

    AetSceneWalk scene;
    for (uint32_t c = 0; c < comp_count; ++c) {
        const uint64_t at = uint64_t(comps) + 8 * uint64_t(c);
        scene.comps.push_back(at);
        if (!r.keep(int64_t(at), 4, 4, "composition")) return false;
        const uint32_t layer_count = r.u32(at);
        const int64_t layers = note_array(r, at + 4, layer_count, sizeof(AetLayer), "layers");
        if (layers == DataReloc::kBad) return false;
        scene.comp_layers.emplace_back();
        for (uint32_t i = 0; i < layer_count; ++i) {
            const uint64_t l = uint64_t(layers) + sizeof(AetLayer) * uint64_t(i);
            scene.comp_layers.back().push_back(l);
            scene.layers.push_back(l);
        }
    }
    for (uint32_t v = 0; v < video_count; ++v) scene.videos.push_back(uint64_t(videos) + 20 * uint64_t(v));
    std::sort(scene.layers.begin(), scene.layers.end());
    scene.layers.erase(std::unique(scene.layers.begin(), scene.layers.end()), scene.layers.end());
    for (uint64_t l : scene.layers)
        if (!walk_layer(r, l, scene, odd)) return false;
    for (uint64_t v : scene.videos) {
        if (!r.keep(int64_t(v), 16, 4, "video")) return false;
        const uint32_t source_count = r.u32(v + 12);
        const int64_t sources = note_array(r, v + 16, source_count, sizeof(AetVideoSrc), "video sources");
        if (sources == DataReloc::kBad) return false;
        for (uint32_t i = 0; i < source_count; ++i) {
            const uint64_t at = uint64_t(sources) + 8 * uint64_t(i);
            if (r.note_text(at, 0, "source name") == DataReloc::kBad || !r.keep(int64_t(at + 4), 4, 4, "video source"))
                return false;
        }
    }

    // No layer is its own ancestor, and no composition holds itself.
    std::vector<std::vector<int64_t>> parent(scene.layers.size());
    for (size_t i = 0; i < scene.layers.size(); ++i) {
        const int32_t v = r.s32(scene.layers[i] + 28);
        if (v != 0) parent[i].push_back(index_in(scene.layers, uint64_t(v)));
    }
    if (!chains_end(parent)) return r.refuse("parent cycle", s);
    std::vector<std::vector<int64_t>> nested(scene.comps.size());
    for (size_t c = 0; c < scene.comps.size(); ++c) {
        for (uint64_t l : scene.comp_layers[c]) {
            if (r.u8(l + offsetof(AetLayer, item_type)) != AET_ITEM_COMP) continue;
            const uint64_t item = uint64_t(r.s32(l + 24));
            nested[c].push_back(std::find(scene.comps.begin(), scene.comps.end(), item) - scene.comps.begin());
        }
    }
    if (!chains_end(nested)) return r.refuse("composition inside itself", s);
    if (walk_cost(scene, parent, nested, r) > kAetWalkLimit) return r.refuse("layers reached too often", s);
    return true;
}

bool walk_set(DataReloc& r, uint32_t* scene_count, AetOddities& odd)
{
    uint32_t n = 0;
    for (uint64_t at = 0;; at += 4) {
        if (!r.holds(int64_t(at), 4, 4, "scene table")) return false;
        if (r.s32(at) == 0) {
            if (!r.keep(int64_t(at), 4, 4, "scene table")) return false;
            break;
        }
        const int64_t scene = r.note(at, 0, sizeof(AetScene), 4, "scene");
        if (scene < 0 || !walk_scene(r, uint64_t(scene), odd)) return false;
        ++n;
    }
    *scene_count = n;
    return true;
}

}  // namespace

bool aet_set_relocate(void* data, uint64_t size, const char* name, uint32_t* scene_count)
{
    DataReloc r(data, size);
    uint32_t n = 0;
    AetOddities odd;
    if (!walk_set(r, &n, odd) || !r.apply()) {
        r.report(name);
        return false;
    }
    odd.frames.print(name, "frame or frame rate not finite",
                     "a layer is not shown where its range or the frame is no number, and a wait for an end that "
                     "cannot be reached is over at once");
    odd.times.print(name, "time offset or time scale not finite",
                    "such a layer shows its first picture and nothing it holds");
    *scene_count = n;
    return true;
}

// ---- the database ----

AetDb* get_aet_db() { return g_aet_db; }

void AetDb::load()
{
    clear();
    std::string path = kAetDbDir;
    path += kAetDbName;
    // Asking the file layer for a missing file would stop it for every later request.
    if (!file_exists(path.c_str())) {
        // Without the database no screen's layout is known: its line, then the fatal data error.
        // After a fatal data error (a refused data archive leaves every file of it missing)
        // the database is not named.
        if (platform_data_error_path()) return;
        prj::print("File::load(): not found(%s).\n", path.c_str() + 2);
        file_report_missing(path.c_str());
        return;
    }
    if (file.load_file(path.c_str(), 0)) {
        file.wait();
        const ModuleHeapReading reading(path.c_str() + 2);
        if (void* data = file.get_data(); data && !read(data, file.get_size()))
            file_fatal_data_error(path.c_str() + 2, too_large_ ? DbNames::too_large(too_large_).c_str()
                                                               : "refused: broken 2D layout database");
    }
    file.close(true);
}

bool AetDb::read(void* data, uint64_t size)
{
    clear();
    too_large_ = 0;
    DataReloc r(data, size);
    if (!walk_db(r) || !r.apply()) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%s", kAetDbDir + 2, kAetDbName);
        r.report(name);
        return false;
    }
    const auto* header = static_cast<const AetDbHeader*>(data);
    const AetDbSetEntry* sets = rel_target<AetDbSetEntry>(header->sets);
    const AetDbSceneEntry* scenes = rel_target<AetDbSceneEntry>(header->scenes);
    // What the file sizes is asked of the module heap only when it can give it: the indexes,
    // and the slot that the layout manager makes for each set.
    const uint64_t index_bytes = uint64_t(header->set_count) * 2 * sizeof(sets_by_id[0]) +
                                 uint64_t(header->scene_count) * (sizeof(scenes_by_id[0]) + sizeof(scenes_by_name[0]) +
                                                                  sizeof(scenes_by_key[0])) +
                                 aet_set_slot_bytes(header->set_count);
    DbNames copied;
    if (!module_heap_can_give(index_bytes)) too_large_ = index_bytes;
    else if (!copied.reserve(2 * uint64_t(header->set_count) + header->scene_count)) too_large_ = copied.wanted();
    if (too_large_) return false;
    sets_by_id.reserve(header->set_count);

    sets_by_index.reserve(header->set_count);
    scenes_by_id.reserve(header->scene_count);
    scenes_by_name.reserve(header->scene_count);
    scenes_by_key.reserve(header->scene_count);
    // The names are copied: the image goes when the read is over.
    for (uint32_t i = 0; i < header->set_count; ++i) {
        copied.note(aet_name(sets[i].name));
        copied.note(aet_name(sets[i].file_name));
    }
    for (uint32_t i = 0; i < header->scene_count; ++i) copied.note(aet_name(scenes[i].name));
    if (!copied.take(static_cast<const uint8_t*>(data), size) || !copied.rank()) {
        too_large_ = copied.wanted();
        clear();
        return false;
    }
    for (uint32_t i = 0; i < header->set_count; ++i) {
        const AetDbSetEntry& e = sets[i];
        Set set{e.id, copied.name(aet_name(e.name)), copied.name(aet_name(e.file_name)), e.index, e.sprite_set_id};
        sets_by_id.emplace_back(set.id, set);
        sets_by_index.emplace_back(set.index, set);
    }
    for (uint32_t i = 0; i < header->scene_count; ++i) {
        const AetDbSceneEntry& e = scenes[i];
        Table scene{e.id, copied.name(aet_name(e.name)), e.key};
        scenes_by_id.emplace_back(scene.id, scene);
        scenes_by_name.emplace_back(scene.name, scene);
        scenes_by_key.emplace_back(scene.key, scene);
    }
    db_sort(sets_by_id);
    db_sort(sets_by_index);
    db_sort(scenes_by_id);
    // By name, as their ranks order them: names sharing their bytes are not read again.
    std::stable_sort(scenes_by_name.begin(), scenes_by_name.end(),
                     [&](const auto& a, const auto& b) { return copied.rank_of(a.first) < copied.rank_of(b.first); });
    db_sort(scenes_by_key);
    copied.forget_ranks();
    names = std::move(copied);
    return true;
}

void AetDb::clear()
{
    sets_by_id.clear();
    sets_by_index.clear();
    scenes_by_id.clear();
    scenes_by_name.clear();
    scenes_by_key.clear();
}

const AetDb::Set& AetDb::find_set(uint32_t id) const { return db_lookup(sets_by_id, id, default_set()); }

const AetDb::Set& AetDb::find_set_by_index(uint32_t index) const
{
    return db_lookup(sets_by_index, index, default_set());
}

const AetDb::Table& AetDb::find_scene(uint32_t id) const { return db_lookup(scenes_by_id, id, default_table()); }

const AetDb::Table& AetDb::find_scene_by_name(const char* name) const
{
    if (!name) return default_table();
    return db_lookup(scenes_by_name, std::string_view(name), default_table());
}

const AetDb::Table& AetDb::find_scene_in_set(uint32_t set_id, uint32_t scene_index) const
{
    const uint32_t key = (find_set(set_id).index << 16) | (scene_index & 0xFFFF);
    return db_lookup(scenes_by_key, key, default_table());
}

void create_aet_name_records()
{
    if (!g_aet_default_set) g_aet_default_set = new (std::nothrow) AetDb::Set();
    if (!g_aet_default_table) g_aet_default_table = new (std::nothrow) AetDb::Table();
}

void destroy_aet_name_records()
{
    delete g_aet_default_set;
    delete g_aet_default_table;
    g_aet_default_set = nullptr;
    g_aet_default_table = nullptr;
}

void create_aet_db()
{
    if (!g_aet_db) g_aet_db = new (std::nothrow) AetDb();
}

void destroy_aet_db()
{
    delete g_aet_db;
    g_aet_db = nullptr;
}

void aet_db_load()
{
    if (g_aet_db) g_aet_db->load();
}

void aet_db_clear()
{
    if (g_aet_db) g_aet_db->clear();
}

// ---- one set ----

AetSet::AetSet(uint32_t set_index) : index(set_index) {}

AetSet::~AetSet()
{
    data = nullptr;
    scene_count = 0;
    refs = 0;
    ready = false;
    file.close(true);
}

void AetSet::load(const char* path)
{
    if (refs++ > 0) return;
    ready = false;
    data = nullptr;
    scene_count = 0;
    // A missing file is not asked for: the file layer would stop for every later request.
    if (!path || !file_exists(path)) {
        const char* shown = path ? path : "";
        shown = std::strncmp(shown, "./", 2) == 0 ? shown + 2 : shown;
        prj::print("File::load(): not found(%s).\n", shown);
        // A set that is never ready leaves its screen out: the run ends, naming the file and
        // the database that named it (a damaged database names files that never existed). The
        // first answer recorded is the one the run ends with, so the file layer's request still
        // prints its line and stops the layer, and a data error recorded before (a refused data
        // archive leaves every file of it missing) keeps its own answer.
        if (!path) return;
        if (!platform_data_error_path())
            platform_file_hook(shown, "missing; named by the 2D layout database rom/2d/aet_db.bin");
        file_report_missing(path);
        return;
    }
    file.load_file(path, 0);
}

bool AetSet::is_loading()
{
    if (ready) return false;
    if (file.is_busy()) return true;
    if (!data && !relocate()) return false;
    ready = true;
    return true;
}

void AetSet::check_read()
{
    if (!ready && !data && !file.is_busy()) relocate();
}

void AetSet::unload()
{
    if (refs >= 2) {
        --refs;
        return;
    }
    file.close(true);
    data = nullptr;
    scene_count = 0;
    ready = false;
    refs = 0;
}

bool AetSet::relocate()
{
    void* loaded = file.get_data();
    if (!loaded) return false;
    uint32_t count = 0;
    const char* name = file.get_name() ? file.get_name() : "";
    const ModuleHeapReading reading(name);
    if (!aet_set_relocate(loaded, file.get_size(), name, &count)) {
        // A refused file is not checked again: its data goes, the set stays not ready, and the
        // run ends, naming the file.
        file_fatal_data_error(name, "refused: broken 2D layout set");
        file.close(true);
        return false;
    }
    data = static_cast<int32_t*>(loaded);
    scene_count = count;
    return true;
}

const AetScene* AetSet::get_scene(uint32_t key) const
{
    const uint32_t scene = key & 0xFFFF;
    if ((key >> 16) != index || !ready || !data || scene >= scene_count) return nullptr;
    return rel_target<AetScene>(data[scene]);
}

const char* AetSet::get_scene_name(uint32_t scene) const
{
    const AetScene* s = get_scene((index << 16) | (scene & 0xFFFF));
    return s && scene <= 0xFFFF ? aet_name(s->name) : nullptr;
}

float AetSet::get_scene_start(uint32_t scene) const
{
    const AetScene* s = get_scene((index << 16) | (scene & 0xFFFF));
    return s && scene <= 0xFFFF ? s->start_frame : 0.0f;
}

float AetSet::get_scene_end(uint32_t scene) const
{
    const AetScene* s = get_scene((index << 16) | (scene & 0xFFFF));
    return s && scene <= 0xFFFF ? s->end_frame : 0.0f;
}
