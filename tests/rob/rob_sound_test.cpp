// The fighter sound's choices: which cue plays on which port for a swing, an impact, a guard, a
// reversal or a parry, the attack-sound entries of a motion header, the voices of a set and the
// cheer of a fourth hit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/stage/stage_sound.h"
#include "port/hook.h"
#include "tests/sound/sound_root.h"

namespace {

class RobSound : public SoundRoot {
protected:
    void SetUp() override
    {
        SoundRoot::SetUp();
        a_.player_index = 0;
        b_.player_index = 1;
        a_.opponent = &b_;
        b_.opponent = &a_;
        a_.sound_set = get_rob_sound_set(0);
        b_.sound_set = get_rob_sound_set(4);
        task_.robs = {&a_, &b_};
        task_.init();
        flush();
    }
    void TearDown() override
    {
        task_.dest();
        SoundRoot::TearDown();
    }
    // What was queued since the last flush, as "port:cue", in queue order.
    static std::vector<std::string> queued()
    {
        std::vector<std::string> out;
        for (const SoundRequestSlot& r : get_sound_system()->requests)
            if (!r.cue.empty()) out.push_back(std::to_string(r.port) + ":" + r.cue);
        return out;
    }
    static void flush()
    {
        for (SoundRequestSlot& r : get_sound_system()->requests) r = SoundRequestSlot{};
    }
    // Fires the hit event of a's attack on b with event kind `kind`; what it queued.
    std::vector<std::string> hit(int32_t kind, int32_t event = 21)
    {
        flush();
        HitEvent e;
        e.attacker = &a_;
        e.defender = &b_;
        e.kind = kind;
        hook_call(event, &e);
        return queued();
    }
    // An attack-sound entry of a's running motion.
    void add_entry(uint8_t kind, int32_t id, int16_t hit_type)
    {
        uint8_t bytes[12] = {};
        bytes[0] = kind;
        std::memcpy(bytes + 4, &id, 4);
        std::memcpy(bytes + 8, &hit_type, 2);
        entries_.emplace_back(bytes, bytes + 12);
        a_.state.mhd.attack_sounds.push_back(reinterpret_cast<const MhdAttackSound*>(entries_.back().data()));
    }

    RobImpl a_;
    RobImpl b_;
    TaskRobSound task_;
    std::vector<std::vector<uint8_t>> entries_;
};

using Cues = std::vector<std::string>;

TEST_F(RobSound, OneSwingPerAttackAndNoneAfterAConnect)
{
    RobState& s = a_.state;
    s.mhd.head_flags[0] |= 1u << 14;
    s.mhd.attack_start = 5.0f;
    s.mhd.attack_kind2 = 7;  // group 2: the foot column
    s.mot.motion_frame = 5.0f;
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{});  // before start + 1
    s.mot.motion_frame = 6.0f;
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{"2:xq5r_s_swing01"});
    flush();
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{});  // decided once

    // Connected on the frame after the start: no swing, and none later either.
    s.head.swing_played = 0;
    s.action.hit_bits |= 0x01;
    task_.ctrl();
    s.action.hit_bits = 0;
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{});

    // Group 5 (part 0) has no swing.
    s.head.swing_played = 0;
    s.mhd.attack_kind2 = 0;
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{});
    EXPECT_EQ(s.head.swing_played, 1);
}

TEST_F(RobSound, HitKindsPickTheirCues)
{
    a_.state.mhd.attack_kind2 = 1;  // group 0: the hand columns
    a_.state.mhd.attack_kind = 3;         // low
    struct Case {
        int32_t kind;
        Cues cues;
    };
    const Case cases[] = {
        {1, {"2:kovra_attack11", "2:ch_xqxse_damage_low_h"}},
        {4, {"2:fd_xqv_new02_hit1", "2:ch_xqxse_damage_low_h"}},    // strong counter
        {10, {"2:kovra_attack11", "2:ch_xqxse_damage_low_h"}},      // minor counter: plain columns
        {9, {"2:kovra_guard19"}},                                    // guard push
        {15, {"2:xq5r_guard06"}},                                    // guarded
        {16, {"2:xq5r_guard06"}},                                    // guarded from the side
        {18, {"2:fd_xqxse_sabaki1", "2:xq5r_guard06"}},              // repelled
        {20, {}},                                                    // parried: silent
        {11, {"2:kovra_attack11", "2:ch_xqxse_damage_low_h"}},      // armour without a sound id
    };
    b_.state.mhd.b68_d = 0;  // the armour's sound id
    for (const Case& c : cases) EXPECT_EQ(hit(c.kind), c.cues) << c.kind;
    // The replay form sounds the same.
    EXPECT_EQ(hit(1, 22), (Cues{"2:kovra_attack11", "2:ch_xqxse_damage_low_h"}));
    // Armour with its own sound.
    b_.state.mhd.b68_d = 305;  // the armour's sound id
    EXPECT_EQ(hit(11), Cues{"2:xq5r_guard06"});
    // Group 5 keeps only the defender's damage cue.
    a_.state.mhd.attack_kind2 = 0;
    EXPECT_EQ(hit(1), Cues{"2:ch_xqxse_damage_low_h"});
    // Out-of-range part and kind read entry 0 (group 5; high).
    a_.state.mhd.attack_kind2 = -3;
    a_.state.mhd.attack_kind = -1;
    EXPECT_EQ(hit(1), Cues{"2:ch_xqxse_damage_high_h"});
}

TEST_F(RobSound, ReversalsAndParries)
{
    b_.state.action.hit.parry_sound = 0;
    EXPECT_EQ(hit(19), Cues{"2:fd_xqxse_sabaki1"});
    b_.state.action.hit.parry_sound = 7;  // a name-less id
    EXPECT_EQ(hit(19), Cues{});
    b_.state.action.hit.parry_sound = 38;
    EXPECT_EQ(hit(19), Cues{"2:fd_xqxse_sabaki1"});
    b_.state.action.hit.parry_sound = -5;  // reads id 0: empty
    EXPECT_EQ(hit(19), Cues{});
    // A crouching defender guards with its crouching column.
    b_.sound_set = get_rob_sound_set(19);
    b_.state.flags0 |= 0x20;
    EXPECT_EQ(hit(15), Cues{"2:ch_xqxse_guard_foot"});
    EXPECT_EQ(hit(16), Cues{"2:ch_xqxse_guard_hand"});
}

TEST_F(RobSound, AttackSoundEntriesTakeThePlaceOfTheSetsCues)
{
    a_.state.mhd.attack_kind2 = 1;
    add_entry(2, 3, 1);  // counter hits only: "fd_summer" of the 410 names
    add_entry(1, 4, 0);  // every hit kind: "fd_bigpunch01" of the 18 names
    EXPECT_EQ(hit(1), Cues{"2:fd_bigpunch01"});
    EXPECT_EQ(hit(2), Cues{"2:fd_summer"});
    EXPECT_EQ(hit(9), Cues{"2:kovra_guard19"});  // a guard push never reads the list
    a_.state.mhd.attack_sounds.clear();
    add_entry(7, 1, 0);  // an unknown entry kind that serves: silent
    EXPECT_EQ(hit(1), Cues{});
    a_.state.mhd.attack_sounds.clear();
    add_entry(1, 1, 4);  // hit type 4 serves nothing: the set plays
    EXPECT_EQ(hit(5).size(), 2u);
    a_.state.mhd.attack_sounds.clear();
    add_entry(3, 2 * 256 + 1, 0);  // the attacker's voice
    EXPECT_EQ(hit(1), Cues{"3:" + std::string(a_.find_voice_name(2 * 256 + 1))});
}

TEST_F(RobSound, Voices)
{
    const std::string name = a_.find_voice_name(3 * 256 + 2);
    EXPECT_FALSE(name.empty());
    flush();
    a_.play_voice(3 * 256 + 2);
    EXPECT_EQ(queued(), Cues{"3:" + name});
    EXPECT_NE(a_.state.results.rsr.flags_b & 0x10, 0);
    // Beyond its count, outside the eleven lists, or -1: nothing, the current voice goes on.
    for (int32_t v : {3 * 256 + 200, 11 * 256, -5 * 256, -1}) {
        EXPECT_EQ(a_.find_voice_name(v), nullptr) << v;
        a_.play_voice(v);
    }
    EXPECT_EQ(queued(), Cues{"3:" + name});
    // A new valid line cuts the current one; player 1 speaks on port 4.
    b_.play_voice(0);
    a_.play_voice(1);
    Cues both = queued();
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Cues{"3:" + std::string(a_.find_voice_name(1)), "4:" + std::string(b_.find_voice_name(0))}));
    // Character 20 has no voices.
    a_.sound_set = get_rob_sound_set(20);
    EXPECT_EQ(a_.find_voice_name(0), nullptr);
    EXPECT_EQ(get_rob_sound_set(-4), get_rob_sound_set(0));
    EXPECT_EQ(get_rob_sound_set(25), get_rob_sound_set(0));
    EXPECT_EQ(rob_voice_port(2), 3);
}

TEST_F(RobSound, TheCheerOfAStaggeringFourthHit)
{
    const int32_t stage = get_stage_sound().stage;
    get_stage_sound().stage = 14;  // the stage with a crowd
    a_.state.action.last_hit_flags = 0x02;
    for (int16_t hits : {3, 4, 5}) {
        flush();
        b_.state.action.hit_count = hits;
        task_.ctrl();
        EXPECT_EQ(queued(), hits == 4 ? Cues{"2:xqxse_cheer3"} : Cues{}) << hits;
    }
    a_.state.action.last_hit_flags = 0x01;  // a plain hit: no cheer
    flush();
    task_.ctrl();
    EXPECT_EQ(queued(), Cues{});
    get_stage_sound().stage = stage;
}

TEST_F(RobSound, NameTables)
{
    EXPECT_STREQ(se_name_by_id(1), "fd_gard00");
    EXPECT_STREQ(se_name_by_id(349), "kovra_attack01");
    EXPECT_STREQ(se_name_by_id(358), "kovra_attack10");
    EXPECT_STREQ(se_name_by_id(391), "kovra_swing16");
    EXPECT_STREQ(se_name_by_id(400), "sy_kovra_round09");
    EXPECT_STREQ(se_name_by_id(409), "sy_kovra_game_over");
    EXPECT_STREQ(se_name_by_id(410), "");
    EXPECT_STREQ(se_name_by_id(7), "");
    EXPECT_STREQ(hit_se_name_by_id(17), "fd_xqxse_sabaki1");
    EXPECT_STREQ(hit_se_name_by_id(18), "");
    const RobSoundSet* special = get_rob_sound_set(20);
    EXPECT_STREQ(special->cue_sheets[0], "rom/sound/se_ch_vexal_n.csb");
    EXPECT_STREQ(special->cue_sheets[1], special->cue_sheets[2]);
    EXPECT_STREQ(get_rob_sound_set(19)->cue_sheets[1], get_rob_sound_set(0)->cue_sheets[1]);
    EXPECT_EQ(get_rob_sound_set(0)->foot_size_class, 2);
}

}  // namespace
