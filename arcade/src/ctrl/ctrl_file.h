// The control files "./rom/rob/ctrl_" + the character's file code + ".bin": one compiled control
// script per character, loaded by reference count and read in place by the script machines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "port/file.h"

struct ScriptImage;

// Which player uses which character's file.
struct CtrlCharaList {
    int32_t player;
    int32_t chara_id;
};

// The loaded control file of one character.
class CtrlFile {
public:
    CtrlFile() = default;
    virtual ~CtrlFile();
    CtrlFile(const CtrlFile&) = delete;
    CtrlFile& operator=(const CtrlFile&) = delete;

    // One more reference; the first starts loading `file_path`.
    void add_ref(const std::string& file_path, int32_t chara);
    // One reference less; true (and the record free again) when it was the last.
    bool release();
    // Loads the path again unless the load is still busy or the record is free.
    void reload();

    int32_t chara_id = -1;
    std::string path;
    File file;
    const void* checked = nullptr;  // the loaded image last checked (a refused one ends the run)
    int32_t ref_count = 0;
};

// The player's loaded script image and its size; null (and 0) while none is loaded.
const ScriptImage* get_ctrl_file_data(int32_t player);
uint64_t get_ctrl_file_size(int32_t player);
int32_t find_ctrl_chara(int32_t player);
void remove_ctrl_chara(int32_t player);
void reload_ctrl_files();
void clear_ctrl_files();

// The list and the map themselves (null before start-up), for the developer views and the tests.
const std::vector<CtrlCharaList>* get_ctrl_chara_list();
const std::map<int32_t, std::unique_ptr<CtrlFile>>* get_ctrl_file_map();
