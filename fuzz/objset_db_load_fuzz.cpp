// The object-set database through its load path: each input is "rom/objset/obj_db.bin" of the
// data path, asked for as the loader asks (bit 0 of the first byte: the boot's load that waits
// for its request, else the request started and polled frame by frame), read by the file layer
// to its completion, then checked, relocated and indexed; the table of sets is built from it,
// every known set is found through its id, and the database is closed.
#include <cstdint>

#include "arcade/src/objset/objset.h"
#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    fuzz::put_file("rom/objset/obj_db.bin", in.data, in.size);
    objset_db_close();
    if (mode & 1) {
        load_objset_db();
    } else {
        objset_db_begin_load();
        // Polled as the frames poll it, until the data is taken or the layer stops on the file
        // (a file without data is polled for a while: its poll never ends).
        for (int frame = 0; frame < 1000 && objset_db_poll() && !file_layer()->stopped; ++frame) fuzz::file_pass();
    }
    // The table of sets built from it, and each set found through its id as a request finds it.
    objset_table_build();
    volatile int64_t sink = 0;
    for (uint32_t id = 0; id <= objset_db_get_max_id() && id < 0x400; ++id) {
        if (objset_is_unknown(id)) continue;
        sink = sink + objset_get_db_index(id);
        if (const ObjsetInfo* info = find_objset_info(id)) sink = sink + info->objset_id;
        if (const char* name = objset_get_name(id)) sink = sink + name[0];
    }
    objset_table_clear();
    objset_db_close();
    fuzz::settle_layer();
    return 0;
}
