// The control files and the bookkeeping of which player uses which character's file.
#include "arcade/src/ctrl/ctrl_file.h"

#include <new>

#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/module_heap.h"

namespace {

using CtrlFileMap = std::map<int32_t, std::unique_ptr<CtrlFile>>;

// Loads one control script per character and shares it between the players who use it. The list
// maps a player to a character and the map holds that character's reference-counted file, so a
// lookup by player goes through both. Both containers must be created before a request can
// register anything. Loading runs on after the request, and is_ctrl_file_loading has to be polled,
// since it also checks the scripts that have arrived.
std::vector<CtrlCharaList>* g_list = nullptr;
CtrlFileMap* g_map = nullptr;

// The roster's test row uses the first character's file.
int32_t file_chara(int32_t chara_id) { return chara_id == 19 ? 0 : chara_id; }

CtrlFile* find_file(int32_t chara_id)
{
    if (!g_map) return nullptr;
    const auto it = g_map->find(chara_id);
    return it == g_map->end() ? nullptr : it->second.get();
}

// A loaded script the machines can run: its header fits the file, its entry lies in its code,
// and every instruction is one the machine knows. A fighter without its script does not fight,
// so a refused one is named and ends the run, as a missing one does.
bool check_ctrl_script(const CtrlFile& entry)
{
    const auto* image = static_cast<const ScriptImage*>(entry.file.get_data());
    const uint64_t size = entry.file.get_size();
    const bool sound = script_image_runnable(image, size);
    if (!sound) {
        prj::print("%s: broken data, control script refused\n", entry.path.c_str());
        // The offset of 2 skips the leading "./" that request_load_ctrl_file puts in front of each
        // path.
        file_fatal_data_error(entry.path.c_str() + 2, "refused: broken control script");
    }
    return sound;
}

CtrlFile* player_file(int32_t player)
{
    // The list already holds the mapped character number, so 19 has become 0 and needs no second
    // mapping.
    const int32_t chara = find_ctrl_chara(player);
    return chara < 0 ? nullptr : find_file(chara);
}

}  // namespace

CtrlFile::~CtrlFile() { file.close(true); }

void CtrlFile::add_ref(const std::string& file_path, int32_t chara)
{
    // Only the first reference sets the path and loads; later ones just count. The path is kept
    // because reload opens it again.
    if (ref_count <= 0) {
        chara_id = chara;
        path = file_path;
        file.load_file(path.c_str(), 0);
        ref_count = 0;
    }
    ++ref_count;
}

bool CtrlFile::release()
{
    if (--ref_count > 0) return false;
    chara_id = -1;
    file.close(true);
    ref_count = 0;
    return true;
}

void CtrlFile::reload()
{
    if (file.is_busy() || chara_id < 0) return;
    file.close(true);
    file.load_file(path.c_str(), 0);
}

void create_ctrl_file_list()
{
    // An existing list is kept. If allocation fails the pointer stays null, which the lookups
    // treat as an empty list.
    if (!g_list) g_list = new (std::nothrow) std::vector<CtrlCharaList>;
}

void destroy_ctrl_file_list()
{
    delete g_list;
    g_list = nullptr;
}

void create_ctrl_file_map()
{
    if (!g_map) g_map = new (std::nothrow) CtrlFileMap;
}

void destroy_ctrl_file_map()
{
    delete g_map;
    g_map = nullptr;
}

int32_t find_ctrl_chara(int32_t player)
{
    if (!g_list) return -1;
    for (const CtrlCharaList& entry : *g_list) {
        if (entry.player == player) return entry.chara_id;
    }
    return -1;
}

void remove_ctrl_chara(int32_t player)
{
    if (!g_list) return;
    for (auto it = g_list->begin(); it != g_list->end(); ++it) {
        if (it->player == player) {
            g_list->erase(it);
            // Leaves at once, as the erase has made the loop's iterator invalid.
            return;
        }
    }
}

void request_load_ctrl_file(int32_t player, int32_t chara_id)
{
    chara_id = file_chara(chara_id);
    if (g_list && find_ctrl_chara(player) == -1) {
        if (g_list->capacity() < 4) g_list->reserve(4);
        g_list->push_back(CtrlCharaList{player, chara_id});
    }
    const char* code = get_chara_file_code(chara_id);
    if (!code) {
        prj_trap("request_load_ctrl_file(): illegal chara_id(%d).\n", chara_id);
        return;
    }
    if (!g_map) return;
    // Creates an empty slot for a new character. If players 0 and 1 ask for characters 19 and 0,
    // both land in slot 0 with a count of 2, and the file goes only after two releases.
    std::unique_ptr<CtrlFile>& slot = (*g_map)[chara_id];
    if (!slot) slot = std::make_unique<CtrlFile>();
    slot->add_ref(std::string("./rom/rob/ctrl_") + code + ".bin", chara_id);
}

void release_ctrl_file(int32_t player)
{
    const int32_t chara = find_ctrl_chara(player);
    CtrlFile* entry = chara < 0 ? nullptr : find_file(chara);
    if (!entry) return;
    // Erasing destroys the entry, so it is not used after this. The character was looked up
    // beforehand because the player's row goes last.
    if (entry->release()) g_map->erase(chara);
    remove_ctrl_chara(player);
}

const ScriptImage* get_ctrl_file_data(int32_t player)
{
    const CtrlFile* entry = player_file(player);
    // The script is read in place, so callers must fetch this pointer again after a reload or
    // release.
    const auto* image = entry ? static_cast<const ScriptImage*>(entry->file.get_data()) : nullptr;
    return image;
}

uint64_t get_ctrl_file_size(int32_t player)
{
    const CtrlFile* entry = player_file(player);
    return entry ? entry->file.get_size() : 0;
}

bool is_ctrl_file_loading()
{
    if (!g_map) return false;
    bool loading = false;
    for (const auto& [chara, entry] : *g_map) {
        if (entry->file.is_busy()) {
            // No early return here: the loop goes on so that files already loaded are checked
            // while another is still busy.
            loading = true;
        } else if (entry->file.get_data() && entry->checked != entry->file.get_data()) {
            // The load has just ended: the script is checked once.
            entry->checked = entry->file.get_data();
            const ModuleHeapReading reading(entry->path.c_str() + 2);
            check_ctrl_script(*entry);
        }
    }
    return loading;
}

void reload_ctrl_files()
{
    if (!g_map) return;
    for (auto& [chara, entry] : *g_map) entry->reload();
}

void clear_ctrl_files()
{
    // Drops every file whatever its reference count; the destructor closes each one. The empty
    // containers remain ready for new requests.
    if (g_map) g_map->clear();
    if (g_list) g_list->clear();
}

const std::vector<CtrlCharaList>* get_ctrl_chara_list() { return g_list; }
const std::map<int32_t, std::unique_ptr<CtrlFile>>* get_ctrl_file_map() { return g_map; }
