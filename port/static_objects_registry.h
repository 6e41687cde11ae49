// The bookkeeping behind port/static_objects.h: the exit list and the record of the load pass.
#pragma once

#include <cstddef>

// A bounded list of destructors, run last-in first-out. The module has one (filled at load,
// run at unload); its storage is the caller's, so the list itself needs no construction.
class StaticExitList {
public:
    struct Entry {
        void (*fn)(void*);
        void* object;
    };

    constexpr StaticExitList(Entry* entries, size_t capacity) : entries_(entries), capacity_(capacity) {}
    StaticExitList(const StaticExitList&) = delete;
    StaticExitList& operator=(const StaticExitList&) = delete;

    // Appends an entry; false, and nothing stored, when the list is full or fn is null.
    bool add(void (*fn)(void*), void* object);
    // Runs the entries newest first, taking each off the list before it runs.
    void run_reverse();
    size_t count() const { return count_; }
    size_t capacity() const { return capacity_; }

private:
    Entry* entries_;
    size_t capacity_;
    size_t count_ = 0;
};

// The module's exit list holds this many destructors.
constexpr size_t kStaticExitListCapacity = 512;

// The source areas in the order the load pass went through them (every row of the table, also
// those whose objects need no construction at run time).
const char* const* static_objects_load_order(size_t* count);
// Destructors now on the module's exit list.
size_t static_objects_exit_count();
