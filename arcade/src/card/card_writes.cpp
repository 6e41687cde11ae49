// What the card requests change on the working card before they write it, how a failed write
// is undone, and how a card that was read is judged.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "arcade/src/card/card_device.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "port/arcade_stubs.h"
#include "port/crt_rand.h"

namespace {

constexpr char kNewCardName[] = "ＮＯ-ＮＡＭＥ";
constexpr char kNewCardAffiliation[] = "所属なし";
constexpr uint32_t kAbandonedSessionCap = 999999;

// The image that all preparation steps below change. It can be null, and each caller tests for
// that before touching it.
CardImage* work_image(int32_t side) { return card_get_image(side, kCardBlockWork, 0); }

void set_default_dates(CardRecord& r)
{
    PackedDate* dates[] = {&r.date_a,         &r.date_b,         &r.date_c,     &r.date_d, &r.slot_date,
                           &r.date_e,         &r.date_f,         &r.date_g,     &r.date_h, &r.date_i,
                           &r.pupil_date_804, &r.pupil_date_808, &r.bonus_date, &r.date_j};
    for (PackedDate* date : dates) *date = kDefaultPackedDate;
    for (CardDatedSlot& slot : r.dated_slots) slot.date = kDefaultPackedDate;
}

// The place id and id text from the card network: the place id when the network is ready
// (flag B bit 6), the id text when its query succeeds (flag A bit 7).
void take_network_ids(CardRecord& r, bool new_card)
{
    char id_text[12] = {};
    const bool ready = card_system_ready() == 1;
    if (ready) {
        copy_text_field(r.place_id, get_place_id(), sizeof(r.place_id));
        r.flags_b |= 0x40;
    } else if (new_card) {
        copy_text_field(r.place_id, "ffff", sizeof(r.place_id));
    }
    // The id query is only tried when the network is ready. On failure the id text is emptied, but
    // flag A bit 7 is not cleared here; a caller that needs a fresh answer has to clear it first.
    const bool got_id = ready && net_get_card_code(id_text) == 0;
    if (got_id) r.flags_a |= 0x80;
    copy_text_field(r.id_text, got_id ? id_text : "", sizeof(r.id_text));
}

// The blank player of a new or reset card.
void blank_player(CardRecord& r, uint8_t chara)
{
    r.value_32 = 0;
    r.rank = 0;
    r.chara = chara;
    copy_text_field(r.name, kNewCardName, sizeof(r.name));
    copy_text_field(r.affiliation, kNewCardAffiliation, sizeof(r.affiliation));
    r.value_233 = 0;
    r.value_234 = 1;
    std::memset(r.text_830, 0, sizeof(r.text_830));
    r.value_853 = 0;
    r.value_854 = 255;
    // 255 is also what icrw_prepare_session leaves here once it has parked the old value.
    r.value_787 = 255;
    set_default_dates(r);
    // One fill covers both texts, so text_123 must directly follow text_83 in the record.
    std::memset(r.text_83, 0, sizeof(r.text_83) + sizeof(r.text_123));
    r.magic = kCardMagic;
}

// The character's costume rows 0 and 1 into item sets A and B; ids below `own_below` are owned.
void default_items(CardRecord& r, uint8_t chara, int32_t own_below)
{
    uint16_t* sets[2] = {r.item_set_a, r.item_set_b};
    for (int32_t costume = 0; costume < 2; ++costume) {
        const int32_t* row = item_table(chara, costume);
        if (!row) continue;
        for (int32_t slot = 0; slot < 24; ++slot) {
            const int32_t id = row[slot];
            // A zero entry leaves the slot as it was.
            if (id == 0) continue;
            sets[costume][slot] = static_cast<uint16_t>(id);
            // One bit per item id: id 19 sets bit 3 of byte 2. The limit in own_below keeps the
            // index inside item_bits, so it must not exceed the number of bits there.
            if (id > 0 && id < own_below) r.item_bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        }
    }
}


}  // namespace

// Bit 0 of the lock word is the lock flag and is kept; the 15 bits above it take a new random
// value. A draw of 0x1234 on a locked header gives 0x2469.
void icrw_new_nonce(CardDataHeader* header)
{
    if (header) header->lock = static_cast<uint16_t>((header->lock & 1u) | ((crt_rand() & 0x7FFF) << 1));
}

void icrw_lock(CardDataHeader* header)
{
    if (!header) return;
    ++header->write_counter;
    header->lock |= 1u;
    icrw_new_nonce(header);
}

// Callers pass session as true on the paths that set the lock bit and as false everywhere else.
void icrw_stamp(int32_t side, CardDataHeader* header, int32_t kind, bool session)
{
    CardStamp stamp = {};
    card_make_stamp(&stamp, side, kind);
    card_push_stamp(header, stamp, session);
}

// Kind 1 builds a new card, kind 0 opens a counted play and kind 3 opens a session without
// counting one; other kinds are refused before anything changes. Network ids are filled in only
// while their flags are clear, so ids already on the card are kept.
bool icrw_prepare_session(int32_t side, int32_t kind, uint8_t* parked)
{
    CardImage* image = work_image(side);
    if (!image) return false;
    if (kind == 1) {
        if (TaskIcrw* task = get_icrw_task(side)) icrw_make_new_card(side, task->new_card_chara);
        if (parked) *parked = 255;
        return true;
    }
    if (kind != 0 && kind != 3) return false;
    CardRecord& r = image->payload.record;
    if (!(r.flags_b & 0x40) && card_system_ready() == 1) {
        copy_text_field(r.place_id, get_place_id(), sizeof(r.place_id));
        r.flags_b |= 0x40;
    }
    char id_text[12] = {};
    if (!(r.flags_a & 0x80) && card_system_ready() == 1 && net_get_card_code(id_text) == 0) {
        copy_text_field(r.id_text, id_text, sizeof(r.id_text));
        r.flags_a |= 0x80;
    }
    if (kind == 0) ++r.play_count;
    icrw_lock(&image->header);
    icrw_stamp(side, &image->header, kind == 0 ? 0 : 7, true);
    // Marks the session as open. If the card comes back with this bit and the lock bit still set,
    // repair_session counts an abandoned session.
    r.flags_b |= 0x20;
    if (kind == 0) {
        // The old value is handed out before 255 replaces it; afterwards the caller's copy is the
        // only one left.
        if (parked) *parked = r.value_787;
        r.value_787 = 255;
    }
    return true;
}

// Takes back the play that kinds 0 and 1 counted, with a test for zero so that the counter cannot
// wrap. Clearing the lock and bits 0x20 and 0x80 of flags_b keeps repair_session from charging for
// the failed write. The write counter, the stamps and value_787 stay as the preparation left them.
void icrw_undo_session(int32_t side, int32_t kind)
{
    CardImage* image = work_image(side);
    if (!image) return;
    CardRecord& r = image->payload.record;
    if ((kind == 0 || kind == 1) && r.play_count) --r.play_count;
    image->header.lock &= ~1u;
    r.flags_b &= ~0xA0;
}

void icrw_make_new_card(int32_t side, uint8_t chara)
{
    CardImage* image = work_image(side);
    if (!image) return;
    CardDataHeader& h = image->header;
    CardRecord& r = image->payload.record;
    h.payload_size = kCardPayloadSize;
    h.kind = kCardKind;
    h.write_counter = 1;
    h.lock |= 1u;
    icrw_new_nonce(&h);
    icrw_stamp(side, &h, 1, true);
    r.flags_b |= 0x20;
    take_network_ids(r, true);
    // The count carries on from the reader's word_c and includes the play now starting;
    // icrw_undo_session for kind 1 brings it back to word_c.
    r.play_count = static_cast<uint16_t>(image->reader.word_c + 1);
    blank_player(r, chara);
    r.flags_c |= 0x20;
    r.pupil_796 = 1;
    default_items(r, chara, kCardItemCount);
}

void icrw_daily_check(CardRecord* record)
{
    if (!record) return;
    std::tm now_tm;
    int64_t now = 0;
    if (get_network_time(&now_tm) == 0) {
        // mktime is called for more than the time: it also fills in tm_yday, which the same-day
        // test below relies on.
        now_tm.tm_isdst = -1;
        now = static_cast<int64_t>(std::mktime(&now_tm));
    } else {
        now = card_clock_now();
        to_local_time(now, &now_tm);
    }
    int64_t bonus_time = 0;
    unpack_date(&bonus_time, record->bonus_date);
    std::tm bonus_tm;
    to_local_time(bonus_time, &bonus_tm);
    const bool same_day = now_tm.tm_year == bonus_tm.tm_year && now_tm.tm_yday == bonus_tm.tm_yday;
    // Due when a 07:00 has passed since the last bonus date. On one day, 06:00 then 08:00 is due.
    // Across two days, 23:00 then 02:00 is not due, but 23:00 then 07:00 is, and so is 03:00 then
    // 02:00.
    bool due = same_day ? (now_tm.tm_hour >= 7 && bonus_tm.tm_hour < 7) : (now_tm.tm_hour >= 7 || bonus_tm.tm_hour < 7);
    // Hours alone miss longer gaps: Monday 23:00 to Wednesday 02:00 looks like one night but is 27
    // hours.
    if (now - bonus_time > 86400) due = true;
    if (!due) return;
    record->bonus = 0;
    pack_date(now, &record->bonus_date);
}

bool icrw_reset_card(int32_t side)
{
    CardImage* image = work_image(side);
    if (!image) return false;
    CardDataHeader& h = image->header;
    CardRecord& r = image->payload.record;
    h.payload_size = kCardPayloadSize;
    h.kind = kCardKind;
    h.write_counter = 1;
    icrw_new_nonce(&h);
    // Cleared first so that the test after the query reflects this attempt and not an id obtained
    // earlier.
    r.flags_a &= ~0x80;
    take_network_ids(r, true);
    // Without an id the reset stops before the player is blanked, although the header, place id
    // and id text have already changed.
    if (!(r.flags_a & 0x80)) return false;
    r.play_count = 0;
    blank_player(r, 0);
    r.flags_c |= 0x24;
    h.lock &= ~1u;
    r.flags_c &= ~0x80;
    icrw_stamp(side, &h, 7, false);
    return true;
}

void icrw_give_default_items(int32_t side)
{
    CardImage* image = work_image(side);
    if (!image) return;
    CardRecord& r = image->payload.record;
    // Items with ids of 1000 and above still go into the sets but are not marked as owned.
    default_items(r, r.chara, 1000);
    r.flags_c |= 0x14;
    image->header.write_counter = 1;
    image->header.lock &= ~1u;
    r.flags_c &= ~0x80;
    icrw_stamp(side, &image->header, 1, false);
}

// Kinds 0 and 1 form a pair: 0 locks the card and sets bit 0x80 of flags_c, 1 releases both. Kinds
// 2, 4, 5 and 6 leave the card unlocked when they succeed, while 3 and 7 add a stamp without
// touching the lock. An unknown kind returns false and changes nothing.
bool icrw_prepare_edit(int32_t side, int32_t kind, int32_t value, uint8_t flag)
{
    CardImage* image = work_image(side);
    if (!image) return false;
    CardDataHeader& h = image->header;
    CardRecord& r = image->payload.record;
    switch (kind) {
    case 0:
        icrw_lock(&h);
        icrw_stamp(side, &h, 5, true);
        // While this bit stays set with the lock, the edit is unfinished, and repair_session turns
        // it into bonus points.
        r.flags_c |= 0x80;
        icrw_daily_check(&r);
        return true;
    case 1:
        if (flag) ++r.play_count;
        h.lock &= ~1u;
        r.flags_c &= ~0x80;
        icrw_stamp(side, &h, 6, false);
        return true;
    case 2: return icrw_reset_card(side);
    case 3:
        r.state_value = value;
        icrw_stamp(side, &h, 0, false);
        return true;
    case 4: icrw_give_default_items(side); return true;
    case 5:
    case 6:
        // Kind 5 clears the two bits that icrw_give_default_items sets.
        if (kind == 5) r.flags_c &= ~0x14;
        else r.flags_c |= 0x02;
        h.lock &= ~1u;
        r.flags_c &= ~0x80;
        icrw_stamp(side, &h, kind == 5 ? 2 : 3, false);
        return true;
    case 7: icrw_stamp(side, &h, 5, false); return true;
    default: return false;
    }
}

namespace {

// A session stamp of the same day less than three minutes old: the card is in use elsewhere.
bool session_in_use(const CardImage& image)
{
    if (!(image.header.lock & 1u)) return false;
    const uint32_t stamp = image.header.session_stamp.date;
    std::tm now;
    to_local_time(card_clock_now(), &now);
    const int32_t year = static_cast<int32_t>(stamp >> 26), month = (stamp >> 22) & 0xF, day = (stamp >> 17) & 0x1F;
    const int32_t hour = (stamp >> 12) & 0x1F, minute = (stamp >> 6) & 0x3F;
    // The stamp's year is modulo 64, so the current year is reduced alike: 2005 gives 133 & 63 =
    // 5. Only the same calendar day counts; a stamp of 23:59 no longer matches at 00:00.
    if (year != ((now.tm_year + 28) & 63) || month != now.tm_mon + 1 || day != now.tm_mday) return false;
    if (now.tm_hour < hour) return false;
    // Whole minutes, seconds ignored: a stamp of 10:59 gives 60 - 58 = 2 at 11:01, still in use,
    // and 3 at 11:02, free again.
    return (now.tm_hour - hour) * 60 + (now.tm_min - minute) < 3;
}

// Repairs what an unfinished session left on the working copy: the abandoned session is counted
// (with the rank's penalty), a pending play and a pending bonus are taken.
void repair_session(CardImage& work)
{
    // Only a card that is still locked has something to settle. Each flag is cleared as it is
    // taken, so a second pass over the same copy charges nothing twice; the lock bit itself stays
    // set.
    if (!(work.header.lock & 1u)) return;
    CardRecord& r = work.payload.record;
    if (r.flags_b & 0x20) {
        r.flags_b &= ~0x20;
        if (r.counters[5] < kAbandonedSessionCap) ++r.counters[5];
        // The penalty works on signed 16-bit values while the record keeps unsigned ones, so both
        // go through locals and are written back.
        int16_t points = static_cast<int16_t>(r.rank_points);
        int16_t limit = static_cast<int16_t>(r.rank_limit);
        dan_apply_penalty(&r.rank, &points, &limit, &r.rank_flags, &r.rank_steps);
        r.rank_points = static_cast<uint16_t>(points);
        r.rank_limit = static_cast<uint16_t>(limit);
    }
    if (r.flags_b & 0x80) {
        ++r.play_count;
        r.flags_b &= ~0x80;
    }
    if (r.flags_c & 0x80) {
        // Five points for the unfinished edit, capped at ten: 3 becomes 8 and 7 becomes 10.
        r.bonus = static_cast<uint8_t>(std::min(r.bonus + 5, 10));
        r.flags_c &= ~0x80;
    }
}

}  // namespace

// First each image's reader status is turned into an error or accepted, then the combination of
// accepted images selects the layout. Layout 4 means that none was recognised, and it is what
// remains whenever an error is reported.
void icrw_evaluate_card(int32_t side, int32_t* layout, int32_t* read_error)
{
    int32_t out_layout = 4, error = 0;
    const CardImageBlock* read = card_get_block(side, kCardBlockRead);
    CardImageBlock* work = card_get_block(side, kCardBlockWork);
    const int32_t count = read ? read->count : 0;
    if (!read || !work || count < 0 || count > 2) {
        // Reader data: nothing is read past the block's two images.
        error = 13;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t status = read->images[i].reader.status;
            switch (status) {
            case 1: error = 1; break;
            case 2:
            case 3: error = 2; break;
            case 4: error = 3; break;
            case 6: error = 4; break;
            case 8: error = 10; break;
            case 9: error = 11; break;
            case 10: error = 12; break;
            case 11: error = 6; break;
            case 12: error = 7; break;
            case 5:
            case 7:
            case 13:
                // An earlier image's error stands, and no repair is made after it. The in-use test
                // looks at the image as read, while the repair changes only the working copy.
                if (error != 0) break;
                if (session_in_use(read->images[i])) error = 9;
                else repair_session(work->images[i]);
                break;
            default: error = 13; break;
            }
        }
        if (error == 0) {
            const int32_t first = count > 0 ? read->images[0].reader.status : 0;
            // A single image gives layout 2 for status 5 and layout 1 for status 13; status 7
            // alone is error 5.
            if (count == 1) {
                if (first == 5) out_layout = 2;
                else if (first == 13) out_layout = 1;
                else if (first == 7) error = 5;
                else error = 13;
            } else if (count == 2) {
                const CardReaderHeader& second = read->images[1].reader;
                // Two images are accepted only in this order: status 13 or 7 first, then status 5
                // with word_a zero. Any other pair is error 8.
                if (second.status == 5 && (first == 13 || first == 7) && second.word_a == 0) out_layout = 3;
                else error = 8;
            } else {
                error = 13;
            }
        }
    }
    if (layout) *layout = out_layout;
    if (read_error) *read_error = error;
}
