// SDK file cache, as far as the kernel memory allocator uses it: lending whole blocks.
#pragma once

#include <cstdint>

namespace qel {
namespace sl {

// The list record of the pieces that make up a lent range: first and last piece.
struct filecache_piece_list_t {
    void* first;
    void* last;
};

// Lends `size` bytes (rounded up to 256 KiB), recording the pieces in the list; null when
// the cache cannot.
void* filecache_lend_memory(filecache_piece_list_t* list, uint64_t size);
// Gives a lent range back with its pieces.
void filecache_return_memory(filecache_piece_list_t* list, void* address, uint64_t size);

}  // namespace sl
}  // namespace qel
