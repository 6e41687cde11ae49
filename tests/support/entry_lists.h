// Display lists for tests that enter objects: emptied, without culling, and counted per list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"

// The records entered into one display list since the lists were last emptied.
inline size_t list_size(int32_t list) { return size_t(object_list_count(list)); }

// Display lists to enter into, emptied, without culling; the object manager and its buffer
// are made for the test when the module has none yet.
class EntryLists {
public:
    EntryLists() : made_(get_object_manager() == nullptr)
    {
        if (made_) create_object_manager();
        buffered_ = get_object_manager()->buffer == nullptr;
        if (buffered_) init_object_manager();
        culling_ = set_object_culling(0);
        reset_object_lists();
    }
    ~EntryLists()
    {
        reset_object_lists();
        set_object_culling(culling_);
        if (buffered_) release_object_buffer();
        if (made_) destroy_object_manager();
    }
    EntryLists(const EntryLists&) = delete;
    EntryLists& operator=(const EntryLists&) = delete;

private:
    bool made_;
    bool buffered_ = false;
    int32_t culling_ = 1;
};
