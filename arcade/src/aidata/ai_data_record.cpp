// The learned-AI data record: export from a brain, load into a brain, the experience test and
// the rating.
#include "arcade/src/aidata/ai_data_record.h"

#include <cstring>
#include <vector>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

using namespace ai_rec;

// The low half is the index field, 0xFFFF, and the high half a weight of 0; put32 stores the low
// half first, so a reader of the slot's first two bytes meets 0xFFFF.
constexpr uint32_t kEmptySlot = 0x0000FFFF;

uint8_t* at(void* r, size_t o) { return static_cast<uint8_t*>(r) + o; }
const uint8_t* at(const void* r, size_t o) { return static_cast<const uint8_t*>(r) + o; }

uint16_t get16(const void* r, size_t o)
{
    const uint8_t* p = at(r, o);
    // Built from single bytes, so neither the host's byte order nor an odd offset matters: bytes
    // 34 12 give 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const void* r, size_t o)
{
    const uint8_t* p = at(r, o);
    // Each byte is widened to uint32_t before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Keeps the low 16 bits of v and drops the rest: 65537 is stored as 1. put32 relies on this width
// for its two halves.
void put16(void* r, size_t o, uint32_t v)
{
    uint8_t* p = at(r, o);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(void* r, size_t o, uint32_t v)
{
    put16(r, o, v & 0xFFFF);
    put16(r, o + 2, v >> 16);
}
float getf(const void* r, size_t o)
{
    const uint32_t bits = get32(r, o);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
void putf(void* r, size_t o, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    put32(r, o, bits);
}

// The run of attack slots each stance owns in a near row or the far block.
int32_t run_length(int32_t stances) { return 176 / stances; }

// Fills exactly `slots` entries: list elements past that count are dropped and slots past the
// list's end are marked empty. With 25 slots and 3 elements, slots 3 to 24 get the marker.
void write_list(void* r, size_t o, int32_t slots, const AiAttackList& list)
{
    for (int32_t i = 0; i < slots; ++i) {
        const size_t p = o + size_t(i) * 4;
        if (size_t(i) < list.size()) {
            put16(r, p, list[size_t(i)].index);
            put16(r, p + 2, list[size_t(i)].weight);
        } else {
            // Needed because ai_data_serialize has zeroed the body: a slot left at 0 would carry
            // index 0 instead of the marker.
            put32(r, p, kEmptySlot);
        }
    }
}

// Appends, so the caller empties the list first. Empty slots are passed over wherever they stand,
// so the list has no gaps and its positions need not equal the slot numbers.
void read_list(const void* r, size_t o, int32_t slots, AiAttackList* list)
{
    for (int32_t i = 0; i < slots; ++i) {
        const size_t p = o + size_t(i) * 4;
        const uint16_t index = get16(r, p);
        if (index != kAiNoEntry) list->push_back({index, get16(r, p + 2)});
    }
}

// The qualified combos of a store: at most 16 motions and 64 keys, one key with bit 1 or 2.
bool exportable(const ai_cmb::ComboData& c)
{
    // The limits are those of the layout: 64 keys of 4 bytes fill bytes 92 to 347 of a combo
    // entry, 16 motions of 8 bytes fill 348 to 475, where its 476 bytes end. A longer combo is
    // left out whole rather than cut.
    if (c.motnum.size() > 16 || c.input.size() > 64) return false;
    for (const ai_cmb::KeyBuf& k : c.input)
        if (k.first & 6) return true;
    return false;
}

// The brain's stand cells and the record's: class 0 and 1 whole, row 3 of classes 2 and 3.
template <class F>
void each_stand_cell(F&& f)
{
    // Export and load share this walk, so the two sides cannot disagree on an offset. f takes
    // class before row and stance, while the callers index the brain's entries by stance, class,
    // row.
    for (size_t s = 0; s < 7; ++s)
        for (size_t k = 0; k < 7; ++k) {
            for (size_t row = 0; row < 7; ++row) {
                // For stance 1, row 2 and k 3 the cell number is (1*7+2)*7+3 = 66, so byte 132 of
                // the block. A class has 343 cells of 2 bytes, the 686 bytes between kStand0 and
                // kStand1.
                f(0, row, s, k, kStand0 + ((s * 7 + row) * 7 + k) * 2);
                f(1, row, s, k, kStand1 + ((s * 7 + row) * 7 + k) * 2);
            }
            f(2, 3, s, k, kStand2 + (s * 7 + k) * 2);
            f(3, 3, s, k, kStand3 + (s * 7 + k) * 2);
        }
}

alignas(16) AiDataRecord g_static_record;

}  // namespace

int32_t ai_data_record_size() { return int32_t(sizeof(AiDataRecord)); }

void* ai_data_static_record() { return &g_static_record; }

void static_objects_ai_data()
{
    // The zeroing comes first because ai_data_record_clear sets only the markers. The version word
    // stays 0, so the record does not pass as a valid one until ai_data_serialize has filled it.
    std::memset(&g_static_record, 0, sizeof(g_static_record));
    ai_data_record_clear(&g_static_record);
}

void ai_data_record_clear(void* r)
{
    // The near, far and short lists lie back to back, so one loop marks them all: 7*176 near, 176
    // far and 11*8 short slots, 1496 in total.
    for (size_t o = kNear; o < kCounterSuccess; o += 4) put32(r, o, kEmptySlot);
    for (size_t k = 0; k < 16; ++k) {
        put32(r, kHinp + k * 8, 0xFFFFFFFFu);
        put32(r, kHinp + k * 8 + 4, 0);
    }
    // Eight pairs of two 32-bit words, each word becoming -1; they are the last 64 bytes of the
    // record.
    std::memset(at(r, kCancel), 0xFF, 64);
}

bool ai_data_serialize(const AiBrain* b, void* r, int32_t flag, int32_t default_chara)
{
    if (!b || !r) return false;
    int32_t chara, stances;
    if (b->own) {
        chara = b->own->get_chara_id();
        stances = b->own->get_kamae_count();
    } else if (flag) {
        chara = 21;
        stances = 7;
    } else {
        chara = default_chara == 21 ? 0 : default_chara;
        stances = 1;
    }
    // A fighter without stances still owns one run; there are never more than seven.
    if (stances < 1) stances = 1;
    // The record has room for seven stances, and load_record refuses a higher count.
    if (stances > 7) stances = 7;

    // Zeroing the body keeps old data of a reused buffer out of it, and leaves unused combo
    // entries with a zero condition, by which load_record passes over them.
    std::memset(at(r, 4), 0, size_t(kAiDataRecordSize - 4));
    // A motion of -1 ends a combo's motion list for load_record; the zeroed body alone would read
    // as sixteen motions numbered 0.
    for (size_t e = 0; e < kComboCount; ++e)
        for (size_t m = 0; m < 16; ++m) put32(r, kCombos + e * kComboSize + 348 + m * 8, 0xFFFFFFFFu);
    put32(r, 0, kAiDataVersion);
    *at(r, kChara) = uint8_t(chara);
    *at(r, kStances) = uint8_t(stances);
    // One byte for each character id from 0 to 20; they end at byte 29, before the combos at 32.
    std::memcpy(at(r, kRounds), b->bouts, 21);

    size_t written = 0;
    for (const ai_cmb::ComboData& c : b->combos.learned) {
        if (written == kComboCount) break;
        if (!exportable(c)) continue;
        // `written` counts accepted combos only, so the entries are packed without gaps and the
        // first 48 that qualify are kept. The third one lands at 32 + 2*476 = 984.
        const size_t e = kCombos + written++ * kComboSize;
        for (int32_t i = 0; i < 21; ++i) {
            // The counts of kind 1 come first and those of kind 0 start 42 bytes later;
            // load_record reads them back in the same crossed order.
            put16(r, e + size_t(i) * 2, c.get_count(i, 1));
            put16(r, e + 42 + size_t(i) * 2, c.get_count(i, 0));
        }
        *at(r, e + 84) = c.cmbcnt;
        *at(r, e + 85) = c.cmbdmg;
        *at(r, e + 86) = c.kver;
        put32(r, e + 88, c.cond);
        for (size_t m = 0; m < c.motnum.size(); ++m) {
            put32(r, e + 348 + m * 8, uint32_t(c.motnum[m].motion));
            *at(r, e + 348 + m * 8 + 4) = c.motnum[m].flag;
        }
        size_t k = 0;
        for (const ai_cmb::KeyBuf& key : c.input) {
            put16(r, e + 92 + k * 4, key.first);
            put16(r, e + 92 + k * 4 + 2, key.second);
            ++k;
        }
    }

    const AiLearnedMemory& l = b->learn;
    each_stand_cell([&](size_t c, size_t row, size_t s, size_t k, size_t o) { put16(r, o, l.defence.entries[s][c][row].counts[k]); });
    for (size_t s = 0; s < 7; ++s)
        for (size_t k = 0; k < 7; ++k) {
            put16(r, kDCount + (s * 7 + k) * 2, l.rows[0][s].counts[k]);
            put16(r, kDpCount + (s * 7 + k) * 2, l.rows[1][s].counts[k]);
        }
    *at(r, kStkm) = l.start_stance[0];
    *at(r, kStkm + 1) = l.start_stance[1];

    // Three stances get 176/3 = 58 slots each, starting at slots 0, 58 and 116, and slots 174 and
    // 175 are left over. load_record derives the same run from the stored stance count, so that
    // byte must match this layout.
    const int32_t q = run_length(stances);
    // The trailing slots that belong to no stance stay 0.
    for (int32_t s = 0; s < stances; ++s) {
        // Rows are the outer step of 704 bytes and stances the inner one: with three stances, row
        // 2 of stance 1 starts at 24644 + 1408 + 232 = 26284.
        for (size_t row = 0; row < 7; ++row) write_list(r, kNear + 704 * row + size_t(s * q) * 4, q, l.lists.near[s][row]);
        write_list(r, kFar + size_t(s * q) * 4, q, l.lists.far[s]);
    }
    write_list(r, kRpFr, 8, l.lists.rp_fr);
    write_list(r, kRpBk, 8, l.lists.rp_bk);
    for (size_t n = 0; n < 8; ++n) write_list(r, kEx + 32 * n, 8, l.lists.ex[n]);
    write_list(r, kCancelList, 8, l.lists.ex[8]);

    put16(r, kCounterSuccess, l.attack.returns.yes);
    put16(r, kCounterSuccess + 2, l.attack.returns.no);
    // The record groups these by outcome, both guard counts before both damage counts, while the
    // brain pairs them by stand and crouch.
    put16(r, kGuardTa, l.guards.stand.yes);
    put16(r, kGuardSy, l.guards.crouch.yes);
    put16(r, kDamageMid, l.guards.stand.no);
    put16(r, kDamageLow, l.guards.crouch.no);
    for (size_t k = 0; k < 7; ++k) {
        put16(r, kNuke + k * 2, l.escapes.yes[k]);
        put16(r, kMiss + k * 2, l.escapes.no[k]);
    }
    put16(r, kUkemi, l.rising_pair.pair.yes);
    put16(r, kNoUkemi, l.rising_pair.pair.no);
    for (size_t k = 0; k < 3; ++k) put16(r, kRise + k * 2, l.three_way.counts[k]);
    for (size_t k = 0; k < 16; ++k) {
        put32(r, kHinp + k * 8, uint32_t(l.move_pairs.slots[k].motion));
        put16(r, kHinp + k * 8 + 4, l.move_pairs.slots[k].counts[0]);
        put16(r, kHinp + k * 8 + 6, l.move_pairs.slots[k].counts[1]);
    }
    // Index 1 is the Fr side and index 0 the Bk side, here and in the counters below.
    putf(r, kFrLen, l.rising.distance_sum[1]);
    putf(r, kBkLen, l.rising.distance_sum[0]);
    for (size_t k = 0; k < 3; ++k) {
        put16(r, kFrCount + k * 2, l.rising.counters[1][k]);
        put16(r, kBkCount + k * 2, l.rising.counters[0][k]);
    }
    for (size_t k = 0; k < 8; ++k) {
        put32(r, kCancel + k * 8, uint32_t(l.reserved[k].first));
        put32(r, kCancel + k * 8 + 4, uint32_t(l.reserved[k].second));
    }
    return true;
}

// The caller must supply a full record, since only null, version and stance count are tested;
// AiFile::restore_bytes checks the length beforehand. A refusal comes before the first write, so
// the brain stays unchanged. Combos are appended to those already learned, while the attack lists
// are replaced.
bool AiBrain::load_record(const void* r)
{
    if (!r || get32(r, 0) != kAiDataVersion) return false;
    // A stance count of 0 or above 7 has no meaning: the record is refused like a wrong version.
    const int32_t stances = *at(r, kStances);
    if (stances < 1 || stances > 7) return false;
    last_chara = *at(r, kChara);
    std::memcpy(bouts, at(r, kRounds), 21);

    for (size_t n = 0; n < kComboCount; ++n) {
        const size_t e = kCombos + n * kComboSize;
        // An entry counts as unused when its condition is 0 or when its first key and that key's
        // frame count are both 0.
        if (get32(r, e + 88) == 0 || (get16(r, e + 92) == 0 && get16(r, e + 94) == 0)) continue;
        ai_cmb::ComboData c;
        c.kver = *at(r, e + 86);
        c.cmbdmg = *at(r, e + 85);
        c.cmbcnt = *at(r, e + 84);
        for (int32_t i = 0; i < 21; ++i) {
            c.add_count(i, 0, get16(r, e + 42 + size_t(i) * 2));
            c.add_count(i, 1, get16(r, e + size_t(i) * 2));
        }
        for (size_t m = 0; m < 16; ++m) {
            const int32_t motion = int32_t(get32(r, e + 348 + m * 8));
            if (motion == -1) break;
            c.add_motion(motion, *at(r, e + 348 + m * 8 + 4));
        }
        for (size_t k = 0; k < 64; ++k) {
            const uint16_t frames = get16(r, e + 92 + k * 4 + 2);
            // A frame count of 0 ends the keys, as the zeroed rest of an exported entry does.
            if (frames == 0) break;
            c.input.push_back({get16(r, e + 92 + k * 4), frames});
        }
        // Ten condition bits are kept: 0x401 becomes 0x001.
        c.cond = get32(r, e + 88) & 0x3FF;
        combos.learned.push_back(c);
    }

    AiLearnedMemory& l = learn;
    each_stand_cell([&](size_t c, size_t row, size_t s, size_t k, size_t o) { l.defence.entries[s][c][row].counts[k] = get16(r, o); });
    for (size_t s = 0; s < 7; ++s)
        for (size_t k = 0; k < 7; ++k) {
            l.rows[0][s].counts[k] = get16(r, kDCount + (s * 7 + k) * 2);
            l.rows[1][s].counts[k] = get16(r, kDpCount + (s * 7 + k) * 2);
        }
    l.start_stance[0] = *at(r, kStkm);
    l.start_stance[1] = *at(r, kStkm + 1);

    const int32_t q = run_length(stances);
    for (int32_t s = 0; s < 7; ++s) {
        // All seven stances are emptied before the count is looked at, so stances the record does
        // not have keep nothing from earlier learning.
        for (AiAttackList& list : l.lists.near[s]) list.clear();
        l.lists.far[s].clear();
        if (s >= stances) continue;
        for (size_t row = 0; row < 7; ++row) read_list(r, kNear + 704 * row + size_t(s * q) * 4, q, &l.lists.near[s][row]);
        read_list(r, kFar + size_t(s * q) * 4, q, &l.lists.far[s]);
    }
    l.lists.rp_fr.clear();
    read_list(r, kRpFr, 8, &l.lists.rp_fr);
    l.lists.rp_bk.clear();
    read_list(r, kRpBk, 8, &l.lists.rp_bk);
    for (size_t n = 0; n < 8; ++n) {
        l.lists.ex[n].clear();
        read_list(r, kEx + 32 * n, 8, &l.lists.ex[n]);
    }
    l.lists.ex[8].clear();
    read_list(r, kCancelList, 8, &l.lists.ex[8]);

    l.attack.returns = {get16(r, kCounterSuccess), get16(r, kCounterSuccess + 2)};
    l.guards.stand = {get16(r, kGuardTa), get16(r, kDamageMid)};
    l.guards.crouch = {get16(r, kGuardSy), get16(r, kDamageLow)};
    for (size_t k = 0; k < 7; ++k) {
        l.escapes.yes[k] = get16(r, kNuke + k * 2);
        l.escapes.no[k] = get16(r, kMiss + k * 2);
    }
    l.rising_pair.pair = {get16(r, kUkemi), get16(r, kNoUkemi)};
    for (size_t k = 0; k < 3; ++k) l.three_way.counts[k] = get16(r, kRise + k * 2);
    for (size_t k = 0; k < 16; ++k)
        l.move_pairs.slots[k] = {int32_t(get32(r, kHinp + k * 8)), {get16(r, kHinp + k * 8 + 4), get16(r, kHinp + k * 8 + 6)}};
    l.rising.distance_sum[1] = getf(r, kFrLen);
    l.rising.distance_sum[0] = getf(r, kBkLen);
    for (size_t k = 0; k < 3; ++k) {
        l.rising.counters[1][k] = get16(r, kFrCount + k * 2);
        l.rising.counters[0][k] = get16(r, kBkCount + k * 2);
    }
    for (size_t k = 0; k < 8; ++k)
        l.reserved[k] = {int32_t(get32(r, kCancel + k * 8)), int32_t(get32(r, kCancel + k * 8 + 4))};
    // The running samples start over on the loaded data.
    l.stand.state = 0;
    l.attack.state = 0;
    return true;
}

bool ai_data_has_experience(const void* r)
{
    if (!r || get32(r, 0) != kAiDataVersion) return false;
    int32_t ids = 0, sum = 0;
    for (int32_t c = 0; c <= 20; ++c) {
        if (!ai_has_chara_row(c)) continue;
        const uint8_t n = *at(r, kRounds + size_t(c));
        if (n == 0) continue;
        ++ids;
        sum += n;
    }
#if KOVRA_OPTIMIZED
    // Both limits must hold. Here one character with 5 rounds is enough; in the other build five
    // characters with 10 rounds each pass, but four with 100 each do not.
    return ids >= 1 && sum >= 5;
#else
    return ids >= 5 && sum >= 50;
#endif
}

float ai_data_ratios(const void* r)
{
    if (!ai_data_has_experience(r)) return -1.0f;
    const auto ratio = [&](size_t x, size_t y) {
        const uint32_t a = get16(r, x), b = get16(r, y);
        // Two 16-bit counts cannot overflow the sum. No samples give 0.0 instead of a division by
        // zero; 30 against 10 gives 0.75.
        return a + b == 0 ? 0.0f : float(a) / float(a + b);
    };
    const float a = ratio(kCounterSuccess, kCounterSuccess + 2);
    const float b = ratio(kGuardTa, kDamageMid);
    const float c = ratio(kGuardSy, kDamageLow);
    float d = 0.0f;
    int32_t n = 0;
    // Only the k with samples enter the mean, so an untried one does not pull it down.
    for (size_t k = 0; k < 7; ++k)
        if (get16(r, kNuke + k * 2) + get16(r, kMiss + k * 2) != 0) {
            d += ratio(kNuke + k * 2, kMiss + k * 2);
            ++n;
        }
    if (n) d /= float(n);
    // The weights add up to 1, so the rating lies between 0 and 1 and cannot be mistaken for the
    // -1.0 above. Shares of 0.5, 0.75, 0.25 and 1.0 give 0.15 + 0.15 + 0.05 + 0.3 = 0.65.
    return 0.3f * a + 0.2f * b + 0.2f * c + 0.3f * d;
}

bool ai_data_knows_chara(const void* r, int32_t chara)
{
    // The order matters: the range test guards the offset, and ai_data_has_experience turns away a
    // null record before its byte is read. At least 5 rounds against the character are needed.
    return chara >= 0 && chara <= 20 && ai_has_chara_row(chara) && ai_data_has_experience(r) && *at(r, kRounds + size_t(chara)) > 4;
}

uint32_t ai_data_check_version(const void* r) { return r && get32(r, 0) == kAiDataVersion ? kAiDataVersion : 0; }

// The destination must hold a full record and not overlap the source. A source of the exact size
// and version is copied as it is; otherwise brain 0 is set up without data and exported with
// `chara` as the default character. Both ways return true, so the result does not tell which was
// taken.
bool ai_data_import(void* destination, const void* source, int32_t size, int32_t chara)
{
    if (size == kAiDataRecordSize && source && get32(source, 0) == kAiDataVersion) {
        std::memcpy(destination, source, size_t(kAiDataRecordSize));
        return true;
    }
    ai_setup_from_data(0, nullptr, 0);
    ai_data_serialize(ai_brain(0), destination, 0, chara);
    return true;
}
