// The object-set database "obj_db.bin": each input is taken in as the boot's loader takes the
// file (checked, relocated, indexed), the table of sets is built from it, and every entry and
// object name is looked up.
#include <cstdint>
#include <cstring>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/objset_systems.h"
#include "fuzz/fuzz_common.h"
#include "port/module_heap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    create_objset_manager();
    create_objset_table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The database in a block of exactly its size, outside the module heap.
    const fuzz::Block block(data, size);
    uint8_t* image = block.data();
    objset_db_reset();
    if (objset_db_take(image, size)) {
        objset_table_build();
        for (uint32_t n = 0; n <= objset_db_get_count(); ++n) {
            const int32_t id = objset_db_get_id(n);
            (void)objset_get_name(uint32_t(id));
            for (int32_t kind = 0; kind < 3; ++kind) (void)objset_get_file_name(uint32_t(id), kind);
            (void)objset_get_object(int32_t(uint32_t(id) << 16));
        }
        for (int32_t object = 0; object < 4; ++object)
            if (const char* name = objset_get_object_name(object)) (void)objset_get_object_id_by_name(name);
        objset_table_clear();
    }
    objset_db_reset();
    return 0;
}
