// SDK lock words: plain and re-entrant spin locks and read-write spin locks, each one 32-bit
// word with no OS object, so that they can sit inside shared records. Re-entrancy is told by
// the caller's thread sid (see qel_sl_thread.h). A lock destroyed while held reports itself.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {

// The one 32-bit word every lock is; locks are neither copied nor moved.
struct lock_word_t {
    uint32_t word = 0;
    lock_word_t() = default;
    lock_word_t(const lock_word_t&) = delete;
    lock_word_t& operator=(const lock_word_t&) = delete;
};

// 0 free, 1 held.
struct spinlock_t : lock_word_t {
    ~spinlock_t();
    void lock();
    void unlock();
};

// Bits 16-31 the owner's sid, bits 0-15 the depth.
struct recursive_spinlock_t : lock_word_t {
    ~recursive_spinlock_t();
    void lock();
    bool try_lock();
    void unlock();
};

// Bit 31 a writer holds it; bits 0-30 the number of readers.
struct rwspinlock_t : lock_word_t {
    ~rwspinlock_t();
    void lock_read();
    bool try_lock_read();
    void unlock_read();
    void lock();
    bool try_lock();
    void unlock();
};

// Bits 16-31 the writer's sid (0 with readers only), bits 0-15 the readers or the writer's depth.
struct recursive_rwspinlock_t : lock_word_t {
    ~recursive_rwspinlock_t();
    void lock_read();
    bool try_lock_read();
    void unlock_read();
    void lock();
    bool try_lock();
    void unlock();
};

static_assert(sizeof(spinlock_t) == 4 && sizeof(recursive_spinlock_t) == 4);
static_assert(sizeof(rwspinlock_t) == 4 && sizeof(recursive_rwspinlock_t) == 4);

namespace sl {

// OS critical section with spin count 4096, and its end.
void critical_section_initialize(CRITICAL_SECTION* section);
void critical_section_finalize(CRITICAL_SECTION* section);

// The spin policy of every waiting lock: one pause per round, a yield after 65536 rounds.
struct spin_backoff {
    uint32_t rounds = 0;
    void pause();
};

}  // namespace sl
}  // namespace qel
