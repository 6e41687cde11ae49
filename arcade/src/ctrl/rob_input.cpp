// The fighter input word: the ring of input records with press, release and hold tracking, and
// the input builder that chooses each frame's source (exchange, training dummy, AI, pad) and
// hands the word to the replay trace and back to the AI.
#include "arcade/src/ctrl/rob_input.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_ctrl_status.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/training/trn_ai.h"
#include "cs/sync_io.h"
#include "port/input.h"

namespace {

// Memory order of the masks: relative bits 8, 9, 11, 10, 13, 12, 15, 14.
constexpr int kMaskSlot[8] = {0, 1, 3, 2, 5, 4, 7, 6};  // by relative bit - 8

// The bit must be 8 to 15, as nothing checks it. Bit 10 uses slot 3 and bit 11 slot 2, so go
// through this helper and never index the masks by bit - 8.
int32_t& mask_of(int32_t* masks, int bit) { return masks[kMaskSlot[bit - 8]]; }
int32_t mask_of(const int32_t* masks, int bit) { return masks[kMaskSlot[bit - 8]]; }

// The AND also turns negative distances into ring distances: 2 - 5 = -3 gives 61.
int32_t mod64(int32_t v) { return v & 63; }

}  // namespace

const char* input_button_name(uint32_t nibble)
{
    static const char* const kNames[16] = {"",   "G",  "P",   "PG", "K",   "KG",  "PK",  "PKG",
                                           "E", "GE", "PE", "PGE", "KE", "KGE", "PKE", "PKGE"};
    return kNames[nibble & 15];
}

// The windows start at 1, one past the head, because the first push writes record 1. The ring's
// records are not cleared here, and that push reads record 0 as its previous frame.
void RobInputMap::init(RobInputRecord* ring_records)
{
    head = 0;
    consumed = 0;
    start1 = start2 = start3 = 1;
    mark1 = mark2 = -1;
    cursor = 0;
    selected = 1;
    ring = ring_records;
    mark2_limit = 0;
    mark2_countdown = -1;
    frozen = 0;
    spare_in_use = 0;
    std::memset(&spare, 0, sizeof(spare));
    newest = previous = nullptr;
    std::memset(masks, 0, sizeof(masks));
}

// Each pair of relative bits gets two opposite lever bits, so one flag flips the whole pair. Bits
// 12 and 13 depend on whether side equals own: equal gives 0x10 and 0x20, unequal swaps them. Bits
// 14 and 15 compare side with opp.
void RobInputMap::set_side_masks(bool side, bool own, bool opp)
{
    mask_of(masks, 8) = side ? 0x40 : 0x80;
    mask_of(masks, 9) = side ? 0x80 : 0x40;
    mask_of(masks, 10) = side ? 0x20 : 0x10;
    mask_of(masks, 11) = side ? 0x10 : 0x20;
    mask_of(masks, 12) = side == own ? 0x10 : 0x20;
    mask_of(masks, 13) = side == own ? 0x20 : 0x10;
    mask_of(masks, 14) = side == opp ? 0x20 : 0x10;
    mask_of(masks, 15) = side == opp ? 0x10 : 0x20;
}

int32_t RobInputMap::add_relative_bits(int32_t word) const
{
    int32_t out = word;
    for (int bit = 8; bit <= 15; ++bit) {
        // Testing the growing word is harmless, since masks hold only bits 0x10 to 0x80 and the
        // added bits start at 0x100. With side false, 0x80 becomes 0x180 plus whatever other
        // relative bits use 0x80, which is none.
        if (mask_of(masks, bit) & out) out |= 1 << bit;
    }
    return out;
}

// Buttons are dropped here because only 0xF0 is kept; the two variants below keep the whole low
// byte.
int32_t RobInputMap::relative_to_lever(int32_t word) const
{
    int32_t out = word & 0xF0;
    for (int bit = 8; bit <= 15; ++bit) {
        if (word & (1 << bit)) out |= mask_of(masks, bit);
    }
    return out;
}

int32_t RobInputMap::relative_to_lever_fb(int32_t word) const
{
    int32_t out = word & 0xFF;
    if (word & 0x100) out |= mask_of(masks, 8);
    if (word & 0x200) out |= mask_of(masks, 9);
    return out;
}

int32_t RobInputMap::relative_to_lever_fbud(int32_t word) const
{
    int32_t out = relative_to_lever_fb(word);
    if (word & 0x1000) out |= mask_of(masks, 12);
    if (word & 0x2000) out |= mask_of(masks, 13);
    return out;
}

RobInputRecord* RobInputMap::record_at(int32_t index)
{
    // While frozen, each call wipes the spare and returns it, so callers see no input and their
    // writes do not reach the ring. A pointer from an earlier frozen call is wiped as well.
    if (frozen) {
        spare_in_use = 0;
        std::memset(&spare, 0, sizeof(spare));
        return &spare;
    }
    if (spare_in_use) return &spare;
    return &ring[mod64(index)];
}

bool RobInputMap::step_cursor()
{
    if (cursor == head) return false;
    cursor = wrap(cursor + 1);
    return true;
}

void RobInputMap::cursor_to_mark()
{
    // Without mark2 the cursor goes to the record after start1, but at most 11 back. With head 20
    // and start1 15 it lands on 16; with head 40 and start1 10 it lands on 29.
    if (mark2 == -1)
        cursor = wrap(head - std::min(mod64(head - start1 - 1), 11));
    else
        cursor = wrap(mark2 + 1);
}

// The result is the full distance, not the limited one. With head 10, consumed 4 and n 4 it
// returns 6 but sets the cursor to 7, so records 7 to 10 make up the n records.
int32_t RobInputMap::cursor_back(bool from_consumed, int32_t n)
{
    const int32_t r = mod64(head - (from_consumed ? consumed : start1 + 1));
    cursor = wrap(head - std::min(r, n - 1));
    return r;
}

void RobInputMap::mark(int32_t kind)
{
    const int16_t c = cursor;
    // Kind 3 stores the record before the cursor in mark2, and cursor_to_mark adds 1, which leads
    // back to the marked record.
    const int16_t b = wrap(cursor - 1);
    switch (kind) {
    case 0:
        mark1 = mark2 = -1;
        start1 = start2 = start3 = c;
        break;
    case 1:
        start2 = c;
        mark1 = mark2 = -1;
        break;
    case 2:
        mark1 = c;
        mark2 = -1;
        start1 = start3 = c;
        break;
    case 3:
        mark2 = b;
        mark1 = -1;
        start1 = start2 = start3 = c;
        break;
    case 4:
        start1 = start2 = b;
        mark1 = -1;
        break;
    default:
        break;
    }
}

// The choice lasts until the next push, which sets selected back to start1.
void RobInputMap::select_window(int32_t kind)
{
    if (kind == 1)
        selected = start2;
    else if (kind == 4)
        selected = start3;
    else
        selected = mark1 != -1 ? mark1 : start1;
}

// Opening a window also drops an existing mark2. A frame count of -1 means no countdown.
void RobInputMap::set_mark2_window(int32_t limit, int32_t frames)
{
    mark2_limit = limit;
    mark2 = -1;
    mark2_countdown = frames;
}

void RobInputMap::tick_mark2(const RobCtrlStatus* status)
{
    if (status && status->motion_frame - status->attack_end > float(mark2_limit)) clear_mark2_window();
    // A count of 3 clears on the third tick and a count of 0 on the first. Clearing leaves -1,
    // which neither branch matches.
    if (mark2_countdown > 0) {
        if (--mark2_countdown == 0) clear_mark2_window();
    } else if (mark2_countdown == 0) {
        clear_mark2_window();
    }
}

int32_t input_track_presses(int32_t r, const RobInputRecord& p, RobInputRecord& n)
{
    int32_t flags = 0;
    // Up and down are absolute bits, forward and back relative ones, so a change of side while the
    // lever is held counts as a new set.
    const int32_t lever = r & 0x330;
    if (lever != 0) {
        flags |= 1;
        n.lever_frames = p.lever_frames + 1;
        n.lever_set = lever;
        // Holding forward for three frames and then adding down gives lever_frames 4 but
        // set_frames 1.
        n.set_frames = (p.press_state & 2) || p.lever_set != lever ? 1 : p.set_frames + 1;
    } else if (p.lever_set != 0 && (p.press_state & 1)) {
        // The release frame keeps the counters so that readers can see how long the hold was. Its
        // flags lack bit 0, so the next neutral frame clears them.
        flags |= 2;
        n.lever_set = p.lever_set;
        n.lever_frames = p.lever_frames;
        n.set_frames = p.set_frames;
    } else {
        n.lever_set = n.lever_frames = n.set_frames = 0;
    }
    // P, K, G, P+K, G+P, G+K, G+P+K with their held/released flag pairs.
    static const struct {
        int32_t buttons;
        int held_bit;
    } kCombos[7] = {{0x2, 2}, {0x4, 4}, {0x1, 6}, {0x6, 12}, {0x3, 8}, {0x5, 10}, {0x7, 14}};
    for (int i = 0; i < 7; ++i) {
        const int32_t held = 1 << kCombos[i].held_bit;
        const int32_t released = held << 1;
        // A combination needs all its buttons, and letting go of one releases it. G+P+K together
        // also holds the six smaller combinations.
        if ((r & kCombos[i].buttons) == kCombos[i].buttons) {
            flags |= held;
            n.hold_frames[i] = (p.press_state & released) ? 1 : p.hold_frames[i] + 1;
        } else if (p.press_state & held) {
            flags |= released;
            n.hold_frames[i] = p.hold_frames[i];
        } else {
            n.hold_frames[i] = 0;
        }
    }
    n.press_state = flags;
    return flags;
}

// The side masks must already be set for this frame, because the press tracking works on the
// relative bits they give.
void RobInputMap::push(int32_t w, bool side, bool own)
{
    const RobInputRecord& p = ring[mod64(head)];
    RobInputRecord& n = ring[mod64(head + 1)];
    RobInputRecord made{};
    made.word = w;
    // From word 3 to word 6, released is 1 and pressed is 4.
    made.released = p.word & ~w;
    made.pressed = w & ~p.word;
    made.latch = w & 0xF0;
    // Each lever axis keeps its last direction while it is neutral, independently of the other
    // axis.
    if (!(w & 0x30)) made.latch |= p.latch & 0x30;
    if (!(w & 0xC0)) made.latch |= p.latch & 0xC0;
    const int32_t r = add_relative_bits(w);
    input_track_presses(r, p, made);
    const int32_t buttons = w & 15;
    const int32_t prev_pressed = p.pressed & 15;
    // G counts as tapped when it was pressed last frame, alone or with K, and is up now while K,
    // if it was pressed, stays down.
    const bool g_tap = (buttons == 4 && prev_pressed == 5) || (buttons == 0 && prev_pressed == 1);
    // The mask 0xa2aa holds the release flags of the lever and of the button combinations except
    // G+K.
    made.extra = ((made.press_state & 0xa2aa) ? 1 : 0) | (g_tap ? 2 : 0) | (side ? 4 : 0) | (own ? 8 : 0);
    // Button presses wait one frame so that near-simultaneous ones merge. P alone gives buffered
    // 0; if K follows on the next frame, t is 2 and buffered becomes 6, otherwise P comes out then
    // by itself. Presses of 7 or 8 do not wait.
    const int32_t t = p.pressed & ~p.buffered & 15;
    if (t != 0 && made.pressed != 0)
        made.buffered = made.pressed | t;
    else if ((made.pressed & 15) == 7 || (made.pressed & 15) == 8)
        made.buffered = made.pressed;
    else
        made.buffered = (made.pressed & ~15) | t;
    n = made;
    // Advance: the windows and marks the head catches up with move on or go.
    previous = &ring[mod64(head)];
    newest = &n;
    head = wrap(head + 1);
    // A start equal to the new head moves one past it. After init, head 0 and start 1 become 1 and
    // 2, so an unmarked window stays empty. A mark at that position is dropped, since its record
    // has just been overwritten.
    for (int16_t* start : {&consumed, &start1, &start2, &start3}) {
        if (*start == head) *start = wrap(head + 1);
    }
    if (mark1 == head) mark1 = -1;
    if (mark2 == head) mark2 = -1;
    cursor = head;
    selected = start1;
}

// The side and own flags can change several times below. Whoever changes them must rebuild the
// masks before push, or the relative bits would belong to the old side.
void RobController::build_input()
{
    if (!input_map) return;
    RobInputMap& map = *input_map;
    RobManagement* manager = get_rob_management();
    const int32_t slot = player;
    bool side = manager ? manager->get_rob_word_b(slot) : false;
    bool own = (self_status.flag_bits_b[0] & 1) != 0;
    const bool opp = (opp_status.flag_bits_b[0] & 1) != 0;
    map.set_side_masks(side, own, opp);

    int32_t pad = 0;
    if (rob && rob->control_kind == 0) {
        const InputState* in = get_input(slot);
        static const struct {
            int32_t action;
            int32_t bit;
        } kActions[7] = {{9, 0x1}, {7, 0x2}, {8, 0x4}, {3, 0x10}, {4, 0x20}, {5, 0x40}, {6, 0x80}};
        for (const auto& a : kActions) {
            if (in && input_held(in, a.action)) pad |= a.bit;
        }
    }

    // A source's command: the whole word, a side bit written into the fighter and its own flag.
    auto take_command = [&](int32_t word, uint8_t new_side, uint8_t new_own) {
        side = new_side != 0;
        own = new_own != 0;
        if (manager) manager->set_rob_input(slot, side);
        map.set_side_masks(side, own, opp);
        return word;
    };
    int32_t word = 0;
    int32_t command = 0;
    uint8_t command_side = 0, command_own = 0;
    if (sync_io_alive()) {
        // A live but inactive exchange gives an empty word; it does not fall through to the pad.
        word = sync_io_is_active() ? (sync_io_get_input(slot) & 0xFFFF) : 0;
    } else if (trn_ai_active(slot)) {
        if (trn_ai_get_command(slot, &command, &command_side, &command_own)) {
            word = take_command(command, command_side, command_own);
        } else {
            // The low byte is used as it is, while the relative bits go through this frame's masks
            // to become lever bits.
            const uint32_t bits = trn_ai_get_input_bits(slot);
            word = int32_t(bits & 0xFF);
            if (bits & 0x100) word |= mask_of(map.masks, 8);
            if (bits & 0x200) word |= mask_of(map.masks, 9);
            if (bits & 0x1000) word |= mask_of(map.masks, 12);
            if (bits & 0x2000) word |= mask_of(map.masks, 13);
        }
    } else if (ai_is_driving(slot)) {
        if (ai_get_command(slot, &command, &command_side, &command_own)) {
            word = take_command(command, command_side, command_own);
        } else {
            const uint32_t bits = ai_get_input_bits(slot);
            word = int32_t(bits & 0xFF);
            if (bits & 0x100) word |= mask_of(map.masks, 8);
            if (bits & 0x200) word |= mask_of(map.masks, 9);
        }
    } else {
        word = pad;
    }

    GameSequence* game = get_game_sequence();
    if (TraceRecorder* trace = game ? game->get_versus_state()->get_trace_recorder() : nullptr) {
        int32_t played = 0;
        uint8_t facing = 0;
        // Playback replaces the word and the side but leaves own alone. Otherwise the final word
        // is recorded, whichever source it came from.
        if (trace_play_input(trace, slot, &played, &facing)) {
            word = played;
            side = facing != 0;
            if (manager) manager->set_rob_input(slot, side);
            map.set_side_masks(side, own, opp);
        } else {
            trace_record_input(trace, slot, word, side ? 1 : 0);
        }
    }
    // This comes after the trace step, so the AI sees the played-back word and side, the same ones
    // push stores.
    ai_feed_input(slot, word, side ? 1 : 0, own ? 1 : 0);
    map.push(word, side, own);
}
