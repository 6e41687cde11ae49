// The controller's status snapshot of a fighter and its script view.
#include "arcade/src/ctrl/rob_ctrl_status.h"

#include <cstring>
#include <initializer_list>

#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

uint8_t bit(uint32_t word, int n) { return uint8_t((word >> n) & 1u); }

// Sets bit `n` of `byte` to `on`, leaving the other bits.
void put(uint8_t& byte, int n, uint32_t on)
{
    byte = uint8_t((byte & ~(1u << n)) | ((on & 1u) << n));
}

// The listed bits (each 0 or 1) as bits 0, 1, ... of one byte.
uint8_t bits8(std::initializer_list<uint8_t> bits)
{
    uint32_t b = 0;
    int n = 0;
    for (uint8_t on : bits) b |= uint32_t(on & 1u) << n++;
    return uint8_t(b);
}

// `low` in the `count` low bits of `byte`, its other bits left as they are.
uint8_t keep_high(uint8_t byte, int count, uint8_t low)
{
    // For example byte 0xF5 with count 4 and low 2 has mask 0x0F and becomes 0xF2.
    const uint32_t mask = (1u << count) - 1u;
    return uint8_t((byte & ~mask) | (low & mask));
}

uint32_t word_at(const uint8_t* bytes, size_t at)
{
    uint32_t w;
    // Copied bytewise because the offsets come from descriptors and packed records and need not be
    // multiples of 4.
    std::memcpy(&w, bytes + at, 4);
    return w;
}

// Where a descriptor points and how many bytes its width covers.
struct Place {
    uint32_t offset;
    uint32_t bytes;
};
Place place_of(uint32_t descriptor)
{
    const uint32_t width = descriptor & 0xFFFFu;
    const uint32_t bytes = width / 8;
    // The top 13 bits are the byte offset. Widths 16 and 32 cover 2 and 4 bytes and any other
    // width, the single bit included, covers one. A descriptor for offset 76 and width 32 gives 76
    // and 4, the place of motion_frame in the view.
    return Place{descriptor >> 19, bytes == 2 || bytes == 4 ? bytes : 1};
}

static_assert(sizeof(RobActionSlot) == 32, "the two copies of the action slots are 32 bytes each");

}  // namespace

// Reads three words and gathers chosen bits into four bytes. The upper bits of out[1] (4 to 7) and
// out[3] (5 to 7) keep what they held, so those bytes must already have a value. The order of each
// list is the layout that the bit tests elsewhere rely on.
void pack_motion_bits(uint8_t* out, const uint32_t* w)
{
    out[0] = bits8({bit(w[0], 0), bit(w[0], 1), bit(w[0], 5), bit(w[0], 6), bit(w[0], 7), bit(w[0], 10), bit(w[0], 11),
                    bit(w[0], 14)});
    out[1] = keep_high(out[1], 4, bits8({bit(w[0], 22), bit(w[2], 2), bit(w[2], 5), bit(w[2], 3)}));
    out[2] = bits8({bit(w[0], 2), bit(w[0], 13), bit(w[0], 16), bit(w[0], 17), bit(w[0], 18), bit(w[0], 19),
                    bit(w[0], 20), bit(w[0], 25)});
    out[3] = keep_high(out[3], 5, bits8({bit(w[0], 28), bit(w[0], 29), bit(w[0], 30),
                                         uint8_t(bit(w[1], 11) | bit(w[2], 12)), bit(w[2], 4)}));
}

void pack_hit_flag_bits(uint8_t* out, uint32_t flags)
{
    // The zeros in the lists hold a place so that the bits after them keep their numbers. Flag
    // 0x100 is bit 0 of s1 and lands in out[0] as 0x40.
    const uint32_t s0 = flags & 0xFF, s1 = (flags >> 8) & 0xFF, s2 = (flags >> 16) & 0xFF;
    out[0] = bits8({bit(s0, 0), bit(s0, 1), bit(s0, 2), bit(s0, 3), 0, bit(s0, 6), bit(s1, 0), bit(s1, 1)});
    out[1] = bits8({bit(s1, 2), bit(s1, 3), bit(s1, 5), bit(s1, 6), bit(s1, 7), 0, bit(s2, 2), bit(s2, 3)});
    out[2] = keep_high(out[2], 5, bits8({bit(s2, 4), bit(s2, 5), bit(s2, 6), bit(s2, 7), 0}));
}

void pack_hit_info_bits(uint8_t* out, const uint8_t* h)
{
    // Reads up to byte 19 of h. Bit 0 of h[0] becomes bit 1 of out[0], the bit reaction_input()
    // tests to choose between its two sides.
    const uint32_t v = word_at(h, 12), u = word_at(h, 16);
    out[0] = bits8({bit(h[8], 2), bit(h[0], 0), bit(h[0], 2), bit(h[0], 3), bit(h[0], 4), bit(h[0], 5), bit(h[0], 6),
                    bit(h[0], 7)});
    // The last two entries are constants: bit 6 always reads 1 and bit 7 always 0. In out[2] bit 0
    // is likewise fixed at 0 and bit 1 at 1.
    out[1] = bits8({bit(h[1], 0), bit(h[1], 1), bit(h[1], 2), bit(h[1], 3), bit(h[1], 4), bit(h[1], 5), 1, 0});
    out[3] = bits8({bit(v, 0), bit(v, 2), bit(v, 6), bit(v, 8), bit(v, 7), bit(v, 9), bit(u, 1), bit(u, 2)});
    out[2] = keep_high(out[2], 2, bits8({0, 1}));
    out[4] = keep_high(out[4], 2, bits8({bit(u, 3), bit(u, 4)}));
}

void RobCtrlStatus::refresh(const RobImpl* rob)
{
    if (!rob) return;
    const RobState& s = rob->state;
    const RobActionWork& a = s.action;
    const uint8_t* hit_info = s.header.hit_info;
    player = int8_t(rob->player_index);
    // Bit 0 is set by bit 2 of flags0 or by bit 0 of any of the four hit bytes; while it is set,
    // TaskRobCtrl::ctrl() freezes the input map. Bit 1 is bit 5 of flags0.
    state_bits = uint8_t(((s.flags0 >> 2) & 1) | ((hit_info[37] | hit_info[38] | hit_info[39] | hit_info[40]) & 1) |
                         (((s.flags0 >> 5) & 1) << 1));
    state_bits2 = uint8_t(((s.flags0 >> 4) & 1) | (((s.flags0 >> 6) & 1) << 1) | (((s.flags1 >> 1) & 1) << 2));
    const RobActionSlot& slot = a.slots[0];
    action_state = slot.kind;
    state_flags[0] = slot.request.flags;
    state_flags[1] = uint32_t(slot.request.value);
    state_flags[2] = uint32_t(slot.request.word2);
    state_flags[3] = uint32_t(slot.request.word3);
    state_word = uint32_t(slot.request.extra);
    state_head = a.action_substate;
    stance = a.kamae;
    stun_frames = a.stun_frames;
    bits_a = uint32_t(s.results.situation_bits);
    bits_b = uint32_t(s.results.situation_bits_work);
    // The action step runs the scripts with reason 5 while this is set and then clears the
    // script-driven state, the parry result: so it follows the parry result, which that clear
    // ends, not the situation bits, which hold for as long as the fighters stand in throw range.
    bits_any = a.parry_result != 0 ? 1 : 0;
    std::memcpy(pair_a, &a.kamae_record, sizeof(pair_a));
    std::memcpy(state_copy_a, &a.slots[0], sizeof(state_copy_a));
    std::memcpy(state_copy_b, &a.slots[1], sizeof(state_copy_b));
    drank = a.drank_point;
    motion_id = s.mot.motion_id;
    motion_frame = s.mot.motion_frame;
    motion_value = s.mot.prev_motion_frame;
    motion_param = rob->motion ? rob->motion->get_param_a() : 0.0f;
    const uint8_t b = s.mot.motion_state_bits;
    // put() changes one bit at a time and leaves the rest of both bytes. Bit 1 of flag_bits_b[1],
    // taken from motion state bit 4, is what lets ctrl() load a new command list.
    put(flag_bits_b[0], 0, (b >> 2) & 1);
    put(flag_bits_b[0], 1, (b >> 3) & 1);
    put(flag_bits_b[1], 0, b & 1);
    put(flag_bits_b[1], 1, (b >> 4) & 1);
    pack_motion_bits(motion_bits, s.mhd.flags);
    pack_motion_bits(head_bits, s.mhd.head_flags);
    attack_start = s.mhd.attack_start;
    attack_end = s.mhd.attack_end;
    recover_frame = s.mhd.recover_frame;
    frame_count = s.mhd.frame_count;
    extra_bit = uint8_t((a.input_bits >> 1) & 1);
    extra_any = a.input_bits != 0 ? 1 : 0;
    extra_byte = uint8_t(uint8_t(a.guard_level) | ((s.flags3 & 1) ? 0x40 : 0));
    command_list = s.mhd.commands;
    command_owner = s.mhd.file_id;
    short_value = float(a.angle_offset);
    pack_hit_flag_bits(hit_flag_bits, a.hit_flags);
    pack_hit_info_bits(hit_info_bits, hit_info);
    distance = s.results.opponent_distance;
    std::memcpy(hit_info_pair, hit_info + 12, sizeof(hit_info_pair));
    hit_time = a.hit_time;
    move_frame = a.air_frames_left;
    // Directions 0, 3, 2, 1: index 0 in front, index 2 behind.
    static const int kOrder[4] = {0, 3, 2, 1};
    // Angles are 16 bits with 0x10000 as a full turn, so each k adds a quarter and the cast wraps
    // the sum. Facing 0x8000 with i = 1 takes k = 3: 0x8000 + 0xC000 wraps to 0x4000. Ranges are
    // read with the same k, so distance and angle of one index belong together.
    for (int i = 0; i < 4; ++i) {
        const int k = kOrder[i];
        wall_distance[i] = s.shape.wall_range[k];
        wall_height[i] = 0.0f;
        wall_angle[i] = uint16_t(s.place.effective_facing + k * 0x4000);
    }
    uint32_t msf;
    std::memcpy(&msf, a.motion_state_flags, sizeof(msf));
    motion_state_word = msf;
    // Bits 1, 3 and 6 of the word move down to 0, 1 and 2, so 0x4A becomes 7. recovery_input()
    // decides on these three bits.
    motion_state_bits = uint8_t(((msf >> 1) & 1) | (((msf >> 3) & 1) << 1) | (((msf >> 6) & 1) << 2));
    height = s.place.position[1] - s.place.base_position[1];
    // Comes last because the view is a copy of the fields set above.
    build_view();
}

void RobCtrlStatus::build_view()
{
    uint8_t* v = view;
    // Only the first 16 bytes are wiped. ctrl() writes the up and down lever bits at 8 and 12
    // after the refresh, so they have to be written again each frame.
    std::memset(v, 0, 16);
    v[24] = state_bits;
    std::memcpy(v + 28, &action_state, 4);
    std::memcpy(v + 32, state_flags, 16);
    std::memcpy(v + 48, &state_word, 4);
    v[52] = state_head;
    v[53] = stance;
    v[54] = v[55] = 0;
    std::memcpy(v + 56, &stun_frames, 4);
    std::memcpy(v + 60, &bits_a, 4);
    std::memcpy(v + 64, &bits_b, 4);
    v[68] = bits_any;
    v[69] = v[70] = v[71] = 0;
    std::memcpy(v + 72, &motion_id, 4);
    std::memcpy(v + 76, &motion_frame, 4);
    v[80] = flag_bits_b[0];
    v[81] = v[82] = v[83] = 0;
    // Only the first two of the four motion bytes are part of the view.
    v[84] = motion_bits[0];
    v[85] = motion_bits[1];
    std::memcpy(v + 88, &attack_start, 4);
    std::memcpy(v + 92, &attack_end, 4);
    std::memcpy(v + 96, &recover_frame, 4);
    std::memcpy(v + 100, &short_value, 4);
    std::memcpy(v + 104, hit_flag_bits, 3);
    v[107] = 0;
    std::memcpy(v + 108, hit_info_bits, 5);
    v[113] = v[114] = v[115] = 0;
    std::memcpy(v + 116, &distance, 4);
}

int32_t read_view_value(const uint8_t* view, uint32_t descriptor)
{
    const Place p = place_of(descriptor);
    // The offset field reaches 8191, far beyond the view, so every read is checked. A 4-byte read
    // at 116 ends exactly at 120 and passes; one at 117 returns 0.
    if (uint64_t(p.offset) + p.bytes > uint64_t(kCtrlViewSize)) return 0;
    // Bits 16 to 18 of the descriptor choose the bit: offset 24, width 1 and bit 1 read bit 1 of
    // state_bits.
    if ((descriptor & 0xFFFFu) == 1) return (view[p.offset] >> ((descriptor >> 16) & 7u)) & 1;
    if (p.bytes == 4) return int32_t(word_at(view, p.offset));
    if (p.bytes == 2) {
        uint16_t h;
        std::memcpy(&h, view + p.offset, 2);
        // The value is not sign-extended: 0xFFFF comes back as 65535.
        return h;
    }
    return view[p.offset];
}

void RobCtrlStatus::write_view_value(uint32_t descriptor, int32_t value)
{
    // Does not use place_of(), whose fallback to one byte would let a single-bit descriptor
    // overwrite the whole byte. Here width 1 gives 0 bytes and is refused.
    const uint32_t bytes = (descriptor & 0xFFFFu) / 8;
    if (bytes != 1 && bytes != 2 && bytes != 4) return;
    const uint32_t offset = descriptor >> 19;
    if (uint64_t(offset) + bytes > uint64_t(kCtrlViewSize)) return;
    // A stored value lasts only until the next build_view() if it lies on a copied or cleared
    // byte. Bytes that build_view() skips, such as 16 to 23, keep it across frames.
    std::memcpy(view + offset, &value, bytes);  // little-endian: the low bytes
}

float RobCtrlStatus::read_frame_value(uint32_t descriptor) const
{
    const Place p = place_of(descriptor);
    // Offset 0 is attack_start, 4 attack_end, 8 recover_frame and 12 frame_count. The allowed
    // range runs to the end of the object, so the order of the members from attack_start on is
    // part of what scripts depend on.
    const auto* base = reinterpret_cast<const uint8_t*>(&attack_start);
    const uint64_t room = uint64_t(reinterpret_cast<const uint8_t*>(this + 1) - base);
    if (uint64_t(p.offset) + p.bytes > room) return 0.0f;
    uint32_t pattern = 0;
    if (p.bytes == 4)
        pattern = word_at(base, p.offset);
    else if (p.bytes == 2) {
        uint16_t h;
        std::memcpy(&h, base + p.offset, 2);
        pattern = h;
    } else {
        pattern = base[p.offset];
    }
    // The bytes are taken as the bit pattern of a float, not converted from an integer: 0x3F800000
    // reads as 1.0.
    float f;
    std::memcpy(&f, &pattern, 4);
    return f;
}
