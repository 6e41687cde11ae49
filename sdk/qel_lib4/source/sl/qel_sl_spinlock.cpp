// The SDK lock words. Waiting is busy with a pause per round; after 65536 rounds the
// thread yields and counts again. The last release of a lock is a sequentially consistent
// store of 0: the writes it protected are visible to the next holder first, and the store
// itself carries the ordering (rather than a fence before a relaxed store), which is what
// thread checkers model.
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"

namespace qel {

namespace {

uint32_t load(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
void store(uint32_t& word, uint32_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }
bool exchange(uint32_t& word, uint32_t expected, uint32_t desired)
{
    return __atomic_compare_exchange_n(&word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
}
void release_last(uint32_t& word) { __atomic_store_n(&word, 0u, __ATOMIC_SEQ_CST); }

uint32_t my_sid() { return sl::thread_sid_current(); }

// A lock destroyed while its word is not 0.
void report_locked(uint32_t word, const char* name, const char* path, int line)
{
    if (word == 0) return;
    sl::print("%s() locked\n", name);
    sl::check_failed(sl::check_kind::NRETAIL_BREAK, path, line);
}

// Owner-and-depth words (recursive locks): wait while another sid owns the word, then take
// it or go one level deeper.
void recursive_take(uint32_t& word)
{
    const uint32_t me = my_sid();
    sl::spin_backoff backoff;
    for (;;) {
        uint32_t seen = load(word);
        while (seen != 0 && (seen >> 16) != me) {
            backoff.pause();
            seen = load(word);
        }
        if (seen != 0) {  // the caller owns it already
            store(word, (me << 16) | ((seen + 1) & 0xFFFF));
            return;
        }
        if (exchange(word, 0, (me << 16) | 1)) return;
    }
}

bool recursive_try(uint32_t& word)
{
    const uint32_t me = my_sid();
    const uint32_t seen = load(word);
    if (seen != 0 && (seen >> 16) != me) return false;
    if (seen != 0) {
        store(word, (me << 16) | ((seen + 1) & 0xFFFF));
        return true;
    }
    return exchange(word, 0, (me << 16) | 1);
}

void recursive_release(uint32_t& word, const char* path, int line)
{
    const uint32_t seen = load(word);
    if ((seen >> 16) != my_sid()) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, path, line);
    const uint32_t depth = (seen - 1) & 0xFFFF;
    if (depth == 0) {
        release_last(word);
    } else {
        store(word, (seen & 0xFFFF0000u) | depth);
    }
}

// Reader counts: wait while a writer bit of the mask is set, then count one reader more.
void reader_take(uint32_t& word, uint32_t writer_mask)
{
    sl::spin_backoff backoff;
    for (;;) {
        uint32_t seen = load(word);
        while (seen & writer_mask) {
            backoff.pause();
            seen = load(word);
        }
        if (exchange(word, seen, seen + 1)) return;
    }
}

bool reader_try(uint32_t& word, uint32_t writer_mask)
{
    const uint32_t seen = load(word);
    if (seen & writer_mask) return false;
    return exchange(word, seen, seen + 1);
}

// Exclusive words (plain locks): wait until 0, then set the held value.
void exclusive_take(uint32_t& word, uint32_t held)
{
    sl::spin_backoff backoff;
    for (;;) {
        while (load(word) != 0) backoff.pause();
        if (exchange(word, 0, held)) return;
    }
}

constexpr const char* kSpinlockPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement_spinlock";
constexpr const char* kRwSpinlockPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement_rwspinlock";

}  // namespace

namespace sl {

void spin_backoff::pause()
{
    if (++rounds > 65536) {
        thread_yield();
        rounds = 0;
    }
    __builtin_ia32_pause();
}

void critical_section_initialize(CRITICAL_SECTION* section) { InitializeCriticalSectionAndSpinCount(section, 4096); }
void critical_section_finalize(CRITICAL_SECTION* section) { DeleteCriticalSection(section); }

}  // namespace sl

// ---- spinlock_t ----

spinlock_t::~spinlock_t() { report_locked(load(word), "qel::spinlock_t::~spinlock_t", kSpinlockPath, 18); }

void spinlock_t::lock()
{
    exclusive_take(word, 1);
}

void spinlock_t::unlock() { release_last(word); }

// ---- recursive_spinlock_t ----

recursive_spinlock_t::~recursive_spinlock_t()
{
    report_locked(load(word), "qel::recursive_spinlock_t::~recursive_spinlock_t", kSpinlockPath, 46);
}

void recursive_spinlock_t::lock()
{
    recursive_take(word);
}

bool recursive_spinlock_t::try_lock()
{
    return recursive_try(word);
}

void recursive_spinlock_t::unlock()
{
    recursive_release(word, "sdk/qel_lib4/source/sl/qel_sl_spinlock", 122);
}

// ---- rwspinlock_t ----

rwspinlock_t::~rwspinlock_t() { report_locked(load(word), "qel::rwspinlock_t::~rwspinlock_t", kRwSpinlockPath, 18); }

void rwspinlock_t::lock_read()
{
    reader_take(word, 0x80000000u);
}

bool rwspinlock_t::try_lock_read()
{
    return reader_try(word, 0x80000000u);
}

void rwspinlock_t::unlock_read() { __atomic_fetch_add(&word, static_cast<uint32_t>(-1), __ATOMIC_SEQ_CST); }

void rwspinlock_t::lock()
{
    exclusive_take(word, 0x80000000u);
}

bool rwspinlock_t::try_lock() { return exchange(word, 0, 0x80000000u); }

void rwspinlock_t::unlock() { release_last(word); }

// ---- recursive_rwspinlock_t ----

recursive_rwspinlock_t::~recursive_rwspinlock_t()
{
    report_locked(load(word), "qel::recursive_rwspinlock_t::~recursive_rwspinlock_t", kRwSpinlockPath, 40);
}

void recursive_rwspinlock_t::lock_read()
{
    reader_take(word, 0xFFFF0000u);
}

bool recursive_rwspinlock_t::try_lock_read()
{
    return reader_try(word, 0xFFFF0000u);
}

void recursive_rwspinlock_t::unlock_read()
{
    if ((load(word) >> 16) != 0) {
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, "sdk/qel_lib4/source/sl/qel_sl_rwspinlock", 202);
    }
    __atomic_fetch_add(&word, static_cast<uint32_t>(-1), __ATOMIC_SEQ_CST);
}

void recursive_rwspinlock_t::lock()
{
    recursive_take(word);
}

bool recursive_rwspinlock_t::try_lock()
{
    return recursive_try(word);
}

void recursive_rwspinlock_t::unlock()
{
    recursive_release(word, "sdk/qel_lib4/source/sl/qel_sl_rwspinlock", 287);
}

}  // namespace qel
