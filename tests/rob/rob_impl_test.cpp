// The fighter object on its own: roster and chara data lookups, the item-table rows with their
// log lines, the body-part tables, placement for a round, requests from commands, damage with
// its scaling and saturation, switching motions and the blend set-up of a motion start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/rob_writers.h"

namespace {

// Roster indices run up to 20 here, and 21 is what a failed name lookup returns: the lower-case
// "tor", the display code and null all end there. The getters differ on such an index: the
// upper-case name is an empty string, while the file code and the short code are null and must be
// checked before use.
TEST(RobCharaData, RosterLookups)
{
    EXPECT_EQ(find_chara_id_by_name("TE2"), 19);
    EXPECT_EQ(find_chara_id_by_name("FNC"), 13);  // the file code, not the display code "FNH"
    EXPECT_EQ(find_chara_id_by_name("FNH"), 21);
    EXPECT_EQ(find_chara_id_by_name("tor"), 21);
    EXPECT_EQ(find_chara_id_by_name(nullptr), 21);
    EXPECT_STREQ(get_chara_upper_name(11), "WEK-TAN");
    EXPECT_STREQ(get_chara_upper_name(21), "");
    EXPECT_STREQ(get_chara_short_code(15), "SVI");
    EXPECT_EQ(get_chara_file_code(-1), nullptr);
    EXPECT_EQ(get_chara_short_code(21), nullptr);
    // The test row takes row 0's assets and a parameter record of its own with row 0's values.
    const RobCharaData* test = get_chara_data_row(19);
    const RobCharaData* first = get_chara_data_row(0);
    EXPECT_EQ(test->objset_id, first->objset_id);
    EXPECT_EQ(test->mot_file_a, first->mot_file_a);
    EXPECT_NE(test->params, first->params);
    // The whole records are compared byte by byte, so a value changed in row 0's parameters has to
    // be changed in the test row's copy as well.
    EXPECT_EQ(std::memcmp(test->params, first->params, sizeof(RobCharaParams)), 0);
    EXPECT_FLOAT_EQ(get_chara_data_row(18)->params->p[4], 130.0f);
    EXPECT_FLOAT_EQ(get_chara_data_row(20)->params->p[5], 90.0f);
    EXPECT_FLOAT_EQ(get_chara_data_row(7)->params->p[6], 5.0f);
}

TEST(RobCharaData, BodyPartTables)
{
    // Mirroring twice must lead back to the same part, so the table has to hold its pairs in both
    // directions: 1 gives 2, and 2 gives 1. The loop ends at 62 because 63 and everything tried
    // outside the table gives 0.
    for (int32_t part = 0; part <= 62; ++part) EXPECT_EQ(get_mirror_kind(get_mirror_kind(part)), part) << part;
    EXPECT_EQ(get_mirror_kind(1), 2);
    EXPECT_EQ(get_mirror_kind(63), 0);
    EXPECT_EQ(get_mirror_kind(64), 0);
    EXPECT_EQ(get_mirror_kind(-1), 0);
    EXPECT_EQ(get_shape_mask(37), 0xfffffffu);
    EXPECT_EQ(get_shape_mask(64), 0u);
    EXPECT_EQ(get_shape_mask(-5), 0u);
    // Both arguments are out of range, and the result is the very entry of (0, 0), not null, so a
    // caller can read through it.
    EXPECT_EQ(get_reaction_params(9, 20), get_reaction_params(0, 0));
    EXPECT_EQ(get_reaction_params(0, 8)->angle_down, -13312);
    EXPECT_FLOAT_EQ(get_reaction_params(0, 7)->launch_scale, 0.51333f);
}

// An item table header of `rows` costume rows whose row n holds 100 n + item.
struct ItemTableImage {
    // Ten header words come first, then 24 words for each row. The vector starts zeroed, so header
    // words that are not set below read as 0.
    explicit ItemTableImage(int32_t rows) : words(10 + 24 * size_t(rows))
    {
        words[3] = rows;                     // costume count
        // The offset counts bytes from its own field: word 4 lies at byte 16 and the rows begin
        // after ten words at byte 40, which makes it 24. A table without rows stores 0.
        words[4] = rows > 0 ? 40 - 16 : 0;  // self-relative: the rows follow the header
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < 24; ++i) words[10 + 24 * size_t(r) + size_t(i)] = 100 * r + i;
    }
    // The pointer leads into the vector's storage, so the image must outlive each use of the table
    // and of the rows found through it.
    const RobItemTableInfo* table() const { return reinterpret_cast<const RobItemTableInfo*>(words.data()); }
    std::vector<int32_t> words;
};

TEST(RobCharaData, ItemTableRows)
{
    MotionRoot root;  // the module's log
    root.put_sample_files();
    ASSERT_TRUE(root.start());
    const ItemTableImage five(5);
    // Costume 12 is a special index: with five rows it reads row 4, whose first word is 4 * 100 =
    // 400, and logs nothing.
    EXPECT_EQ(item_table_row(five.table(), 12)[0], 400);
    EXPECT_EQ(item_table_row(five.table(), 3)[0], 300);
    EXPECT_EQ(MotionRoot::output(), "");
    // Costume 4 is below the row count of 5 but is still refused, since that row answers to
    // costume 12. The caller gets row 0 and the log gets two lines.
    EXPECT_EQ(item_table_row(five.table(), 4)[0], 0);
    EXPECT_EQ(MotionRoot::output(),
              "rob_data : illegal costume or one skin !!\ncostume [4] do not exist in item_table.\n");
    EXPECT_EQ(item_table_row(five.table(), -1)[0], 0);
    // The text is dropped here, because only the row returned for costume -1 is checked, not its
    // log.
    MotionRoot::output();
    const ItemTableImage none(0);
    // With no rows there is no row 0 to fall back to, so the result is null even for costume 12,
    // the same as for a null table.
    EXPECT_EQ(item_table_row(none.table(), 12), nullptr);
    EXPECT_EQ(item_table_row(nullptr, 0), nullptr);
    EXPECT_EQ(item_table(0, 0), nullptr);  // no character item tables are loaded
}

class RobImplTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts from a fresh fighter
    // with character 12, and state set in one test does not reach the next.
    void SetUp() override { rob_.set_chara(12, 0); }
    RobImpl rob_;
};

TEST_F(RobImplTest, DefaultAndVersusPlacements)
{
    // A non-zero value is planted so that the check after the placement can tell a kept field from
    // one that was reset.
    rob_.state.action.drank_point = 17;
    RobStartPos pos;  // kind 2: placed as given, without a floor search
    rob_.set_start_pos(&pos);
    EXPECT_EQ(rob_.control_kind, 2);
    EXPECT_EQ(rob_.vitality, 221);
    EXPECT_EQ(rob_.state.place.facing, 0);
    EXPECT_FLOAT_EQ(rob_.state.place.base_position[0], 0.0f);
    EXPECT_EQ(rob_.state.action.drank_point, 17);  // kept over the reset
    EXPECT_TRUE(rob_.state.flags0 & kRobActive);
    EXPECT_EQ(rob_.state.action.slots[0].kind, 2);
    EXPECT_EQ(rob_.state.action.slots[1].value, -1);
    EXPECT_EQ(rob_.reset_request, 1);
    pos.kind = 0;
    pos.y = 5.0f;
    rob_.set_start_pos(&pos);
    EXPECT_FLOAT_EQ(rob_.state.place.position[1], 0.0f);  // on the floor, not at 5
    for (int32_t player = 0; player < 2; ++player) {
        // The value is planted again for each player, because init_player clears it, unlike
        // set_start_pos, which kept it above.
        rob_.state.action.drank_point = 9;
        rob_.init_player(player);
        EXPECT_EQ(rob_.player_index, player);
        EXPECT_FLOAT_EQ(rob_.state.place.base_position[0], player == 0 ? -1.0f : 1.0f);
        // Angles are 16-bit with 0x10000 as a full turn, so 0x4000 and 0xC000 lie half a turn
        // apart and the two players face opposite ways. The cast matters for player 1: as a signed
        // 16-bit value 0xC000 would be -16384.
        EXPECT_EQ(uint16_t(rob_.state.place.facing), player == 0 ? 0x4000 : 0xC000);
        EXPECT_EQ(rob_.state.action.drank_point, 0);
        EXPECT_EQ(rob_.state.action.kamae, 0);
    }
}

TEST_F(RobImplTest, ActiveFlagAndCombatCounters)
{
    rob_.state.flags0 = kRobActive | kRobDown;
    EXPECT_EQ(rob_.set_active(1), 1);
    EXPECT_EQ(rob_.state.flags0, kRobActive | kRobDown);
    // Switching off also returns 1, so the result is not the new state. Only the active bit goes;
    // the down bit stays as it was.
    EXPECT_EQ(rob_.set_active(0), 1);
    EXPECT_EQ(rob_.state.flags0, kRobDown);
    rob_.state.action.combo_best[3] = 12;
    // The slot behind the last readable counter is filled, so the 0 read for index 4 below comes
    // from the range check and not from an empty field.
    rob_.state.action.combo_best[4] = 99;
    EXPECT_EQ(rob_.get_combat_counter(3), 12);
    EXPECT_EQ(rob_.get_combat_counter(4), 0);
    EXPECT_EQ(rob_.get_combat_counter(-1), 0);
    EXPECT_EQ(rob_.get_node_matrix(-1), nullptr);
    EXPECT_EQ(rob_.get_node_matrix(1000), nullptr);
}

TEST_F(RobImplTest, Damage)
{
    RobImpl other;
    // The link is what lets damage to one fighter raise event bits on the other, which is checked
    // below from both the hit and the knock-out.
    link_opponents(&rob_, &other);
    rob_.vitality = 5;
    // Motion flags are packed 32 to a word, so flag 37 is bit 5 of word 1.
    rob_.state.mhd.flags[1] |= 1u << 5;  // motion flag 37: cannot be knocked out
    // 10 points against a vitality of 5 would knock out, but the motion flag stops the vitality at
    // 1. The sums still take the full 10, not the 4 points really lost.
    rob_.add_damage(10, 0x2 | 0x8);
    EXPECT_EQ(rob_.vitality, 1);
    EXPECT_TRUE(rob_.state.mot.event_bits & 0x200000);
    EXPECT_TRUE(other.state.mot.event_bits & 0x100000);
    EXPECT_EQ(rob_.state.action.damage_sum_hit, 10);
    EXPECT_EQ(rob_.state.action.damage_sum_combo, 10);
    EXPECT_EQ(rob_.state.action.damage_sum_guard, 0);
    // The flag has to go before the later knock-out, or the vitality would stop at 1 again.
    rob_.state.mhd.flags[1] = 0;
    rob_.add_damage(0, 0x2);  // nothing
    EXPECT_EQ(rob_.vitality, 1);
    rob_.set_damage_lock(true);
    rob_.add_damage(50, 0x2);
    EXPECT_EQ(rob_.vitality, 1);
    EXPECT_EQ(rob_.state.action.damage_sum_hit, 60);  // the sums count even while locked
    // The lock must be lifted first, as the next hit is meant to reach the vitality.
    rob_.set_damage_lock(false);
    // A damage that would wrap the 16-bit fields saturates: it knocks out, never heals.
    rob_.state.action.damage_sum_hit = 32000;
    // 32000 + 32767 is 64767, which would wrap to -769 in a signed 16-bit field, so the sum has to
    // stop at 32767.
    rob_.add_damage(32767, 0x2);
    EXPECT_EQ(rob_.state.action.damage_sum_hit, 32767);
    EXPECT_EQ(rob_.vitality, 0);
    EXPECT_TRUE(rob_.state.results.state_bits & kRobKnockedOut);
    EXPECT_TRUE(rob_.state.mot.event_bits & 0x8);
    EXPECT_TRUE(other.state.mot.event_bits & 0x80000);
    rob_.add_damage(5, 0x2);  // knocked out: the vitality stays
    EXPECT_EQ(rob_.vitality, 0);
    other.vitality = 100;
    // Negative damage heals: 100 - (-20) is 120.
    other.add_damage(-20, 0);
    EXPECT_EQ(other.vitality, 120);
}

TEST_F(RobImplTest, CameraTargetAndOrigin)
{
    RobPlacement& p = rob_.state.place;
    const float pos[3] = {1.0f, 0.0f, 0.0f};
    rob_.set_root_offset(pos);
    prj::vecmath::Matrix4f m;
    rob_.get_camera_target(&m, false);  // one step of 0.026 from the kept point (the origin)
    EXPECT_FLOAT_EQ(m.m[3], 0.026f);
    EXPECT_FLOAT_EQ(p.camera_point[0], 0.026f);
    // The remaining 0.02 is shorter than one step, so the camera point lands on the target and
    // does not overshoot it.
    p.camera_point[0] = 0.98f;  // within 0.026: the point itself
    rob_.get_camera_target(&m, false);
    EXPECT_FLOAT_EQ(m.m[3], 1.0f);
    // The point is moved 6 units away, far more than one step, to show that passing true skips the
    // stepping and stores the target as the new kept point.
    p.camera_point[0] = -5.0f;
    rob_.get_camera_target(&m, true);
    EXPECT_FLOAT_EQ(m.m[3], 1.0f);
    EXPECT_FLOAT_EQ(p.camera_point[0], 1.0f);
    p.facing = 0x4000;  // a quarter turn: row 0 is (cos, 0, sin)
    rob_.get_camera_target(&m, true);
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2], 1.0f, 1e-6f);
    // Turning the origin half a turn about the body.
    const float base[3] = {0.5f, 0.0f, 0.0f};
    std::memcpy(p.base_position, base, sizeof(base));
    float out[3];
    // 0x8000 is half a turn; as int16_t it becomes -32768, which is the same half turn in the
    // other direction.
    rob_.rotated_origin(int16_t(0x8000), out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2], 0.0f, 1e-6f);
    p.facing = 100;
    rob_.state.action.angle_offset = 20;
    EXPECT_EQ(rob_.get_facing_with_offset(0), 120);
    rob_.state.flags0 |= 0x10;
    // With argument 1 and flag 0x10 set, the offset of 20 is left out and the plain facing of 100
    // comes back.
    EXPECT_EQ(rob_.get_facing_with_offset(1), 100);
    rob_.state.action.angle_offset = 0;
    rob_.state.mhd.turn_angle = 7;
    // With motion flag 8 set, the turn angle of the motion is added to the facing: 100 + 7 is 107.
    // The offset was cleared above so that it cannot take part in the sum.
    rob_.state.mhd.flags[0] |= 1u << 8;
    EXPECT_EQ(rob_.get_facing_with_offset(0), 107);
}

TEST_F(RobImplTest, EventOfASideStepTurn)
{
    uint16_t value = 1;
    EXPECT_FALSE(rob_.get_event(&value));
    // A call that finds no event still writes to the output: the 1 put in before becomes 0.
    EXPECT_EQ(value, 0);
    rob_.state.action.slots[0].kind = 3;
    rob_.state.mhd.turn_angle = 0x100;
    rob_.state.results.rel_sector = 0x10;
    rob_.state.results.prev_rel_flags[1] = 0x04;
    rob_.state.place.effective_facing = 0x1234;
    EXPECT_TRUE(rob_.get_event(&value));
    EXPECT_EQ(value, 0x1234);
    // Taking away this one field while the rest stays set is enough to end the event, so it is a
    // condition of its own.
    rob_.state.results.prev_rel_flags[1] = 0;
    EXPECT_FALSE(rob_.get_event(&value));
}

TEST_F(RobImplTest, SpecialMotionFramesForTheFightCamera)
{
    struct Case {
        const char* name;
        int32_t motion_flag;  // -1 none
        int32_t next_kind;
        // With flag 20 the limit lies between 30 and 31: the motion counts as special only while
        // more than 30 frames remain.
        float frames_left;
        // For flag 24 the distance must be below 1.0; exactly 1.0 no longer counts.
        float distance;
        int32_t action;
        uint8_t substate;
        // Action 19 in sub-state 4 gives 10, but a hold that applies at the same time wins and
        // gives 1, so the order of the two checks matters.
        int32_t frames;
    } const cases[] = {
        {"nothing special", -1, -1, 100, 5, 2, 0, 0},
        {"holding into a throw stage", 19, 4, 1, 5, 2, 0, 1},
        {"held with 31 frames to go", 20, -1, 31, 5, 2, 0, 1},
        {"held with 30 frames to go", 20, -1, 30, 5, 2, 0, 0},
        {"flag 24 close to the opponent", 24, -1, 0, 0.99f, 2, 0, 1},
        {"flag 24 at distance 1", 24, -1, 0, 1.0f, 2, 0, 0},
        {"action 19 in sub-state 4", -1, -1, 0, 5, 19, 4, 10},
        {"action 19 in sub-state 3", -1, -1, 0, 5, 19, 3, 0},
        {"a hold before action 19", 19, -1, 40, 5, 19, 4, 1},
    };
    for (const Case& c : cases) {
        RobState& s = rob_.state;
        // One fighter serves all cases, so the flags of the previous case are wiped here and the
        // other inputs are overwritten below.
        std::memset(s.mhd.flags, 0, sizeof(s.mhd.flags));
        if (c.motion_flag >= 0) s.mhd.flags[c.motion_flag / 32] |= 1u << (c.motion_flag % 32);
        s.mhd.next_kind = c.next_kind;
        s.mhd.frame_count = 100.0f;
        // The state stores the current frame, not the frames left: 31 left of 100 means frame 69.
        s.mot.motion_frame = 100.0f - c.frames_left;
        s.results.opponent_distance = c.distance;
        s.action.slots[0].kind = c.action;
        s.action.action_substate = c.substate;
        EXPECT_EQ(rob_.is_special_motion(), c.frames) << c.name;
    }
}

// The face motion of a voice line: the character's pair for the cue, else its common face
// motion (action 362), over motion data of the test's own.
TEST(RobFaceMotion, VoiceLinesPickTheirFaceOrTheCommonOne)
{
    constexpr int32_t kFace = 0x40;
    constexpr int32_t kCommonFace = 0x41;
    MotionRoot root;
    root.put_sample_files();
    root.put("rom/mot_db.bin", datagen::mot_db_image({{"cmn", 24, {{"FACE_TOR_V1_2", kFace}, {"CMN_FACE", kCommonFace}}}},
                                                     {"n_hara", "kl_kosi"}));
    ASSERT_TRUE(root.start());
    // The table load has to be finished before the test installs its own table below.
    MotionRoot::settle([] { return is_rob_mot_tbl_loading(); });
    datagen::CmnMotTblIn table = datagen::sample_cmn_mottbl();
    // The row is made long enough for index 362 to exist, and the added entries are -1, which
    // stands for no motion.
    table.rows[0].resize(400, -1);
    table.rows[0][362] = kCommonFace;
    const datagen::Bytes image = datagen::rob_mot_tbl_image(datagen::cmn_mottbl_image(table), {});
    rob_mot_tbl_install(image.data(), image.size());

    struct Case {
        const char* name;
        int32_t chara;
        // The cue packs a list and an entry as list * 256 + entry: 1 * 256 + 2 is entry 2 of list
        // 1, the line that FACE_TOR_V1_2 belongs to. -1 means no voice.
        int32_t voice;
        int32_t motion;
    } const cases[] = {
        {"the line's own face", 0, 1 * 256 + 2, kFace},
        {"a line without a face motion", 0, 1 * 256 + 1, kCommonFace},
        {"no voice", 0, -1, kCommonFace},
        {"an entry beyond the list", 0, 1 * 256 + 9, kCommonFace},
        {"a list beyond the set", 0, 11 * 256, kCommonFace},
        {"character 7 has an empty list", 7, 1 * 256 + 2, kCommonFace},
        {"the test row has no list", 19, 1 * 256 + 2, kCommonFace},
        {"another character's line", 1, 1 * 256 + 2, kCommonFace},
    };
    for (const Case& c : cases) {
        // A new fighter for each case keeps a face motion set by one case from passing the check
        // of the next.
        RobImpl rob;
        rob.set_chara(c.chara, 0);
        rob.find_chara_anim_name(c.voice);
        EXPECT_EQ(rob.state.mot.sub_motion_id, c.motion) << c.name;
        EXPECT_EQ(rob.state.mot.sub_frame, 0.0f) << c.name;
    }
    // Without a common face motion nothing is set.
    table.rows[0][362] = -1;
    const datagen::Bytes none = datagen::rob_mot_tbl_image(datagen::cmn_mottbl_image(table), {});
    rob_mot_tbl_install(none.data(), none.size());
    RobImpl rob;
    rob.set_chara(0, 0);
    rob.find_chara_anim_name(-1);
    EXPECT_EQ(rob.state.mot.sub_motion_id, -1);
    // The installed table is shared by the whole module, not owned by a fighter, so it is released
    // before other tests run.
    release_rob_mot_tbl();
}

TEST(RobDamage, ScalingAndRounding)
{
    EXPECT_EQ(damage_scale(100, 2, 1, 0), 100);
    EXPECT_EQ(damage_scale(100, 2, 0, 0), 70);
    EXPECT_EQ(damage_scale(100, 20, 0, 0), 10);
    // A damage of 1 is not scaled away to nothing, while a damage of 0 in the next line stays 0.
    EXPECT_EQ(damage_scale(1, 12, 1, 3), 1);
    EXPECT_EQ(damage_scale(0, 12, 1, 3), 0);
    EXPECT_EQ(scale_by_percent_plus(100, 25), 120);
    EXPECT_EQ(scale_by_percent_plus(100, 0), 100);
    // 10 * 1.25 is 12.5 and the fraction is cut off, giving 12. With 0 as the second argument the
    // value passes through unchanged.
    EXPECT_EQ(scale_by_one_and_quarter(10, 1), 12);
    EXPECT_EQ(scale_by_one_and_quarter(10, 0), 10);
    RobImpl rob;
    EXPECT_FLOAT_EQ(rob.set_hit_time(2.5f, 1), 3.0f);
    // Halves round away from zero on both sides, so -2.5 becomes -3 and not -2.
    EXPECT_FLOAT_EQ(rob.set_hit_time(-2.5f, 1), -3.0f);
    EXPECT_FLOAT_EQ(rob.set_hit_time(2.5f, 0), 0.0f);
    EXPECT_FLOAT_EQ(rob.set_stun_frames(1.49f), 1.0f);
}

TEST(RobRequests, FromCommands)
{
    struct Case {
        int32_t type;
        int32_t kind;
        uint32_t flags;
        int32_t request_value;
        int32_t slot_value;
        uint8_t slot_flag;
    };
    // words 1 to 6: 11, 0x13 (flag bit set), 33, 44, 0x55, 66
    const Case cases[] = {
        {0, 0, 0, -1, -1, 0},     {1, 1, 0, -1, 11, 1},      {12, 1, 0, -1, 11, 1},   {2, 2, 11, -1, -1, 0},
        {3, 14, 0, 1, -1, 0},     {4, 7, 33, -1, 11, 0},     {5, 4, 11, -1, -1, 0},   {6, 5, 33, -1, 11, 1},
        {7, 1, 1, 11, 44, 1},     {9, 9, 44, 33, 11, 1},     {10, 10, 0x13, 11, 11, 1}, {11, 13, 0, -1, -1, 0},
        {13, 3, 2, -1, 11, 1},    {16, 16, 11, 0x13, -1, 0}, {15, 15, 11, -1, -1, 0}, {19, 19, 33, 44, 11, 1},
        {20, 1, 0x200, -1, 11, 1}, {21, 1, 0x400, -1, 11, 1},
    };
    for (const Case& c : cases) {
        // Words 1 to 6 all differ, so each expected number tells which word was copied: type 4
        // takes its flags from word 3 (33) and its slot value from word 1 (11).
        RobCommand command{c.type, {0, 11, 0x13, 33, 44, 0x55, 66}};
        // The slot is new for each command, so the -1 and 0 entries of the table show the defaults
        // of fields that a command type does not fill.
        RobActionSlot slot;
        RobImpl::request_from_command(&slot, &command);
        EXPECT_EQ(slot.kind, c.kind) << c.type;
        EXPECT_EQ(slot.request.flags, c.flags) << c.type;
        EXPECT_EQ(slot.request.value, c.request_value) << c.type;
        EXPECT_EQ(slot.value, c.slot_value) << c.type;
        EXPECT_EQ(slot.flag, c.slot_flag) << c.type;
        // 41 is the default of this field; only type 7 replaces it, with word 6.
        EXPECT_EQ(slot.request.extra, c.type == 7 ? 66 : 41) << c.type;
    }
    RobActionSlot slot;
    slot.kind = 5;
    RobCommand bad{22, {0, 1, 2, 3, 4, 5, 6}};
    RobImpl::request_from_command(&slot, &bad);
    // Type 22 is not a known command, and the slot keeps the kind it had before.
    EXPECT_EQ(slot.kind, 5);
    RobRequest request;
    RobRequest::init(&request, 17);
    EXPECT_EQ(request.value, 0);
    // The same request is initialised again, so the value must change from the 0 of kind 17 to the
    // usual -1.
    RobRequest::init(&request, 3);
    EXPECT_EQ(request.value, -1);
    EXPECT_EQ(request.extra, 41);
}

TEST(RobMotionStart, SwitchKeepsThePhase)
{
    // Frames are counted from one for the ratio: (9 + 1) / 20 * 40 - 1 is 19.
    EXPECT_FLOAT_EQ(switch_motion_frame(9.0f, 20.0f, 40.0f, false), 19.0f);
    EXPECT_FLOAT_EQ(switch_motion_frame(4.0f, 20.0f, 40.0f, true), 29.0f);  // 15 frames of 20 left
    // The same sum gives 1 / 20 * 10 - 1 = -0.5, which is raised to 0 so that the motion never
    // starts before its first frame.
    EXPECT_FLOAT_EQ(switch_motion_frame(0.0f, 20.0f, 10.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(switch_motion_frame(5.0f, 0.0f, 40.0f, false), 0.0f);  // no division by zero
    // Frame 30 lies past the end of a 20-frame motion. The result is the one for a single frame
    // left: 1 / 20 * 40 - 1 is 1.
    EXPECT_FLOAT_EQ(switch_motion_frame(30.0f, 20.0f, 40.0f, true), 1.0f);
}

TEST(RobMotionStart, BlendSetUps)
{
    struct Case {
        const char* name;
        RobBlendInput in;
        bool from_prev;
        float bi, bo, o;
        uint32_t target;
    };
    // The inputs hold a pointer to these words, not a copy, so the arrays must last as long as the
    // cases do.
    static uint32_t mflags9[4] = {1u << 9, 0, 0, 0};
    static uint32_t mflags15[4] = {1u << 15 | 1u, 0, 0, 0};
    // Every case starts from this input and changes only what it tests. By itself it gives a
    // blend-in of 7 and no blend-out, whose start then equals the frame count of 60.
    auto base = [] {
        RobBlendInput in;
        in.blend = true;
        in.has_prev = true;
        in.motion_id = 5;
        in.prev_motion_id = 4;
        in.frame = 0.0f;
        in.frame_count = 60.0f;
        in.transition = 7;
        return in;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", base(), true, 7, 0, 60, 21});
    RobBlendInput no_blend = base();
    no_blend.blend = false;
    cases.push_back({"no blend", no_blend, false, 0, 0, 60, 21});
    RobBlendInput same = base();
    same.prev_motion_id = 5;
    cases.push_back({"same motion", same, true, 4, 0, 60, 21});
    RobBlendInput down = base();
    down.flags0 = kRobDown;
    cases.push_back({"down", down, true, 10, 0, 60, 21});
    RobBlendInput header = base();
    // A blend-in given by the motion header takes the place of the default 7.
    header.header_blend_in = 2;
    cases.push_back({"header blend-in", header, true, 2, 0, 60, 21});
    RobBlendInput f9 = base();
    f9.motion_flags = mflags9;
    f9.flags0 = 0x80;
    cases.push_back({"flag 9 air", f9, true, 3, 0, 60, 21});
    RobBlendInput f15 = base();
    f15.motion_flags = mflags15;
    cases.push_back({"flags 15 and 0", f15, true, 3, 0, 60, 21});
    RobBlendInput t3 = base();
    // The blend-out doubles from 7 to 14, but its start stays at 60 - 7 = 53, so the two values no
    // longer add up to the frame count.
    t3.transition = 3;
    t3.stance = 2;
    cases.push_back({"transition 3 doubled", t3, true, 7, 14, 53, 9});
    RobBlendInput t0 = base();
    t0.transition = 0;
    cases.push_back({"transition 0, stance 0", t0, true, 7, 7, 53, 1});
    RobBlendInput t0s = t0;
    t0s.stance = 1;
    cases.push_back({"transition 0, stance 1", t0s, true, 7, 0, 60, 21});
    // Character 12 is an exception: stance 1 has no blend-out in the case before, but here it gets
    // one of 7 frames with a target of its own.
    RobBlendInput c12 = t0s;
    c12.chara_id = 12;
    cases.push_back({"character 12 stance 1", c12, true, 7, 7, 53, 13});
    RobBlendInput late = t0;
    // Only 10 frames are left, too few for 7 + 7, so both blends shrink to 5 and meet at frame 55.
    late.frame = 50.0f;
    cases.push_back({"late start", late, true, 5, 5, 55, 1});
    RobBlendInput later = t0;
    // 4 frames remain: the header's blend-in of 1 is kept and the blend-out gets the other 3,
    // starting at 57.
    later.frame = 56.0f;
    later.header_blend_in = 1;
    cases.push_back({"start inside the blend-out", later, true, 1, 3, 57, 1});
    RobBlendInput long_in = t0;
    // 20 frames remain and the header asks for all of them. The blend-out keeps its 7 from frame
    // 53, and the blend-in is cut to 53 - 40 = 13, so the two never overlap.
    long_in.frame = 40.0f;
    long_in.header_blend_in = 20;
    cases.push_back({"blend-in reaches the blend-out", long_in, true, 13, 7, 53, 1});
    for (const Case& c : cases) {
        const RobBlendSetup b = rob_blend_setup(c.in);
        EXPECT_EQ(b.from_prev, c.from_prev) << c.name;
        EXPECT_FLOAT_EQ(b.blend_in, c.bi) << c.name;
        EXPECT_FLOAT_EQ(b.blend_out, c.bo) << c.name;
        EXPECT_FLOAT_EQ(b.blend_out_start, c.o) << c.name;
        EXPECT_EQ(b.target, c.target) << c.name;
    }
}

}  // namespace
