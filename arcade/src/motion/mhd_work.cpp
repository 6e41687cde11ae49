// The motion-header work record: its initial values and resets.
#include "arcade/src/motion/mhd_work.h"

#include <cstring>

#include "arcade/src/rob/rob_yarare.h"
#include "cs/licence_challenge.h"

// Puts a motion-header record into its starting state through nested resets: clear calls restart,
// restart calls reset_blocks and reset_frame_cmds, and reset_blocks calls reset_attack. The
// members have no initializers of their own, so the constructor relies on this chain, and a new
// field needs a line in one of the resets. Many fields start at -1 or another nonzero value, so
// zeroing the whole record is no substitute.
MhdWork::MhdWork() { restart(); }

void MhdWork::clear()
{
    restart();
    // restart has already emptied both lists, but an emptied vector keeps its capacity. Swapping
    // with a temporary hands the buffer over, and the temporary frees it at the end of the
    // statement. The payloads pointed to are not owned and stay.
    std::vector<const MhdNagenuke*>().swap(nagenuke);
    std::vector<const MhdAttackSound*>().swap(attack_sounds);
}

void MhdWork::restart()
{
    std::memset(head_flags, 0, sizeof(head_flags));
    std::memset(flags, 0, sizeof(flags));
    reset_blocks();
    reset_frame_cmds();
    // Dropped together with cmd_cursor and cmd_first, which reset_frame_cmds has just cleared, so
    // no command pointer of the former motion remains.
    commands = nullptr;
    file_id = -1;
}

void MhdWork::reset_attack()
{
    attack_count = 0;
    has_attack = 0;
    attack_param = 0;
    attack_kind2 = 0;
    attack_kind = 0;
    damage = 0;
    damage_scaled = 0;
    damage_alt = 0xFFFF;
    attack_word = 0;
    attack_angle = 0;
    reaction_type = 0;
    attack_flags = 0;
    attack_value = 0;
    attack_value2 = 0;
    // Both tables start as the reaction of type 0.
    if (const int32_t* entry = get_yarare_entry(0, 0)) {
        // Copies kMhdReactionCount values, 80 bytes, so an entry must hold at least 20 of them.
        // Both tables are separate copies and can then change independently.
        std::memcpy(reaction, entry, sizeof(reaction));
        std::memcpy(reaction_alt, entry, sizeof(reaction_alt));
    } else {
        std::memset(reaction, 0, sizeof(reaction));
        std::memset(reaction_alt, 0, sizeof(reaction_alt));
    }
}

void MhdWork::reset_blocks()
{
    motion_id = -1;
    frame_count = 0.0f;
    damage_total = 0;
    head_word_a = 0;
    head_word_b = 0;
    head_word_b_flags = 0;

    next_kind = -1;
    next_motion = -1;
    next_flags = 0;
    loop_motion = -1;
    loop_flags = 0;
    loop_count = -1;

    attack_start = 0.0f;
    attack_end = 0.0f;
    recover_frame = 0.0f;
    reset_attack();

    speed_a = 1.2f;
    speed_b = 1.0f;
    for (MhdWindow& w : windows) w = MhdWindow{0.0f, -1.0f, -1.0f};

    move_kind = 0;
    std::memset(move_frames, 0, sizeof(move_frames));
    move_word = 0;
    // While a type-16 challenge step runs, movement starts at the challenge scale of kind 0.
    move_scale = lc_step_is_type16() ? lc_scale_factor(0) : 1.0f;

    throw_a = throw_b = throw_c = throw_d = 0;
    throw_frame = throw_x = throw_y = 0.0f;
    throw_damage = 0;
    // Empties the list but keeps its capacity, so filling it for the next motion need not allocate
    // again.
    nagenuke.clear();

    b48_kind = 0;
    b48_angle = 0.0f;
    b48_value = 0;
    b49_count = 0;
    b49_first = nullptr;
    std::memset(b51_vec, 0, sizeof(b51_vec));
    b51_value = 0;
    b52_a = b52_b = b52_c = 0;
    b53_a = b53_b = 0;
    turn_angle = 0;
    b55_a = b55_b = b55_c = 0;
    b55_word = 0;
    b55_value = 0.0f;
    b56_a = b56_b = 0;
    b56_value = 0.0f;
    b57_a = 0;
    b57_value = 0.0f;
    b57_byte = 0;
    b57_value2 = 0.0f;
    b57_c = b57_d = 0;
    b58_ptr = nullptr;
    turn_angle2 = 0;
    b63_a = b63_b = b63_c = 0;
    b64_value = 0.0f;
    attack_sounds.clear();
    b66_word = 0;
    b66_value = 0;
    b69_value = 0;
    b68_a = b68_b = 0;
    std::memset(b68_w, 0, sizeof(b68_w));
    b68_byte = 0;
    b68_value = 0.0f;
    b68_c = b68_d = 0;
    b70_kind = 3;
    b70_word = 0;
    b72_value = 0.0f;
    b72_b = b72_c = 0;
    b74_value = 0.05f;
    b75_value = -1.0f;
    for (HitStopRequest& request : hit_stop) request = HitStopRequest{};
    b80_value = -1.0f;
    b80_b = -1.0f;
    std::memset(camera, 0, sizeof(camera));
    b82_a = b82_b = 0;
    b83_motion = -1;
    b83_value = 0;
}

void MhdWork::reset_frame_cmds()
{
    cmd_cursor = nullptr;
    cmd_first = nullptr;
    request_word = 0;
    camera_flags = 0;
    target_mode = 0;
    target_end = 0.0f;
    std::memset(target, 0, sizeof(target));
    for (auto& group : part_windows) {
        for (MhdPartWindow& w : group) w = MhdPartWindow{0, 1.0f, 0.0f};
    }
    std::memset(last_request, 0, sizeof(last_request));
    cmd_record = MhdCmdRecord{};
    rearm_a = rearm_b = 0.0f;
    cmd_fired = 0;
    // Mode -1 is what makes a row inactive. The zero in ref_kind is itself a valid reference, so
    // it cannot mark an unused row.
    for (ModifierRow& limb : limbs) limb = ModifierRow{-1, -1.0f, -1.0f, 0, 0, {}, {}, {}};
    req_record = MhdReqRecord{-1.0f, -1.0f, 0, 0.0f, 0, 0};
    hit_request = MhdReqRecord{-1.0f, -1.0f, 0, 0.0f, 0, 0};
}
