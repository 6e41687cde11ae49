// The sprite files: each input is read as the sprite database (checked and relocated in place)
// and as a sprite set file in both of its forms: whole, as the plain file is read, and piece by
// piece, as the stream of an archive member delivers it. A set that comes out ready has its
// tables asked what a put asks of them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite_db.h"
#include "fuzz/fuzz_common.h"
#include "port/module_heap.h"

namespace {

void ask_tables(SPRSET& set)
{
    if (!set.ready || !set.header) return;
    for (int32_t i = 0; i < set.header->sprite_count; ++i) {
        const SprInfo* info = set.sprite_info(i);
        const SprAttr* attr = set.sprite_attr(i);
        (void)set.texture(info->texture);
        (void)attr->resolution_mode;
        if (const char* name = set.sprite_name(i)) (void)std::strlen(name);
    }
    for (int32_t i = 0; i < set.header->texture_count; ++i)
        if (const char* name = set.texture_name(i)) (void)std::strlen(name);
}

// The file layer's side of a streamed member: pieces of the size the set asks for, each handed
// to the callback the set left, until it asks for no more or the input ends.
void stream(SPRSET& set, const uint8_t* data, size_t size)
{
    set.file.full_size = size;
    set.file.data = module_heap_alloc(1, 32, "fuzz", 16);
    set.file.set_callback(kFileCallbackPiece,
                          [](void* user, void* piece) { static_cast<SPRSET*>(user)->on_header(piece); }, &set);
    uint64_t piece = 32;
    size_t at = 0;
    bool ours = false;
    while (set.file.data && set.file.callback[kFileCallbackPiece] && piece != 0 && at + piece <= size) {
        std::memcpy(set.file.data, data + at, piece);
        at += piece;
        ours = true;
        set.file.callback[kFileCallbackPiece](set.file.callback_user[kFileCallbackPiece], set.file.data);
        if (set.file.user_size != 0) piece = set.file.user_size;
    }
    if (!ours) {
        module_heap_free(1, set.file.data);
        set.file.data = nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // In the module heap, as the file layer leaves the database (its index points into
        // it), a block of exactly its size.
        void* words = module_heap_alloc(1, size ? size : 1, "fuzz", 16);
        if (size) std::memcpy(words, data, size);
        {
            SprDb db;
            if (db.parse(words, size)) {
                (void)db.get_sprite_by_name("A");
                (void)db.get_set_by_index(0);
            }
        }
        module_heap_free(1, words);
    }
    {
        SPRSET whole(1);
        void* copy = module_heap_alloc(1, size ? size : 1, "fuzz", 16);
        if (size) std::memcpy(copy, data, size);
        whole.file.kind = kFileKindRead;
        whole.file.alloc_kind = 1;
        whole.file.state = kFileStateDone;
        whole.file.size = size;
        whole.file.data = copy;
        whole.on_whole_file(copy);
        whole.ref_count = 1;
        (void)whole.is_loading();
        ask_tables(whole);
    }
    {
        SPRSET streamed(2);
        stream(streamed, data, size);
        streamed.ref_count = 1;
        (void)streamed.is_loading();
        ask_tables(streamed);
    }
    return 0;
}
