// The AI file manager as the AI brains use it: AI files queued for brains, loaded through the
// game file layer and restored into their brains as each load completes.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "arcade/src/aidata/ai_data_record.h"
#include "port/file.h"

struct AiBrain;

// One AI file for a brain. The file layer keeps the address of the request and the completion
// callback the address of the entry, so entries never move while they are listed.
struct AiFile {
    AiFile(AiBrain* target, std::string file_path, int32_t file_number)
        : number(file_number), path(std::move(file_path)), brain(target), pending(true)
    {
    }
    virtual ~AiFile() { file.close(false); }
    AiFile(const AiFile&) = delete;
    AiFile& operator=(const AiFile&) = delete;

    // The completion callback of the request: the loaded bytes restored into the brain, as text
    // ("#AIFTEXT" and at least 9 bytes), as a number only (under 5 bytes) or as a record.
    static void restore(void* entry, void* data);
    void restore_bytes(const uint8_t* bytes, uint64_t size);
    // The developer save under the entry's path (text, or a record for a ".bin" path); false
    // when the file could not be opened or written (the entry stays pending).
    bool save();

    int32_t number;  // -1 for a plain path
    std::string path;
    File file;
    AiBrain* brain;
    bool pending;
};

class AiFileMng {
public:
    virtual ~AiFileMng() { clear(); }

    void add(AiBrain* brain, const std::string& path, int32_t number) { files.emplace_back(brain, path, number); }
    // An entry for the brain from a plain path (number -1), or from AI file N of a path mode.
    void add_file(AiBrain* brain, const char* path);
    void add_number(int32_t mode, AiBrain* brain, int32_t number);
    bool request_all();
    bool loading() const;
    void release_all();
    // Every request is closed before its entry goes.
    void clear();
    bool any_pending() const;
    void exec_all();
    // False when any entry's save failed.
    bool save_all();

    std::list<AiFile> files;
};

// The path of AI file N: mode 0 the developer directory, 1 "rom/rob_ai/", else none; then
// "ai_data_", N padded with zeros to `digits` digits, ".txt".
std::string ai_file_path(int32_t mode, int32_t number, int32_t digits);
// Appends AI file N, bound to the brain, to the manager's list (read by the next request); an
// entry from a plain path has number -1.
void ai_file_load_into(int32_t mode, AiBrain* brain, int32_t number);
// The same on a given manager, or the global one when it is null.
void ai_file_add_path(AiBrain* brain, const char* path, AiFileMng* manager = nullptr);
// Empties the list, closing every request first.
void ai_file_mng_clear();
// Starts every entry's load (true when every entry had a brain and started); any load busy;
// closes every request, keeping the entries.
bool ai_file_mng_request();
bool ai_file_mng_loading();
void ai_file_mng_release();
// The developer operations: any entry pending, one step of every request, the save of every
// entry under its path (false when one failed).
bool ai_file_mng_forward5();
void ai_file_mng_debug_a();
bool ai_file_mng_debug_b();
int32_t ai_file_mng_count();
