// The character item tables of a test: the archive put into a started module's root and the
// tables of some characters loaded through the boot's own request and parse steps.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "arcade/src/item/chritm_table.h"
#include "tests/support/boot_root.h"
#include "tools/datagen/chritm_writers.h"

inline void load_chritm_tables(const BootRoot& root, const datagen::Bytes& farc, std::initializer_list<int32_t> charas)
{
    root.put("rom/chritm_tbl.farc", farc);
    chritm_tables_set_names();
    for (int32_t chara : charas) chritm_table_request_one(chara, chara);
    BootModule::pass_while([] { return chritm_tables_parse(); });
}
