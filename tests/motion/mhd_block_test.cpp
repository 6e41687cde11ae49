// The header blocks and the frame commands of the motion headers, run on a fighter from
// header images built in memory: the block walk and its table, the frame-command runner and its
// lateness rule, and the commands that stun, damage, request, place and mark the fighter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/auth3d/gamecam.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/rob_writers.h"

namespace {

using datagen::Bytes;
using datagen::MhdHeaderIn;
using datagen::MhdItemIn;
using datagen::payload_s16;

// Payload bytes from a list of little-endian fields.
struct Payload {
    Bytes bytes;
    // The type of the value sets the field's width, so callers name it where a literal would not
    // fit: put<int16_t>(0) adds two bytes, a plain int adds four. The bytes are copied as they lie
    // in memory, which gives little-endian fields on a little-endian host only.
    template <class T>
    Payload& put(T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Adds n zero bytes. Nothing is aligned automatically, so each payload has to pad its own
    // gaps, such as the two bytes between an int16_t and the 4-byte field after it.
    Payload& pad(size_t n)
    {
        bytes.resize(bytes.size() + n);
        return *this;
    }
    // Lets a whole chain of put() and pad() calls stand as the payload of an MhdItemIn. The result
    // is a copy, so the temporary Payload may end with the expression.
    operator Bytes() const { return bytes; }
};

// One header, relocated in memory.
class HeaderImage {
public:
    // The image holds one motion, 0x10. Relocation works in place on file_, and header_ and the
    // pointers from blocks() and frames() point into that buffer, so the image must outlive every
    // cursor set from it.
    explicit HeaderImage(const MhdHeaderIn& in) : file_(datagen::mhd_file_image(0x10, 0x10, {{0x10, in}}))
    {
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(relocate_mhd_data(file_.data(), file_.size(), "test"));
        const auto* head = reinterpret_cast<const MhdFileHeader*>(file_.data());
        const auto* table = rel_target<MhdMotionTable>(head->mot_table);
        // Entry 0 of the table's index leads to the header. Both the index and its entry are
        // relative references, hence the two rel_target steps.
        header_ = rel_target<MhdHeader>(rel_target<int32_t>(table->index)[0]);
    }
    const MhdBlockItem* blocks() const { return mhd_header_blocks(header_); }
    const MhdFrameItem* frames() const { return mhd_header_frames(header_); }

private:
    Bytes file_;
    const MhdHeader* header_ = nullptr;
};

// The caller lists only the real items. The entry of type -1 that ends a command list comes with
// the image, as the runner tests see when the cursor reaches it.
MhdHeaderIn with_blocks(std::vector<MhdItemIn> blocks)
{
    MhdHeaderIn in;
    in.blocks = std::move(blocks);
    return in;
}

MhdHeaderIn with_frames(std::vector<MhdItemIn> frames)
{
    MhdHeaderIn in;
    in.frames = std::move(frames);
    return in;
}

// Records what the hooks the frame commands fire were given.
struct HookLog {
    std::vector<int32_t> events;
    std::vector<MhdHitSummary> summaries;
    std::vector<MhdEffectEvent> effects;
    std::vector<RobImpl*> stunners;
    std::vector<int16_t> camera_values;
    std::vector<int32_t> hit_requests;

    // Shared body of the hooks below: the event number decides what the untyped argument is cast
    // to. Structures and numbers are copied out, so a test can compare them after the call has
    // returned; a stunner is kept as a pointer because its identity is what gets checked.
    static void on(void* object, void* argument, int32_t event)
    {
        auto* log = static_cast<HookLog*>(object);
        log->events.push_back(event);
        if (event == kHookHitSummary) log->summaries.push_back(*static_cast<MhdHitSummary*>(argument));
        if (event == kHookEffect) log->effects.push_back(*static_cast<MhdEffectEvent*>(argument));
        if (event == kHookStunGiven) log->stunners.push_back(static_cast<RobImpl*>(argument));
        if (event == kHookFightCamera) log->camera_values.push_back(*static_cast<int16_t*>(argument));
        if (event == kHookHitRequest) log->hit_requests.push_back(*static_cast<int32_t*>(argument));
    }
    // A hook callback gets only its object and its argument, not the event number, so each number
    // needs a function of its own. The numbers must agree with the kHook constants tested in on();
    // otherwise the event is counted but its argument is not recorded.
    static void on19(void* o, void* a) { on(o, a, 19); }
    static void on20(void* o, void* a) { on(o, a, 20); }
    static void on34(void* o, void* a) { on(o, a, 34); }
    static void on37(void* o, void* a) { on(o, a, 37); }
    static void on42(void* o, void* a) { on(o, a, 42); }
};

class MhdBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook table has to exist before anything is added to it. It is given the address of
        // log_, so the entries must be gone before the fixture is destroyed, which TearDown sees
        // to.
        hook_init();
        hook_add(19, &HookLog::on19, &log_, 0);
        hook_add(20, &HookLog::on20, &log_, 0);
        hook_add(34, &HookLog::on34, &log_, 0);
        hook_add(37, &HookLog::on37, &log_, 0);
        hook_add(42, &HookLog::on42, &log_, 0);
        rob_.player_index = 0;
        foe_.player_index = 1;
        rob_.chara_id = 3;
        // Character 5 is what the opponent masks of the items are tested against: 1u << 5 lets an
        // item through, 1u << 4 keeps it out.
        foe_.chara_id = 5;
        link_opponents(&rob_, &foe_);
        // With 40 frames the last one is 39. The clamped window starts, the open end of a hit
        // request and the frames left for a part window are all worked out from this.
        work().frame_count = 40.0f;
    }
    void TearDown() override { hook_term(); }

    MhdWork& work() { return rob_.state.mhd; }
    // Sets the mirror bit for good: no helper clears it. Tests therefore run their unmirrored
    // cases first.
    void mirror() { rob_.state.mot.motion_state_bits |= 0x08; }
    // Applies the blocks on top of whatever the work already holds. A test that wants a fresh
    // start calls restart() first.
    void blocks(const HeaderImage& image) { run_mhd_blocks(&work(), &rob_, image.blocks()); }
    // Points both the list start and the cursor at the image, then runs the frames in turn. Each
    // call thus replays its list from the first command, while flags, stuns and other results of
    // earlier calls stay. A temporary image lives only until play() returns, so a test that goes
    // on running from the cursor keeps its image in a variable.
    void play(const HeaderImage& image, std::vector<float> frames)
    {
        work().cmd_first = work().cmd_cursor = image.frames();
        for (float f : frames) run_mhd_frame_cmds(&work(), &rob_, f);
    }

    HookLog log_;
    RobImpl rob_;
    RobImpl foe_;
};

// ---- blocks ----

TEST_F(MhdBlockTest, EndOfMotionChoiceDrawsByWeight)
{
    // The weight is the last field. The 7 and the 3 before it come back as loop_motion and
    // loop_count, whichever entry is chosen.
    auto next = [](int16_t kind, int32_t motion, uint16_t weight) {
        return MhdItemIn{0, 0, Payload().put(kind).put<int16_t>(0).put(motion).put<int32_t>(1).put<int32_t>(7)
                                    .put<int32_t>(0).put<int16_t>(3).put(weight)};
    };
    // The weights add up to 4, so a draw modulo 4 of 0 falls to the first entry (weight 1), and 1,
    // 2 or 3 to the second (weight 3).
    const HeaderImage two(with_blocks({next(0, 100, 1), next(1, 200, 3)}));
    random_streams_create();
    // Find seeds whose first draw of stream 1 modulo 4 is 0 and is 1 to 3.
    for (uint32_t want : {0u, 1u}) {
        uint32_t seed = 1;
        // The search uses a generator of its own, so the draw is known before stream 1 is seeded
        // with the same number. A want of 1 stands for any remainder but 0.
        for (;; ++seed) {
            MtRandom r(seed);
            if ((r.next() % 4 == 0) == (want == 0)) break;
        }
        random_seed(seed, 1);
        work().restart();
        // Set again after restart() so that the walk sees 40 frames whatever restart() leaves
        // there.
        work().frame_count = 40.0f;
        blocks(two);
        EXPECT_EQ(work().next_kind, want == 0 ? 0 : 1);
        EXPECT_EQ(work().next_motion, want == 0 ? 100 : 200);
        EXPECT_EQ(work().loop_motion, 7);
        EXPECT_EQ(work().loop_count, 3);
    }
    // The last case runs without the random streams. Its only entry has weight 0, so there is
    // nothing to choose from and both fields stay at -1.
    random_streams_destroy();
    work().restart();
    blocks(HeaderImage(with_blocks({next(0, 100, 0)})));
    EXPECT_EQ(work().next_kind, -1);
    EXPECT_EQ(work().next_motion, -1);
}

// The camera block keeps its request for the hits of the motion; with bit 2 it also passes
// it to the fight camera at once.
TEST_F(MhdBlockTest, CameraBlockKeepsItsRequestAndBit2PassesItAtOnce)
{
    // The game camera is shared by the whole process. The test remembers whether one existed and
    // at the end destroys it only if it made it.
    const bool had_camera = get_game_camera() != nullptr;
    gamecam_create();
    GameCamera* cam = get_game_camera();
    cam->request_pending = 0;
    auto camera = [](uint32_t flags) {
        return MhdItemIn{81, 0, Payload().put(flags).put(0.5f).put(1.0f).put(-2.0f).put(30.0f).put(10.0f)};
    };
    blocks(HeaderImage(with_blocks({camera(0x1)})));
    EXPECT_EQ(work().camera[0], 1);
    float z;
    // The request is kept as raw 32-bit words, so the bits are copied into a float. Word 3 is the
    // offset's z, the same place it has in the payload.
    std::memcpy(&z, &work().camera[3], sizeof z);
    EXPECT_EQ(z, -2.0f);
    EXPECT_EQ(cam->request_pending, 0);  // a hit of the motion passes it
    work().restart();
    blocks(HeaderImage(with_blocks({camera(0x4 | 0x10)})));
    EXPECT_EQ(cam->request_pending, 1);
    EXPECT_EQ(cam->request.interest, 1);
    EXPECT_EQ(cam->request.hold_eye, 0);
    EXPECT_EQ(cam->request.offset[0], 0.5f);
    EXPECT_EQ(cam->request.offset[2], -2.0f);
    EXPECT_EQ(cam->request.frames, 30);
    EXPECT_EQ(cam->request.ease_frames, 10);
    // Clears the request this test caused, since a camera that was there before lives on into
    // later tests.
    cam->request_pending = 0;
    if (!had_camera) gamecam_destroy();
}

TEST_F(MhdBlockTest, FrameWindows)
{
    // Block 6 is window 0; 11 covers windows 2 to 4; 5 spreads three triples.
    const HeaderImage image(with_blocks({
        {6, 0, payload_s16({3, 50, 60})},         // start beyond the last frame: clamped to 39
        {7, 0, payload_s16({0, 5, -1})},          // value 0 and end -1 leave both as they are
        {11, 0, payload_s16({2, 4, 9})},
        {5, 0, payload_s16({1, 2, 0, 10, 11, 12, 20, 21, 22})},
        {42, 0, payload_s16({4, -1, 8})},
    }));
    // Later blocks overwrite earlier ones. Block 5 holds its values first, then the starts, then
    // the ends: (1, 10, 20) goes to window 1, (2, 11, 21) to windows 0 and 6, and (0, 12, 22) to
    // windows 2 to 4.
    blocks(image);
    const MhdWindow* w = work().windows;
    EXPECT_EQ(w[0].value, 2.0f);  // block 5 came later: (a2, b2, c2)
    EXPECT_EQ(w[0].start, 11.0f);
    EXPECT_EQ(w[0].end, 21.0f);
    EXPECT_EQ(w[6].start, 11.0f);
    EXPECT_EQ(w[1].value, 1.0f);
    EXPECT_EQ(w[1].start, 10.0f);
    EXPECT_EQ(w[1].end, 20.0f);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(w[i].value, 2.0f) << i;  // a3 = 0 keeps the value of block 11
        EXPECT_EQ(w[i].start, 12.0f) << i;
        EXPECT_EQ(w[i].end, 22.0f) << i;
    }
    // Block 42 is window 31. Its start of -1 is stored as given: only a start beyond the last
    // frame is shown to be changed.
    EXPECT_EQ(w[31].value, 4.0f);
    EXPECT_EQ(w[31].start, -1.0f);
    EXPECT_EQ(w[31].end, 8.0f);

    // The same two blocks without block 5 behind them, so that their own results can be seen. The
    // start of 50 becomes 39, while the end of 60 is left beyond the last frame.
    work().restart();
    work().frame_count = 40.0f;
    blocks(HeaderImage(with_blocks({{6, 0, payload_s16({3, 50, 60})}, {7, 0, payload_s16({0, 5, -1})}})));
    EXPECT_EQ(work().windows[0].start, 39.0f);
    EXPECT_EQ(work().windows[0].end, 60.0f);
    EXPECT_EQ(work().windows[1].value, 0.0f);
    EXPECT_EQ(work().windows[1].start, 5.0f);
    EXPECT_EQ(work().windows[1].end, -1.0f);
}

// The 32-byte payload of an attack block, also used behind the four leading bytes of the rearm
// commands. The constants 9, 11, 13 and 14 differ from each other, so a field read from the wrong
// place shows up.
Bytes attack_payload(int16_t kind2, uint16_t damage, uint16_t angle, int32_t flags)
{
    return Payload().put<int32_t>(9).put(kind2).put<int16_t>(4).put(damage).pad(2).put<int32_t>(11).put(angle)
        .put<int16_t>(0).put(flags).put<int32_t>(13).put<uint16_t>(14).pad(2);
}

TEST_F(MhdBlockTest, AttackBlockPlainAndMirrored)
{
    RobState& s = rob_.state;
    // The unmirrored pass has to come first, because mirror() cannot be undone. The restart() in
    // each pass lets attack_count be 1 both times.
    for (bool flip : {false, true}) {
        work().restart();
        s.action.drank_point = 25;  // (25 + 125) / 125 = 1.2
        s.action.hit_class = 0x55;
        s.action.hit_flags = 0x10;
        s.header.hit_extra[0] = 7;
        if (flip) mirror();
        blocks(HeaderImage(with_blocks({{3, 0, attack_payload(1, 50, 0x1000, 0x1)}})));
        EXPECT_EQ(work().has_attack, 1);
        EXPECT_EQ(work().attack_count, 1);
        EXPECT_EQ(work().damage, 50);
        EXPECT_EQ(work().damage_scaled, 60);
        EXPECT_EQ(work().attack_kind, 4);
        // Mirroring swaps the sides: kind 1 becomes 2, flag bit 0 becomes bit 1, and the angle is
        // negated in 16 bits, 0x10000 - 0x1000 = 0xF000.
        EXPECT_EQ(work().attack_kind2, flip ? 2 : 1);
        EXPECT_EQ(work().attack_angle, flip ? 0xF000 : 0x1000);
        EXPECT_EQ(work().attack_flags, flip ? 0x2 : 0x1);
        // The attribute set: the flag word low, the value word (13) high.
        EXPECT_EQ(s.head.attack.attribute, (uint64_t(13) << 32) | (flip ? 0x2u : 0x1u));
        // A new attack first moves the old hit class and hit flags to their prev_ copies and then
        // clears them. Commands that run before the attack starts still rely on the saved flags.
        EXPECT_EQ(s.action.prev_hit_class, 0x55u);
        EXPECT_EQ(s.action.prev_hit_flags, 0x10u);
        EXPECT_EQ(s.action.hit_class, 0u);
        EXPECT_EQ(s.header.hit_extra[0], 0u);
    }
    // Bit 0 of the old hit flags keeps the extra words.
    work().restart();
    s.action.hit_flags = 0x1;
    s.header.hit_extra[0] = 7;
    blocks(HeaderImage(with_blocks({{3, 0, attack_payload(1, 50, 0, 0)}})));
    EXPECT_EQ(s.header.hit_extra[0], 7u);
}

TEST_F(MhdBlockTest, DistanceDamage)
{
    RobState& s = rob_.state;
    // damage B 10 at 3.0, damage A (the attack block's) 30 at 1.0; middle 0: a straight line.
    auto run = [&](float distance, int16_t middle_damage, float point_b, float point_a) {
        // Block 3 stands before block 50 because damage A is the damage that the attack block
        // leaves in the work.
        work().restart();
        s.results.opponent_distance = distance;
        blocks(HeaderImage(with_blocks({{3, 0, attack_payload(1, 30, 0, 0)},
                                        {50, 0, Payload().put<int16_t>(10).put(middle_damage).put(point_b)
                                                    .put(2.5f).put(point_a)}})));
        return work().damage_scaled;
    };
    EXPECT_EQ(run(0.5f, 0, 3.0f, 1.0f), 30);
    EXPECT_EQ(run(4.0f, 0, 3.0f, 1.0f), 10);
    // Halfway between 1.0 and 3.0: 30 - (30 - 10) * 0.5 = 20.
    EXPECT_EQ(run(2.0f, 0, 3.0f, 1.0f), 20);
    // The straight line would give 15 at 2.5, so 16 shows that the middle point is used.
    EXPECT_EQ(run(2.5f, 16, 3.0f, 1.0f), 16);  // through the middle point
    EXPECT_EQ(run(2.0f, 0, 1.0f, 1.0f), 30);   // equal points: the first point's damage
    EXPECT_EQ(work().damage_alt, 10);
}

TEST_F(MhdBlockTest, TurnsReactionOverridesAndSingleValues)
{
    work().head_flags[0] = 0x100;
    mirror();
    const HeaderImage image(with_blocks({
        {54, 0, payload_s16({0x300})},
        {59, 0, payload_s16({0x200})},
        {73, 0, Payload().put<uint16_t>(2).put<uint16_t>(77).put<uint32_t>(0).put<uint8_t>(1).pad(3)},
        {73, 0, Payload().put<uint16_t>(3).put<uint16_t>(88).put<uint32_t>(1u << 4).put<uint8_t>(0).pad(3)},
        {73, 0, Payload().put<uint16_t>(4).put<uint16_t>(99).put<uint32_t>(1u << 5).put<uint8_t>(0).pad(3)},
        {73, 0, Payload().put<uint16_t>(20).put<uint16_t>(66).put<uint32_t>(0).put<uint8_t>(0).pad(3)},
        {83, 0, Payload().put<int32_t>(-1).put<int32_t>(5)},
        {60, 0, Bytes(40, 0)},  // a catch entry
        {64, 0, Payload().put(-0.5f)},
    }));
    // Must be set before the walk: block 83 gives motion -1, which stands for the current motion,
    // and b83_motion then takes 0x10. Its second field, 5, is not kept and b83_value is 0.
    work().motion_id = 0x10;
    blocks(image);
    // Mirrored turns are negated in 16 bits: 0x300 becomes 0xFD00, and 0x200 becomes 0xFE00.
    EXPECT_EQ(work().turn_angle, uint16_t(-0x300));
    EXPECT_EQ(work().turn_angle2, uint16_t(-0x200));
    EXPECT_EQ(work().reaction[2], 0);  // flag bit 0: only the alternative table
    EXPECT_EQ(work().reaction_alt[2], 77);
    EXPECT_EQ(work().reaction[3], 0);  // the opponent (5) is not in the mask
    EXPECT_EQ(work().reaction[4], 99);
    EXPECT_EQ(work().b83_motion, 0x10);
    EXPECT_EQ(work().b83_value, 0);
    // The whole word is compared: flag 71 (2 * 32 + 7) is set and no other flag from 64 to 95 is.
    EXPECT_EQ(work().flags[2], 0x80u);
    // The negative value of block 64 is not kept; it ends as 0.
    EXPECT_EQ(work().b64_value, 0.0f);
}

TEST_F(MhdBlockTest, WalkStopsAtAMissingPayloadAndSkipsEmptySlots)
{
    // Block 4 takes effect although 99 stands before it, so the walk goes past 99. Block 53 has no
    // payload and ends the walk, so block 69 is never reached and its value stays 0.
    const HeaderImage image(with_blocks({{43, 0, payload_s16({1})},
                                         {99, 0, payload_s16({1})},
                                         {4, 0, Payload().put(2.0f).put(3.0f)},
                                         {53, 0, {}},
                                         {69, 0, Payload().put<int32_t>(5)}}));
    blocks(image);
    EXPECT_EQ(work().speed_a, 2.0f);
    EXPECT_EQ(work().b69_value, 0);
}

// ---- the runner ----

TEST_F(MhdBlockTest, RunnerFiresReachedCommandsInOrder)
{
    const HeaderImage image(with_frames({
        {3, 9, Payload().put<int32_t>(40)},
        {3, 10, Payload().put<int32_t>(41)},
        {3, 11, Payload().put<int32_t>(42)},
    }));
    // Frame 10.7 reaches the commands of frames 9 and 10 but not 11. Command 3 sets a flag by
    // number: 40 is word 1, bit 8, since 40 = 32 + 8.
    play(image, {10.7f});
    EXPECT_TRUE(work().flags[1] & (1u << 8));
    EXPECT_TRUE(work().flags[1] & (1u << 9));
    EXPECT_FALSE(work().flags[1] & (1u << 10));
    EXPECT_EQ(work().cmd_cursor, image.frames() + 2);
    // Runs directly and not through play(), which would put the cursor back to the first command.
    run_mhd_frame_cmds(&work(), &rob_, 11.0f);
    EXPECT_TRUE(work().flags[1] & (1u << 10));
    // The cursor stays on the terminating entry, so later frames cannot run off the end of the
    // list.
    run_mhd_frame_cmds(&work(), &rob_, 30.0f);  // at the terminator: nothing more
    EXPECT_EQ(work().cmd_cursor->type, -1);
    work().rewind_frame_cmds();
    EXPECT_EQ(work().cmd_cursor, image.frames());
}

// Commands out of frame order: the runner stops at the first command of a later frame, and
// those behind it wait for it, then fire in list order however late.
TEST_F(MhdBlockTest, RunnerStopsAtTheFirstLaterFrameOfCommandsOutOfOrder)
{
    const HeaderImage image(with_frames({
        {3, 5, Payload().put<int32_t>(40)},
        {3, 12, Payload().put<int32_t>(41)},
        {3, 8, Payload().put<int32_t>(42)},
    }));
    play(image, {10.0f});
    EXPECT_TRUE(work().flags[1] & (1u << 8));
    EXPECT_FALSE(work().flags[1] & (1u << 10));
    EXPECT_EQ(work().cmd_cursor, image.frames() + 1);
    // The command of frame 8 fires four frames late here. Flag commands are not dropped for being
    // late, unlike the camera shake in the next test.
    run_mhd_frame_cmds(&work(), &rob_, 12.0f);
    EXPECT_TRUE(work().flags[1] & (1u << 9));
    EXPECT_TRUE(work().flags[1] & (1u << 10));
    EXPECT_EQ(work().cmd_cursor->type, -1);
}

TEST_F(MhdBlockTest, RunnerLatenessRule)
{
    // A sound-effect camera shake (8, skipped when late) and a flag command (3) at frame 5.
    const HeaderImage late(with_frames({{8, 5, Payload().put<int32_t>(0).put<int16_t>(7).pad(2)},
                                        {3, 5, Payload().put<int32_t>(3)}}));
    // At 3.0 neither command is reached. At 8.0 both are three frames late: the shake is dropped
    // and the flag is still set, flag 3 being 0x8 in word 0.
    play(late, {3.0f, 8.0f});
    EXPECT_TRUE(log_.camera_values.empty());
    EXPECT_TRUE(work().flags[0] & 0x8);
    // One frame late is still in time; at F <= 0 nothing is late.
    work().flags[0] = 0;
    // 6.9 is 1.9 past frame 5 and the shake still fires.
    play(late, {6.9f});
    EXPECT_EQ(log_.camera_values, std::vector<int16_t>{7});
    const HeaderImage at_zero(with_frames({{8, 0, Payload().put<int32_t>(0).put<int16_t>(9).pad(2)}}));
    log_.camera_values.clear();
    // A negative frame has not yet reached a command of frame 0, so nothing fires. This is
    // waiting, not lateness: the next run at 0.0 does fire it.
    play(at_zero, {-3.0f});
    EXPECT_TRUE(log_.camera_values.empty());
    play(at_zero, {0.0f});
    EXPECT_EQ(log_.camera_values, std::vector<int16_t>{9});
}

TEST_F(MhdBlockTest, RequestWordCodesAndFlagBitRange)
{
    struct Case {
        int16_t code;
        uint32_t before;
        uint32_t after;
    };
    // Code 0 replaces the word with bit 0, 1 clears bit 0 and 4 clears the word. 5, 12 and 15 set
    // bit code - 2, but 16 and 17 set bit code - 1, so bit 14 is passed over. 18 and -1 lie
    // outside the codes and leave the word alone.
    const Case cases[] = {{0, 0x30, 1}, {1, 0x3, 0x2}, {2, 0, 2}, {3, 0, 4}, {4, 0xFFFF, 0},
                          {5, 0, 8}, {12, 0, 1u << 10}, {15, 0, 1u << 13}, {16, 0, 1u << 15},
                          {17, 0, 1u << 16}, {18, 0x5, 0x5}, {-1, 0x5, 0x5}};
    for (const Case& c : cases) {
        work().request_word = c.before;
        play(HeaderImage(with_frames({{9, 0, payload_s16({c.code})}})), {0.0f});
        EXPECT_EQ(work().request_word, c.after) << c.code;
    }
    // Bits outside 0 to 127 are ignored.
    std::memset(work().flags, 0, sizeof(work().flags));
    play(HeaderImage(with_frames({{3, 0, Payload().put<int32_t>(128)}, {3, 0, Payload().put<int32_t>(-1)},
                                  {3, 0, Payload().put<int32_t>(127)}, {4, 0, Payload().put<int32_t>(200)}})),
         {0.0f});
    // Flag 128 must not wrap round to bit 0 of word 0. Flag 127 is the last valid one, bit 31 of
    // word 3.
    EXPECT_EQ(work().flags[0], 0u);
    EXPECT_EQ(work().flags[3], 0x80000000u);
}

// ---- stun, damage, requests ----

TEST_F(MhdBlockTest, OpponentStunsAndTheStunHook)
{
    // The fields are the stun, the hit flags that are needed, those that must be absent, and the
    // mask of opponent characters. A zero in any of the three sets no condition.
    auto stun20 = [](int16_t stun, uint32_t need, uint32_t not_bits, uint32_t mask) {
        return MhdItemIn{20, 0, Payload().put(stun).pad(2).put(need).put(not_bits).put(mask)};
    };
    play(HeaderImage(with_frames({stun20(12, 0, 0, 0)})), {0.0f});
    EXPECT_EQ(foe_.state.action.stun_frames, 12.0f);
    ASSERT_EQ(log_.stunners.size(), 1u);
    // The hook is given the fighter who deals the stun, not the one who receives it.
    EXPECT_EQ(log_.stunners[0], &rob_);
    // A negative stun ends as 0. The 12 frames from before are replaced, not reduced to 8.
    play(HeaderImage(with_frames({stun20(-4, 0, 0, 0)})), {0.0f});
    EXPECT_EQ(foe_.state.action.stun_frames, 0.0f);

    // Need and not against the hit flags; the opponent's character against the mask.
    rob_.state.action.hit_flags = 0x2;
    foe_.state.action.stun_frames = 0.0f;
    // Each of the three fails on one condition: 0x4 is not among the hit flags, 0x2 is there but
    // must not be, and the mask names character 4 while the opponent is 5.
    play(HeaderImage(with_frames({stun20(5, 0x4, 0, 0), stun20(6, 0, 0x2, 0), stun20(7, 0x2, 0, 1u << 4)})),
         {0.0f});
    EXPECT_EQ(foe_.state.action.stun_frames, 0.0f);
    play(HeaderImage(with_frames({stun20(8, 0x2, 0x1, 1u << 5)})), {0.0f});
    EXPECT_EQ(foe_.state.action.stun_frames, 8.0f);

    // While the attack starts after the command, the saved copy of the hit flags counts.
    work().has_attack = 1;
    work().attack_start = 10.0f;
    rob_.state.action.prev_hit_flags = 0x2000000;
    // With the current flags at 0, only the saved copy can let a command through. Command 23 comes
    // second and would leave 10, so a result of 9 shows that 22 was applied and 23 was not.
    rob_.state.action.hit_flags = 0;
    play(HeaderImage(with_frames({{22, 0, Payload().put<int16_t>(9).pad(2).put<uint32_t>(0)},
                                  {23, 0, Payload().put<int16_t>(10).pad(2).put<uint32_t>(0)}})),
         {0.0f});
    EXPECT_EQ(foe_.state.action.stun_frames, 9.0f);
}

TEST_F(MhdBlockTest, SelfDamageAndItsSummary)
{
    RobState& s = rob_.state;
    s.action.hit_count = 2;
    s.header.combo_word = 6;
    play(HeaderImage(with_frames({{11, 3, payload_s16({20})}})), {3.0f});
    EXPECT_EQ(s.action.hit_count, 3);
    EXPECT_EQ(s.action.damage, 20);
    EXPECT_EQ(s.action.stun_extra, 20.0f);
    EXPECT_EQ(s.action.damage_aux, 20);
    ASSERT_EQ(log_.summaries.size(), 1u);
    const MhdHitSummary& h = log_.summaries[0];
    EXPECT_EQ(h.partner, nullptr);
    EXPECT_EQ(h.rob, &rob_);
    // The summary carries the damage that was applied, so the vitality below is checked against it
    // and not against the 20 of the payload.
    EXPECT_EQ(h.damage, s.action.apply_damage);
    EXPECT_EQ(h.hit_count, 3);
    EXPECT_EQ(h.combo_word, 6);
    EXPECT_EQ(h.player, 1);  // no partner: the opponent's player index
    // The header keeps the same summary, byte for byte, that the hook was given.
    EXPECT_EQ(std::memcmp(s.header.hit_summary, &h, sizeof(h)), 0);
    EXPECT_TRUE(s.header.hit_info[9] & 0x80);
    EXPECT_EQ(rob_.vitality, 221 - h.damage);
}

TEST_F(MhdBlockTest, OwnStunAndHitRequest)
{
    RobState& s = rob_.state;
    work().head_word_b = 3;
    play(HeaderImage(with_frames({{10, 0, payload_s16({15})}})), {0.0f});
    EXPECT_EQ(s.action.stun_frames, 15.0f);
    EXPECT_TRUE(s.flags2 & 0x10);
    // Guarded: bit 14 of the action flags, bit 0 of the hit attribute and an attack kind of 4.
    work().head_flags[0] = 0x4000;
    s.action.received_flags = 1;
    work().attack_kind = 4;
    // The guard makes the command do nothing: the 15 frames from before stay and are not replaced
    // by 30.
    play(HeaderImage(with_frames({{10, 0, payload_s16({30})}})), {0.0f});
    EXPECT_EQ(s.action.stun_frames, 15.0f);

    // The request takes its start from the attack, 4, and not from the command's frame 0. An
    // attack end of -1 means no end, so the frame count of 40 is used. Mirroring negates the 2.5.
    work().attack_start = 4.0f;
    work().attack_end = -1.0f;
    mirror();
    play(HeaderImage(with_frames({{54, 0, Payload().put<int32_t>(1).put(2.5f).put<int32_t>(3).put<int32_t>(4)}})),
         {0.0f});
    EXPECT_EQ(work().hit_request.frame, 4.0f);
    EXPECT_EQ(work().hit_request.end, 40.0f);
    EXPECT_EQ(work().hit_request.b, -2.5f);
    EXPECT_EQ(log_.hit_requests, std::vector<int32_t>{0});
}

TEST_F(MhdBlockTest, AttackRequestClassFlags)
{
    RobState& s = rob_.state;
    // The 5.0 is the distance limit and 77 the value handed on to the slot. The last two words are
    // the class and a zero.
    auto request = [](uint32_t a, uint32_t b, uint32_t cls) {
        return MhdItemIn{18, 0, Payload().put(a).put(b).put<int32_t>(77).put<uint8_t>(1).pad(3).put(5.0f)
                                    .put(cls).put<uint32_t>(0)};
    };
    struct Case {
        uint32_t a, b, cls, want;
    };
    // Every expected word has 0x800 in it, and the bits of a or b choose the rest. The class shows
    // in the last row: with 0x8002 the 0x801 of the first row becomes 0x802.
    const Case cases[] = {{0x4, 0, 0, 0x801},      {0x400, 0, 0, 0x1800}, {0x40, 0, 0, 0x2800},
                          {0x100, 0, 0, 0x4800},   {0, 0x1, 0, 0x4800},   {0x4, 0, 0x8002, 0x802}};
    for (const Case& c : cases) {
        s.header.hittable_bits = 0xFFFFFFFFFFFFFFFFull;
        // An empty slot for each case, so that kind 5 can only come from the request just played.
        s.action.slots[4] = RobActionSlot{};
        play(HeaderImage(with_frames({request(c.a, c.b, c.cls)})), {0.0f});
        EXPECT_EQ(s.action.slots[4].kind, 5) << c.a;
        EXPECT_EQ(s.action.slots[4].request.flags, c.want) << c.a;
        EXPECT_EQ(s.action.slots[4].value, 77);
        EXPECT_EQ(work().last_request[0], c.a);
    }
    // Not hittable, or the opponent beyond the distance limit: no request.
    s.action.slots[4] = RobActionSlot{};
    // First bit 2 of the request is missing from the hittable bits, then it is present but the
    // distance of 6 exceeds the limit of 5. One check after both is enough, since either request
    // would have filled the slot.
    s.header.hittable_bits = 0x2;
    play(HeaderImage(with_frames({request(0x4, 0, 0)})), {0.0f});
    s.header.hittable_bits = 0x4;
    s.results.opponent_distance = 6.0f;
    play(HeaderImage(with_frames({request(0x4, 0, 0)})), {0.0f});
    EXPECT_EQ(s.action.slots[4].kind, 0);
}

TEST_F(MhdBlockTest, RearmingTheAttack)
{
    // Two leading int16_t values followed by a complete attack payload: the command reads its own
    // part and treats the rest as an attack block.
    Bytes rearm = Payload().put<int16_t>(2).put<int16_t>(3);
    const Bytes attack = attack_payload(1, 40, 0, 0);
    rearm.insert(rearm.end(), attack.begin(), attack.end());
    work().attack_count = 5;
    play(HeaderImage(with_frames({{34, 0, rearm}})), {0.0f});
    EXPECT_EQ(work().attack_count, 1);  // reset, then one attack block
    EXPECT_EQ(work().damage, 40);
    EXPECT_EQ(work().rearm_a, 2.0f);
    EXPECT_EQ(work().cmd_fired, 1);
    EXPECT_TRUE(work().flags[3] & 0x40000000u);
    rob_.state.action.hit_bits = 1;
    const HeaderImage count(with_frames({{35, 0, rearm}}));
    play(count, {0.0f});
    // Command 35 adds its attack to the count, 1 to 2, where command 34 started again from zero
    // and turned 5 into 1.
    EXPECT_EQ(work().attack_count, 2);
    EXPECT_EQ(work().cmd_fired, 1);
    run_mhd_frame_cmds(&work(), &rob_, 1.0f);
    EXPECT_EQ(work().cmd_fired, 0);  // cleared by every run
}

// ---- movement, placement and body parts ----

TEST_F(MhdBlockTest, MovementImpulseConditions)
{
    RobState& s = rob_.state;
    // Angles are 16-bit with 0x10000 as a full turn, so 0x4000 is a quarter turn and the speed of
    // 2.0 goes wholly into x. Conditions 6 fail while the hit flags are 0 and pass with 0x2000;
    // conditions 0 let the impulse through in any case.
    auto impulse = [](uint16_t conditions) {
        return MhdItemIn{7, 0, Payload().put<int16_t>(0x4000).pad(2).put(2.0f).put(10.0f).put(conditions).pad(2)};
    };
    play(HeaderImage(with_frames({impulse(6)})), {0.0f});
    EXPECT_EQ(s.place.velocity[0], 0.0f);
    s.action.hit_flags = 0x2000;
    play(HeaderImage(with_frames({impulse(6)})), {0.0f});
    EXPECT_NEAR(s.place.velocity[0], 2.0f, 1e-5f);
    EXPECT_NEAR(s.place.velocity[1], 10.0f * 0.0029944447f, 1e-7f);
    EXPECT_NEAR(s.place.velocity[2], 0.0f, 1e-5f);
    EXPECT_TRUE(s.flags0 & kRobAirborne);
    mirror();
    play(HeaderImage(with_frames({impulse(0)})), {0.0f});
    EXPECT_NEAR(s.place.velocity[0], -2.0f, 1e-5f);
    // Command 30 works without a payload and stops the movement.
    play(HeaderImage(with_frames({{30, 0, {}}})), {0.0f});
    EXPECT_EQ(s.place.velocity[0], 0.0f);
}

// The payload holds the end frame, the flags, the least and greatest reach, and then the offset
// with x first and the offset argument as its z.
MhdItemIn placement(int16_t end, uint8_t flags, float min, float max, float offset, float x = 0.0f)
{
    return MhdItemIn{17, 0, Payload().put(end).put(flags).pad(1).put(min).put(max).put(x).put(0.0f).put(offset)
                                .put(0.0f)};
}

TEST_F(MhdBlockTest, PlacementReach)
{
    RobState& s = rob_.state;
    s.shape.wall_range[0] = 4.5f;
    play(HeaderImage(with_frames({placement(10, 0x2, 0.5f, 2.0f, 0.2f)})), {0.0f});
    EXPECT_EQ(work().target_mode, 0);
    // The wall distance of 0.6 less the offset of 0.2 is 0.4, which is under the least reach, so
    // the target lies at 0.5.
    s.shape.wall_range[0] = 0.6f;
    play(HeaderImage(with_frames({placement(10, 0x2, 0.5f, 2.0f, 0.2f)})), {0.0f});
    EXPECT_EQ(work().target_mode, 1);
    EXPECT_NEAR(work().target[2], 0.5f, 1e-6f);  // facing 0: straight ahead along z
    EXPECT_EQ(work().target_end, 10.0f);
    s.shape.wall_range[2] = 3.0f;
    play(HeaderImage(with_frames({placement(12, 0x4, 0.5f, 2.0f, 0.2f)})), {0.0f});
    EXPECT_NEAR(work().target[2], -2.0f, 1e-5f);  // behind, capped at max

    // Relative to the opponent, who stands on the fighter's position: a zero-length offset
    // stays zero, and with flag bit 3 the move takes at least one frame.
    s.results.opponent_distance = 1.0f;
    s.mot.motion_frame = 20.0f;
    work().move_frames[2] = 0.0f;
    // The end frame 5 is already behind motion frame 20, and the offset has no length. Both would
    // lead to a division by zero or a NaN, which the checks below would find in the target or the
    // velocity.
    play(HeaderImage(with_frames({placement(5, 0x1 | 0x8, 0.0f, 3.0f, 0.0f)})), {0.0f});
    EXPECT_EQ(work().target_mode, 2);
    EXPECT_FALSE(std::isnan(work().target[0]));
    EXPECT_FALSE(std::isnan(s.place.velocity[0]));
    // Beyond max with flag bit 5 and no bit 3: nothing happens.
    work().target_mode = 0;
    s.results.opponent_distance = 5.0f;
    play(HeaderImage(with_frames({placement(5, 0x1 | 0x20, 0.0f, 3.0f, 0.0f, 1.0f)})), {0.0f});
    EXPECT_EQ(work().target_mode, 0);
    // Otherwise the reach is max - offset.
    play(HeaderImage(with_frames({placement(5, 0x1, 0.0f, 3.0f, 0.5f, 10.0f)})), {0.0f});
    EXPECT_EQ(work().target_mode, 2);
    // The offset of 10 is cut to 3.0 - 0.5 = 2.5. The length is compared, so the check does not
    // depend on the fighter's facing.
    EXPECT_NEAR(std::hypot(work().target[0], work().target[2]), 2.5f, 1e-4f);
}

TEST_F(MhdBlockTest, VerticalRateLimbsAndPartWindows)
{
    // Command 28 at frame 6 with end 5: one frame, not a division by zero.
    play(HeaderImage(with_frames({{28, 6, payload_s16({5})}})), {6.0f});
    EXPECT_EQ(work().target_mode, 3);
    EXPECT_FLOAT_EQ(work().target[1], -0.35f);

    auto limb = [](uint16_t slot, int16_t bone) {
        return MhdItemIn{29, 2, Payload().put<int16_t>(3).put(slot).put<int16_t>(2).put(bone).put(1.0f).put(2.0f)
                                    .put(3.0f).put<int16_t>(9).pad(2).put(4.0f).put(5.0f).put(6.0f).put(7.0f)
                                    .put(8.0f).put(9.0f).put<int16_t>(0).pad(2).put<uint32_t>(0)};
    };
    mirror();
    // Mirrored, slot 0 goes to slot 1 and the x values change sign, in the offset and in the
    // limits alike. Slot 4 is outside the four slots and must be ignored, so every other slot
    // keeps mode -1. The start is the command's own frame, 2.
    play(HeaderImage(with_frames({limb(0, 3), limb(4, 3)})), {2.0f});
    EXPECT_EQ(work().limbs[0].mode, -1);
    EXPECT_EQ(work().limbs[1].mode, 2);
    EXPECT_EQ(work().limbs[1].ref_kind, 4);
    EXPECT_EQ(work().limbs[1].offset[0], -1.0f);
    EXPECT_EQ(work().limbs[1].max[0], -7.0f);
    EXPECT_EQ(work().limbs[1].axes, 9);
    EXPECT_EQ(work().limbs[1].start, 2.0f);
    for (int i = 2; i < 4; ++i) EXPECT_EQ(work().limbs[i].mode, -1);

    rob_.state.mot.motion_frame = 35.0f;
    play(HeaderImage(with_frames({{32, 0, Payload().put<int16_t>(10).pad(2).put<uint32_t>(0x10).put(0.5f)
                                              .put<uint32_t>(0x2)}})),
         {0.0f});
    // The part mask 0x10 is bit 4, which the mirroring turns into part 9. The last word, 0x2,
    // picks set 1, so set 0 is left alone. The 10 frames asked for are cut to those the motion has
    // left.
    EXPECT_EQ(work().part_windows[1][9].active, 1);
    EXPECT_EQ(work().part_windows[1][9].value, 0.5f);
    EXPECT_EQ(work().part_windows[1][9].frames, 4.0f);  // 40 - 1 - 35 frames left
    EXPECT_EQ(work().part_windows[1][4].active, 0);
    EXPECT_EQ(work().part_windows[0][9].active, 0);
}

TEST_F(MhdBlockTest, SideStep)
{
    RobState& s = rob_.state;
    // The command reads the opponent from prev_state, so the test sets the position there. The
    // opponent stands two units ahead and is turned half round, 0x8000, to face the fighter.
    foe_.prev_state.place.position[2] = 2.0f;
    foe_.prev_state.place.facing = int16_t(0x8000);
    foe_.prev_state.place.body_facing = int16_t(0x8000);
    work().head_flags[3] = 1u << 21;  // bit 117
    play(HeaderImage(with_frames({{52, 0, payload_s16({6})}})), {0.0f});
    const RobSideStep& step = s.header.side_step;
    // 60 degrees off the opponent's line: not behind the opponent.
    EXPECT_NEAR(std::hypot(step.point[0], step.point[2] - 2.0f), 1.0f, 1e-5f);
    EXPECT_EQ(step.frames, 6.0f);
    EXPECT_EQ(step.active, 1);
    // The opponent in a state that excludes side steps: the record is kept as it was.
    foe_.prev_state.mhd.flags[0] = 0x800;
    // 99 is a marker: any new record would put 6 here, as above.
    s.header.side_step.frames = 99.0f;
    play(HeaderImage(with_frames({{52, 0, payload_s16({6})}})), {0.0f});
    EXPECT_EQ(s.header.side_step.frames, 99.0f);
}

TEST_F(MhdBlockTest, StanceOutsideTheTableIsIgnored)
{
    rob_.set_chara(0, 0);
    rob_.state.action.kamae = 0;
    // No motion table is loaded in this test, so 200 must be refused without a stance record being
    // looked up, and kamae stays 0.
    play(HeaderImage(with_frames({{26, 0, Payload().put<uint8_t>(200).pad(3)}})), {0.0f});
    EXPECT_EQ(rob_.state.action.kamae, 0);
}

// With the sample common table (two stances), a stance of the table is taken with
// the character's stance record; the next one is not.
TEST(MhdStance, AStanceOfTheTableTakesItsRecord)
{
    MotionRoot root;
    // The files must be in place before start() loads them, and the table is read only once
    // settle() sees that its loading has ended.
    root.put_sample_files();
    root.put("rom/rob/rob_mot_tbl.bin", datagen::sample_rob_mot_tbl());
    ASSERT_TRUE(root.start());
    MotionRoot::settle([] { return is_rob_mot_tbl_loading(); });
    // Two stances means that 0 and 1 are valid and 2 is the first one refused. The cases below
    // depend on it, so the test stops here if the count differs.
    ASSERT_EQ(get_cmn_kamae_count(20), 2);
    RobImpl rob;
    RobImpl foe;
    rob.set_chara(20, 0);
    link_opponents(&rob, &foe);
    MhdWork& w = rob.state.mhd;
    // The order matters: stance 2 is tried while the fighter holds 1, so a refusal (1 stays) can
    // be told from a fall back to 0.
    for (const auto& [stance, taken] : {std::pair<uint8_t, uint8_t>{1, 1}, {2, 1}, {0, 0}}) {
        const HeaderImage image(with_frames({{26, 0, Payload().put<uint8_t>(stance).pad(3)}}));
        w.cmd_first = w.cmd_cursor = image.frames();
        run_mhd_frame_cmds(&w, &rob, 0.0f);
        EXPECT_EQ(rob.state.action.kamae, taken) << int(stance);
        ASSERT_NE(rob.state.action.kamae_record, nullptr) << int(stance);
        // The pointers are compared, not the contents: the fighter refers to the record in the
        // character's own table row. After the refused stance 2 this is still the record of stance
        // 1.
        EXPECT_EQ(rob.state.action.kamae_record, get_chara_data_row(20)->kamae_records[taken]) << int(stance);
        EXPECT_EQ(rob.state.action.kamae_record->kind, 0) << int(stance);
    }
}

}  // namespace
