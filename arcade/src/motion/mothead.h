// The motion-header files "./rom/rob/mothead_" + motion file name + ".bin": per motion a header
// with flag words, the header blocks applied when the motion starts, the frame commands fired
// while it plays and the command records of the computer-controlled fighter; and one compiled
// control-script module. Loaded by reference count per motion-file id, relocated in place and
// looked up by motion id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "arcade/src/motion/frame_command_table.h"
#include "port/file.h"

struct ScriptImage;

// File header (12 bytes); offsets from the start of the file.
struct MhdFileHeader {
    uint32_t reserved;
    int32_t mot_table;
    int32_t script;
};
static_assert(sizeof(MhdFileHeader) == 12);

// The motion table (16 bytes). Every offset inside it, and inside everything it reaches, is
// measured from its first byte on disk; all are self-relative after loading. The table and
// everything it reaches (index, headers, lists, command records, payloads) may lie at any byte.
struct MhdMotionTable {
    Unaligned<uint32_t> reserved;
    Unaligned<uint32_t> first;  // first motion id covered
    Unaligned<uint32_t> last;   // last motion id covered (inclusive)
    Unaligned<int32_t> index;   // (last - first + 1) offsets to headers; 0 for a motion without one
};
static_assert(sizeof(MhdMotionTable) == 16);

// The header of one motion (32 bytes).
struct MhdHeader {
    Unaligned<uint32_t> flags[4];
    Unaligned<uint16_t> word_a;
    Unaligned<uint16_t> word_b;
    Unaligned<int32_t> blocks;    // list of MhdBlockItem
    Unaligned<int32_t> frames;    // list of MhdFrameItem
    Unaligned<int32_t> commands;  // offsets to MhdComd records, ended by 0
};
static_assert(sizeof(MhdHeader) == 32);
static_assert(offsetof(MhdHeader, blocks) == 20);

// One entry of a header's block list (8 bytes); the list ends at a negative type.
struct MhdBlockItem {
    Unaligned<int32_t> type;
    Unaligned<int32_t> payload;
};
static_assert(sizeof(MhdBlockItem) == 8);

constexpr int32_t kMhdBlockTypes = 84;

// The bytes a block or frame command of that type reads from its payload (0 for unknown types
// and for payloads whose layout belongs to their reader).
uint32_t mhd_block_payload_size(int32_t type);
uint32_t mhd_frame_cmd_payload_size(int32_t type);
// The payload of a block, or null when its offset is 0.
const void* mhd_block_item_payload(const MhdBlockItem* item);
// The bytes from a payload of a loaded motion-header file to the end of that file (0 for any
// other address): a reader whose payload has optional trailing fields reads them only when
// they are there.
uint64_t mhd_payload_bytes(const void* payload);

// One loaded motion-header file.
class MhdFile {
public:
    MhdFile() = default;
    virtual ~MhdFile();
    MhdFile(const MhdFile&) = delete;
    MhdFile& operator=(const MhdFile&) = delete;

    // The completion callback of the request: checks the file and converts its offsets.
    static void relocate(void* user, void* data);
    // The consistency check against the motion database.
    void check();
    // Clears the pointers and closes the request (freeing the data).
    void close();

    const MhdMotionTable* mot_table = nullptr;
    const ScriptImage* script = nullptr;
    uint64_t script_size = 0;  // bytes from the script module to the end of the file
    int32_t file_id = -1;
    std::string path;
    File file;
    int32_t ref_count = 0;
    uint8_t checked = 0;
};

// Checks every offset, count, list and payload of a loaded file against its size and relocates
// it in place; false (changing nothing, with a message) when the file is refused.
bool relocate_mhd_data(void* data, uint64_t size, const char* name);

void create_mhd_file_map();
void destroy_mhd_file_map();
void request_load_mhd_file(int32_t file_id);
void release_mhd_file(int32_t file_id);
bool is_mhd_file_busy(int32_t file_id);
bool is_any_mhd_file_busy();
void check_mhd_files();
void reload_mhd_files();

// The header of a motion id; the shared empty header when there is none (never null).
const MhdHeader* get_mot_head(uint32_t motion_id);
// The payload of the first entry of `type` in the frame-command list (list 1) or the block list
// (any other list); null when there is none or its payload offset is 0.
const void* find_mot_head_entry(uint32_t motion_id, int32_t list, int32_t type);
// The frame of the first frame command of `type`, or -1.
int32_t find_mot_head_frame(uint32_t motion_id, int32_t type);
// The control-script module of a file and its bytes; null while it is not loaded.
const ScriptImage* get_mhd_file_data(int32_t file_id);
uint64_t get_mhd_file_script_size(int32_t file_id);
// The map itself (null before start-up).
const std::map<int32_t, std::unique_ptr<MhdFile>>* get_mhd_file_map();

// The lists of a header: first entries, or null.
const MhdBlockItem* mhd_header_blocks(const MhdHeader* header);
const MhdFrameItem* mhd_header_frames(const MhdHeader* header);
const Unaligned<int32_t>* mhd_header_commands(const MhdHeader* header);
