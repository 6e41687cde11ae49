// The constant-buffer pool of a device context: one dynamic constant buffer per lane and size
// bucket, made on first use and refilled with write-discard maps.
#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

constexpr const char* kCbPoolPath = "sdk/qel_lib4/source/gs/qel_gs_cb_pool";

// Range and bucket of a row count already checked to lie in 1-800.
void locate(uint32_t rows, uint32_t* range, uint32_t* bucket, uint32_t* rounded)
{
    if (rows <= 32) {
        *range = 0;
        *rounded = rows;
        *bucket = rows - 1;
    } else if (rows <= 288) {
        *range = 1;
        *rounded = (rows + 7) & ~7u;
        *bucket = (*rounded - 32) / 8 - 1;
    } else {
        *range = 2;
        *rounded = (rows + 15) & ~15u;
        *bucket = (*rounded - 288) / 16 - 1;
    }
}

}  // namespace

void cgs_cb_pool::init(cgs_cb_pool* pool) { std::memset(static_cast<void*>(pool), 0, sizeof(cgs_cb_pool)); }

void cgs_cb_pool::release_all(cgs_cb_pool* pool)
{
    if (pool->count == 0) return;
    for (auto& range : pool->table)
        for (auto& lane : range)
            for (cgs_cb*& cb : lane)
                if (cb) {
                    cgs_cb::release(cb);
                    cb = nullptr;
                }
    pool->count = 0;
}

uint32_t cgs_cb_pool::bucket_rows(uint32_t rows)
{
    if (rows < 1 || rows > 800) return 0;
    uint32_t range, bucket, rounded;
    locate(rows, &range, &bucket, &rounded);
    return rounded;
}

cgs_cb* cgs_cb_pool::get(cgs_cb_pool* pool, uint32_t lane, uint32_t rows)
{
    if (rows < 1 || rows > 800) {
        sl::check_failed(sl::check_kind::ASSERT, kCbPoolPath, 33);
        return nullptr;
    }
    // The lanes are the table's 96 block ids; a lane beyond them would index past the table.
    if (lane >= 96) {
        sl::check_failed(sl::check_kind::ASSERT, kCbPoolPath, 34);
        return nullptr;
    }
    uint32_t range, bucket, rounded;
    locate(rows, &range, &bucket, &rounded);
    cgs_cb*& entry = pool->table[range][lane][bucket];
    if (!entry) {
        entry = gs::cb_create(uint64_t(rounded) * 16, 0x40A, 0x20000, nullptr, nullptr);
        if (entry) ++pool->count;
    }
    return entry;
}

}  // namespace qel
