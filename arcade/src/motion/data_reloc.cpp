// Checking and relocating a loaded data file in place.
#include "arcade/src/motion/data_reloc.h"

#include <algorithm>

#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {
// A walk that reaches far more offset fields than the file can hold distinct ones goes round
// the same tables again and again: it is refused before it takes the machine's time.
uint64_t field_limit(uint64_t size) { return size / 2 + 64; }
// The room a list or map of the walk takes first, in elements or nodes.
constexpr uint64_t kFirstRoom = 64;
// A node of a map of two 64-bit words, with the heap's block header.
constexpr uint64_t kMapNodeBytes = 64;
}  // namespace

std::string too_large_for_module_heap(uint64_t bytes)
{
    return "too large for the module heap: " + std::to_string(bytes) + " bytes needed";
}

bool MapRoom::before_insert(DataReloc& r, uint64_t nodes, uint64_t at)
{
    if (nodes < checked_) return true;
    const uint64_t more = std::max(nodes, kFirstRoom);
    if (!r.heap_gives(more * kMapNodeBytes, at)) return false;
    checked_ = nodes + more;
    return true;
}

DataReloc::DataReloc(void* data, uint64_t size) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0)
{
    // The records are read in place as 32-bit fields: the data itself must be aligned.
    if (!data_ || reinterpret_cast<uintptr_t>(data_) % 4 != 0) fail("no data", 0);
}

bool DataReloc::fail(const char* what, uint64_t at)
{
    if (!error_) {
        error_ = what;
        error_at_ = at;
    }
    return false;
}

bool DataReloc::heap_gives(uint64_t bytes, uint64_t at)
{
    if (failed()) return false;
    if (module_heap_can_give(bytes)) return true;
    needed_ = bytes;
    return fail("too large for the module heap", at);  // report() prints the bytes needed
}

template <class T>
bool DataReloc::room_for_one(std::vector<T>& list, uint64_t at)
{
    if (list.size() < list.capacity()) return true;
    // The larger block is asked for while the old one is still held: it needs a free stretch
    // of its own, not only the free total.
    const uint64_t grown = std::max(kFirstRoom, uint64_t(list.capacity()) * 2);
    if (!heap_gives(grown * sizeof(T), at)) return false;
    if (module_heap_reserve(list, grown, &needed_)) return true;
    return fail("too large for the module heap", at);
}

bool DataReloc::holds(int64_t offset, uint64_t bytes, uint32_t align, const char* what)
{
    if (failed()) return false;
    const uint64_t at = static_cast<uint64_t>(offset);
    if (offset < 0 || at > size_ || bytes > size_ - at || (align > 1 && at % align != 0)) return fail(what, at);
    return true;
}

bool DataReloc::holds_text(int64_t offset, const char* what)
{
    if (!holds(offset, 1, 1, what)) return false;
    const int64_t end = text_end(uint64_t(offset));
    if (end < 0) return fail(what, uint64_t(offset));
    if (kept_.size() >= field_limit(size_)) return fail("data reached too often", uint64_t(offset));
    if (!room_for_one(kept_, uint64_t(offset))) return false;
    kept_.push_back(Kept{uint64_t(offset), uint64_t(end) + 1 - uint64_t(offset), 0});
    return true;
}

int64_t DataReloc::text_end(uint64_t offset)
{
    if (offset >= size_) return -1;
    // The first known end at or after the offset: when its text starts at or before the
    // offset, it ends this one too; otherwise only the bytes up to its start are unknown.
    auto known = text_ends_.lower_bound(offset);
    if (known != text_ends_.end() && known->second <= offset) return int64_t(known->first);
    const uint64_t limit = known != text_ends_.end() ? known->second : size_;
    const void* zero = std::memchr(data_ + offset, 0, limit - offset);
    if (zero) {
        const uint64_t end = uint64_t(static_cast<const uint8_t*>(zero) - data_);
        // Without room for the end the walk is refused; the end found is still the answer.
        if (text_ends_room_.before_insert(*this, text_ends_.size(), offset)) text_ends_.emplace(end, offset);
        return int64_t(end);
    }
    if (known == text_ends_.end()) return -1;
    known->second = offset;
    return int64_t(known->first);
}

bool DataReloc::keep(int64_t offset, uint64_t bytes, uint32_t align, const char* what, uint64_t owner)
{
    if (!holds(offset, bytes, align, what)) return false;
    if (kept_.size() >= field_limit(size_)) return fail("data reached too often", uint64_t(offset));
    if (bytes == 0) return true;
    if (!room_for_one(kept_, uint64_t(offset))) return false;
    kept_.push_back(Kept{uint64_t(offset), bytes, owner});
    return true;
}

void DataReloc::note_write(uint64_t at, int32_t value, uint64_t owner)
{
    if (holds(int64_t(at), 4, 1, "write") && room_for_one(writes_, at)) writes_.push_back(Write{at, value, owner});
}

void DataReloc::report(const char* name) const
{
    if (needed_ != 0) {
        prj::print("%s: broken data, %s\n", name, too_large_for_module_heap(needed_).c_str());
        return;
    }
    // An offset that points before the data is negative: printed with its sign, not as a
    // 64-bit two's complement.
    const auto at = static_cast<int64_t>(error_at_);
    const bool before = at < 0;
    prj::print("%s: broken data, %s (offset %s0x%llx)\n", name, error_ ? error_ : "?", before ? "-" : "",
               static_cast<unsigned long long>(before ? 0 - error_at_ : error_at_));
}

int64_t DataReloc::note(uint64_t field, uint64_t base, uint64_t bytes, uint32_t align, const char* what)
{
    if (!holds(int64_t(field), 4, field_align_, what)) return kBad;
    const int32_t value = s32(field);
    if (value == 0) {
        if (field_align_ == 1 && !keep(int64_t(field), 4, 1, what)) return kBad;
        return kNone;
    }
    const int64_t target = static_cast<int64_t>(base) + value;
    // A target on the field itself would read back as "none" once converted.
    if (target == static_cast<int64_t>(field)) {
        fail(what, field);
        return kBad;
    }
    if (!holds(target, bytes, align, what)) {
        // Named by the offset as the file holds it: a target before the data is no position.
        if (target < 0) error_at_ = uint32_t(value);
        return kBad;
    }
    // Aligned fields go through the SDK's relative pointer with its own check; an unaligned one
    // is converted here and must be able to hold its distance.
    const int64_t distance = target - static_cast<int64_t>(field);
    if (field % 4 != 0 && (distance < INT32_MIN || distance > INT32_MAX)) {
        fail("offset beyond 32 bits", field);
        return kBad;
    }
    if (fields_.size() >= field_limit(size_)) {
        fail("offsets reached too often", field);
        return kBad;
    }
    if (!room_for_one(fields_, field)) return kBad;
    fields_.push_back(Field{field, base});
    return target;
}

int64_t DataReloc::note_text(uint64_t field, uint64_t base, const char* what)
{
    const int64_t target = note(field, base, 1, 1, what);
    if (target >= 0 && !holds_text(target, what)) return kBad;
    return target;
}

bool DataReloc::apply()
{
    if (failed()) return false;
    std::sort(fields_.begin(), fields_.end(), [](const Field& a, const Field& b) { return a.field < b.field; });
    for (size_t i = 1; i < fields_.size(); ++i) {
        if (fields_[i].field == fields_[i - 1].field && fields_[i].base != fields_[i - 1].base)
            return fail("offset shared by two tables", fields_[i].field);
    }
    fields_.erase(std::unique(fields_.begin(), fields_.end(),
                              [](const Field& a, const Field& b) { return a.field == b.field; }),
                  fields_.end());
    // Unaligned fields may share bytes: converting one would change the other's value.
    for (size_t i = 1; i < fields_.size(); ++i) {
        if (fields_[i].field - fields_[i - 1].field < 4) return fail("offsets overlap", fields_[i].field);
    }
    std::sort(writes_.begin(), writes_.end(),
              [](const Write& a, const Write& b) { return a.at < b.at || (a.at == b.at && a.owner < b.owner); });
    writes_.erase(std::unique(writes_.begin(), writes_.end(),
                              [](const Write& a, const Write& b) { return a.at == b.at && a.owner == b.owner; }),
                  writes_.end());
    // A 4-byte field overlaps [start, start + bytes) when it begins after start - 4 and before
    // the end.
    for (const Kept& k : kept_) {
        const uint64_t from = k.offset >= 3 ? k.offset - 3 : 0;
        auto it = std::lower_bound(fields_.begin(), fields_.end(), from,
                                   [](const Field& f, uint64_t at) { return f.field < at; });
        if (it != fields_.end() && it->field < k.offset + k.bytes) return fail("offset inside plain data", it->field);
        // A write changes only what its owner reads: bytes that another record keeps (a list's
        // terminator, a header field, another entry) stay as they are, or the file is refused.
        for (auto w = std::lower_bound(writes_.begin(), writes_.end(), from,
                                       [](const Write& x, uint64_t at) { return x.at < at; });
             w != writes_.end() && w->at < k.offset + k.bytes; ++w) {
            if (w->owner != k.owner) return fail("an entry to skip shares its bytes with other data", w->at);
        }
    }
    for (const Field& f : fields_) {
        if (f.field % 4 == 0) {
            auto* field = reinterpret_cast<int32_t*>(data_ + f.field);
            qel::sl::qel_relative_ptr_fixup_inst(field, data_ + f.base);
            continue;
        }
        // An unaligned field: its target lies inside the data, so the distance is the
        // difference of two positions in it.
        const auto value = static_cast<int32_t>(static_cast<int64_t>(f.base) + s32(f.field) - static_cast<int64_t>(f.field));
        std::memcpy(data_ + f.field, &value, sizeof(value));
    }
    for (const Write& w : writes_) std::memcpy(data_ + w.at, &w.value, sizeof(w.value));
    fields_.clear();
    kept_.clear();
    writes_.clear();
    text_ends_.clear();
    return true;
}
