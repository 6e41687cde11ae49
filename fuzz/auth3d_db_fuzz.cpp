// The authored-scene database text: each input is taken as "auth_3d_db.bin", and every query
// over the loaded database runs over its whole range and just beyond it.
#include <cstdint>
#include <cstring>
#include <string>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    a3d::UidDBInfo db;
    db.load(data, size);
    volatile size_t sink = 0;
    const int32_t uids = int32_t(db.uid_db.size());
    for (int32_t u = -1; u <= uids; ++u) {
        if (!db.is_valid(u)) continue;
        const a3d::UidDBData& e = db.uid_db[size_t(u)];
        sink = sink + e.name.size() + e.category.size();
        // Of equal names (compared as C strings) the first entry answers, and it may be a
        // disabled one.
        const a3d::Uid found = db.find_uid_by_name(e.name.c_str());
        if (found >= 0 && std::strcmp(db.uid_db[size_t(found)].name.c_str(), e.name.c_str()) != 0) __builtin_trap();
    }
    const int32_t categories = int32_t(db.category_db.size());
    for (int32_t c = -1; c <= categories; ++c) {
        if (const char* name = db.get_category_name(c)) sink = sink + std::string(name).size();
        if (c < 0 || c >= categories) continue;
        for (const prj::FixedCharPtr& n : db.category_db[size_t(c)].uid_names) sink = sink + std::string(n.c_str()).size();
    }
    return 0;
}
