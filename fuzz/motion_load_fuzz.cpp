// The motion database, a motion file and a motion-header file through their load paths: each
// input is put where the loader reads it, the request runs through the file layer to its
// completion (the motion file's and the headers' completions relocate and check), and what was
// accepted is read as the game reads it; the files are released after.
//
// The first byte picks the file (bits 0-1, taken modulo 3): the database ("rom/mot_db.bin",
// with bit 7 the member "mot_db.bin" of "rom/rob/mot_db.farc"), the common motion file of the
// sample database ("rom/mot_cmn.bin", with bit 7 the member of "rom/rob/mot_cmn.farc"), or its
// headers ("rom/rob/mothead_cmn.bin"); bit 6 compresses a member. The database of the sample
// root is loaded for the other two.
#include <cstdint>
#include <vector>

#include "arcade/src/motion/fcurve.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "port/file.h"
#include "tools/datagen/motion_writers.h"

namespace {

std::vector<uint8_t> g_sample_db;
bool g_sample_loaded = false;

// Every archive and plain form of the files taken out, so that the loader reads what the input
// puts back.
void clear_files()
{
    for (const char* path : {"rom/mot_db.bin", "rom/rob/mot_db.farc", "rom/mot_cmn.bin", "rom/rob/mot_cmn.farc"})
        fuzz::remove_file(path);
}

void put_input(const char* plain, const char* archive, const char* member, const std::vector<uint8_t>& bytes, uint8_t mode)
{
    if (mode & 0x80) fuzz::put_archive(archive, {{member, bytes, (mode & 0x40) != 0}});
    else fuzz::put_file(plain, bytes);
}

void read_motions(uint32_t file_id)
{
    std::vector<FcurveKey> keys(0x4000);
    std::vector<float> out(0x4000);
    FcurveSet set;
    set.records = keys.data();
    set.record_capacity = uint32_t(keys.size());
    for (uint32_t position = 0; position < get_mot_count_in_file(file_id) && position < 64; ++position) {
        const uint32_t motion = get_mot_id_in_file_by_id(file_id, position);
        const MotData* data = get_mot_data(motion);
        if (!data) continue;
        (void)get_mot_bone_list_entries(data);
        (void)get_mot_frame_count(motion);
        set.set_data(get_mot_key_data(data));
        for (float frame : {0.0f, 0.5f, 3.0f, 70000.0f}) set.evaluate(frame, out.data(), out.size());
    }
}

void read_headers(uint32_t file_id)
{
    for (uint32_t position = 0; position < get_mot_count_in_file(file_id) && position < 64; ++position) {
        const uint32_t motion = get_mot_id_in_file_by_id(file_id, position);
        const MhdHeader* h = get_mot_head(motion);
        for (const MhdBlockItem* b = mhd_header_blocks(h); b && b->type >= 0; ++b) {
            if (const void* p = mhd_block_item_payload(b)) {
                volatile uint8_t sink = 0;
                for (uint32_t i = 0; i < mhd_block_payload_size(b->type); ++i) sink = sink + static_cast<const uint8_t*>(p)[i];
            }
        }
        for (int32_t type : {0, 1, 20, 45}) {
            (void)find_mot_head_entry(motion, 0, type);
            (void)find_mot_head_entry(motion, 1, type);
            (void)find_mot_head_frame(motion, type);
        }
    }
    (void)get_mhd_file_script_size(int32_t(file_id));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    g_sample_db = datagen::sample_mot_db();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const int kind = (mode & 3) % 3;
    const std::vector<uint8_t> bytes(in.data, in.data + in.size);
    clear_files();
    if (kind == 0) {
        put_input("rom/mot_db.bin", "rom/rob/mot_db.farc", "mot_db.bin", bytes, mode);
        g_sample_loaded = false;
        load_mot_db_now();
        for (uint32_t index = 0; index < get_mot_file_count() && index < 64; ++index) {
            const uint32_t file_id = get_mot_file_id_of_index(index);
            if (const char* name = get_mot_file_name(file_id)) (void)find_mot_id_by_name(name);
            for (uint32_t position = 0; position < get_mot_count_in_file(file_id) && position < 64; ++position) {
                const uint32_t motion = get_mot_id_in_file_by_id(file_id, position);
                if (const char* name = get_mot_name(motion)) (void)find_mot_location_by_name(name);
                (void)is_mot_on_memory(motion);
            }
        }
        for (uint32_t b = 0; b < get_mot_bone_name_count() && b < 64; ++b) (void)get_mot_bone_name_table()[b];
    } else {
        if (!g_sample_loaded) {
            fuzz::put_file("rom/mot_db.bin", g_sample_db);
            load_mot_db_now();
            fuzz::remove_file("rom/mot_db.bin");
            g_sample_loaded = true;
        }
        const uint32_t file_id = get_mot_file_id(find_mot_id_by_name("CMN_STAND"));
        if (kind == 1) {
            put_input("rom/mot_cmn.bin", "rom/rob/mot_cmn.farc", "mot_cmn.bin", bytes, mode);
            request_load_mot_file(file_id);
            while (is_mot_file_busy(file_id) && !file_layer()->stopped) fuzz::file_pass();
            read_motions(file_id);
            release_mot_file(file_id);
        } else {
            fuzz::put_file("rom/rob/mothead_cmn.bin", bytes);
            request_load_mhd_file(int32_t(file_id));
            while (is_mhd_file_busy(int32_t(file_id)) && !file_layer()->stopped) fuzz::file_pass();
            check_mhd_files();
            read_headers(file_id);
            release_mhd_file(int32_t(file_id));
        }
    }
    fuzz::settle_layer();
    return 0;
}
