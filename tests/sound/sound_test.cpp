// The sound layer over the host's stand-in engine: queueing by port and name, the cue-player
// pool with its take-over, stops, volumes and port switches, cue sheets, the stream players with
// their levels and fades, and suspension.
#include <string>

#include "tests/sound/sound_root.h"

namespace {

using SoundLayer = SoundRoot;

// Each test drives the layer through its public calls and checks both ends: the layer's own slots,
// read through get_sound_system and get_sound_streams, and the call log and player states kept by
// media_. Cue tests load a sheet, queue requests, run frames and then look, because a request
// turns into a busy player in idle_sound and not in the play call. Stream tests put a file under
// the media path and follow one port over the next frames. The id returned by a play call ties the
// two ends together: player_of finds the slot that carries it, skipping slots whose cue is empty.
const SoundPlayerSlot* player_of(uint32_t id)
{
    for (const SoundPlayerSlot& p : get_sound_system()->players)
        if (!p.cue.empty() && p.id == id) return &p;
    return nullptr;
}

// A plain TEST without the fixture, so no module has been started and there is no sound system. It
// relies on earlier tests having taken theirs down. The last three calls have no result to check;
// they only have to return.
TEST(SoundLayerAbsent, EverythingAnswersNeutrally)
{
    EXPECT_EQ(get_sound_system(), nullptr);
    EXPECT_EQ(play_sound("x"), 0u);
    EXPECT_FALSE(sound_is_ready());
    EXPECT_FALSE(play_sound_stream(0, "a.adx", false));
    EXPECT_FALSE(load_sound_cuesheet("rom/sound/a.csb"));
    // The neutral volume is 0, not the full volume that a port of a ready layer starts with.
    EXPECT_EQ(get_sound_port_volume(1), 0.0f);
    idle_sound();
    pause_sound_all(true);
    stop_sound_all();
}

// Unlike the fixture's SetUp, this root starts without set_media, so init_sound finds no engine.
// The calls then give the same answers as with no module at all.
TEST(SoundLayerWithoutEngine, StaysNotReady)
{
    MotionRoot root;
    ASSERT_TRUE(root.start());
    init_sound();
    EXPECT_FALSE(sound_is_ready());
    EXPECT_EQ(play_sound("x"), 0u);
    EXPECT_FALSE(load_sound_cuesheet("rom/sound/a.csb"));
    EXPECT_FALSE(play_sound_stream(0, "a.adx", false));
    idle_sound();
}

// A request is refused while the same cue is still queued on the same port. Ids show it: port 1
// gets 1, the repeat gets 0 and uses up no id, port 2 gets 2, and after the frame has emptied the
// queue the next request gets 3.
TEST_F(SoundLayer, ACueIsQueuedOncePerFrameAndEachRequestGetsAPlayer)
{
    load_sheet("rom/sound/se_x.csb", "rom/adx2_/se_x.acb", {"x"});
    const uint32_t first = play_sound("x");
    // Ids start at 1, which leaves 0 free to mean that nothing was queued.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(play_sound("x"), 0u);
    EXPECT_EQ(play_sound_port(2, "x"), 2u);  // another port queues its own
    frames(1);
    EXPECT_EQ(playing("x"), 2);
    EXPECT_EQ(play_sound("x"), 3u);
    frames(1);
    // A repeat in a later frame takes a further player and does not restart the one already
    // sounding: two players from the first frame plus one.
    EXPECT_EQ(playing("x"), 3);
    EXPECT_EQ(calls("sound_player_start x"), 3);
    EXPECT_TRUE(is_sound_id_playing(first));
    EXPECT_FALSE(is_sound_id_playing(0));
    EXPECT_TRUE(is_sound_playing("x"));
    EXPECT_FALSE(is_sound_playing_port(4, "x"));
    // The reference points at the pool slot itself, so the two addresses must be equal.
    EXPECT_EQ(get_sound_player_ref_id(first)->slot, player_of(first));

    // A cue no registered sheet holds does not sound: its player is freed again.
    play_sound("nowhere");
    // The first frame gives the request a player, the second finds it silent and empties the slot.
    // A cue name in a slot is therefore no proof that the sound is heard.
    frames(1);
    EXPECT_EQ(playing("nowhere"), 1);
    frames(1);
    EXPECT_EQ(playing("nowhere"), 0);

    // After the largest id comes 1.
    get_sound_system()->next_id = 0xffffffffu;
    // Ids are handed out when a request is queued, before the engine sees the name, so a cue
    // without a sheet serves here. The step after 0xffffffff passes over 0, since 0 means failure.
    EXPECT_EQ(play_sound_port(3, "y"), 0xffffffffu);
    EXPECT_EQ(play_sound_port(4, "y"), 1u);
}

// Valid ports are 0 to 5. The loop takes the values just outside that range and one further up.
TEST_F(SoundLayer, PortsOutsideTheSixAndEmptyNamesQueueNothing)
{
    for (int32_t port : {-1, 6, 7}) {
        EXPECT_EQ(play_sound_port(port, "x"), 0u) << port;
        set_sound_port_volume(port, 0.5f);
        // This is the answer for an unknown port; the 0.5 set a line earlier was not kept.
        EXPECT_EQ(get_sound_port_volume(port), 0.0f) << port;
        disable_sound_port(port);
        stop_sound_port(port);
        // An unknown port gives true here although the play call gives 0, so this result cannot be
        // used to check a port number.
        EXPECT_TRUE(stop_sound_port_name(port, "x"));
        EXPECT_FALSE(is_sound_playing_port(port, "x"));
    }
    EXPECT_EQ(play_sound(nullptr), 0u);
    EXPECT_EQ(play_sound(""), 0u);
    // A refused call must not leave a half-filled request behind, so the whole queue is looked at
    // after the bad ports and the empty names.
    for (int32_t slot = 0; slot < kSoundRequestCount; ++slot) EXPECT_TRUE(sound_request_slot_is_free(slot));

    disable_sound_port(3);
    // Reading the output also empties it. This call drops earlier lines so that the next
    // comparison sees the one message alone.
    MotionRoot::output();
    EXPECT_EQ(play_sound_port(3, "x"), 0u);
    EXPECT_EQ(MotionRoot::output(), "play_sound(): port is disable.(3)\n");
    enable_sound_port(3);
    EXPECT_NE(play_sound_port(3, "x"), 0u);
}

// The pool is filled with kSoundPlayerCount different cues in one frame, then asked twice for one
// more. "z" is in the sheet from the start but is not played until the pool is full and holds no
// player of that name.
TEST_F(SoundLayer, AFullPoolCutsTheOldestOfTheSameCueElseTheOldestOfAll)
{
    std::vector<std::string> cues{"z"};
    for (int i = 0; i < kSoundPlayerCount; ++i) cues.push_back("c" + std::to_string(i));
    load_sheet("rom/sound/se_c.csb", "rom/adx2_/se_c.acb", cues);
    for (int i = 0; i < kSoundPlayerCount; ++i) play_sound(("c" + std::to_string(i)).c_str());
    frames(1);
    MotionRoot::output();

    const uint32_t again = play_sound("c7");
    frames(1);
    // The first line names the cue that found no free player, the second the cue that was cut. An
    // old "c7" gives way to the new one, so its count stays 1 and "c0", although older, plays on.
    EXPECT_EQ(MotionRoot::output(), "idle_sound(): port empty.(c7)\nidle_sound(): port overwrite.(c7)\n");
    EXPECT_EQ(playing("c7"), 1);
    EXPECT_NE(player_of(again), nullptr);
    EXPECT_EQ(playing("c0"), 1);

    play_sound("z");
    frames(1);
    // No player holds "z", so the choice falls on the oldest of all. That is "c0", which was
    // queued first.
    EXPECT_EQ(MotionRoot::output(), "idle_sound(): port empty.(z)\nidle_sound(): port overwrite.(c0)\n");
    EXPECT_EQ(playing("c0"), 0);
    EXPECT_EQ(playing("z"), 1);
}

// One sequence in which later checks build on earlier sounds: "a" on port 0 gets id 1 and has to
// survive up to the last step, where player_of(1) is used for its volume and the port switch ends
// it.
TEST_F(SoundLayer, StopsVolumesAndPorts)
{
    load_sheet("rom/sound/se_s.csb", "rom/adx2_/se_s.acb", {"a", "b", "x", "y"});
    play_sound_port(0, "a");
    play_sound_port(1, "b");
    frames(1);
    // No frame runs between these two requests and stop_sound_all, so the stop meets both sounding
    // players and requests still in the queue.
    play_sound_port(0, "x");
    play_sound_port(2, "x");
    // Port 0 keeps its sound and its queued request.
    stop_sound_all();
    // A stop is not checked at once: the slots get three frames to empty. The first of them also
    // starts the "x" left in port 0's queue.
    frames(3);
    EXPECT_EQ(playing("b"), 0);
    EXPECT_TRUE(is_sound_playing_port(0, "a"));
    EXPECT_TRUE(is_sound_playing_port(0, "x"));
    EXPECT_FALSE(is_sound_playing_port(2, "x"));

    // stop_sound stops the lower slot of two and empties the queued requests of the cue.
    play_sound("y");
    frames(1);
    const uint32_t later = play_sound("y");
    frames(1);
    // This third "y" is still queued when stop_sound comes. Had it stayed in the queue, the frames
    // below would start it and the count would be 2 instead of 1.
    play_sound("y");
    EXPECT_TRUE(stop_sound("y"));
    frames(3);
    EXPECT_EQ(playing("y"), 1);
    EXPECT_NE(player_of(later), nullptr);

    // Volumes: the port's volume into its busy players, times their own, clamped.
    const SoundPlayerSlot* y = player_of(later);
    // play_sound without a port uses port 1, so this reaches "y": 0.5 times its own 1.0 gives 0.5.
    // "a" on port 0 keeps 1.0.
    set_sound_port_volume(1, 0.5f);
    EXPECT_EQ(media_.sound_player_volume(y->player), 0.5f);
    EXPECT_EQ(media_.sound_player_volume(player_of(1)->player), 1.0f);  // "a" on port 0
    // Port volumes are held to 0 to 1: 2.0 is stored as 1.0 and -1.0 below as 0.0. The busy
    // players follow without a frame in between.
    set_sound_volume_all(2.0f);
    EXPECT_EQ(get_sound_port_volume(4), 1.0f);
    EXPECT_EQ(media_.sound_player_volume(y->player), 1.0f);
    set_sound_volume_all(-1.0f);
    EXPECT_EQ(get_sound_port_volume(0), 0.0f);
    EXPECT_EQ(media_.sound_player_volume(player_of(1)->player), 0.0f);
    set_sound_volume_all(0.25f);
    // The volume was set before this sound existed, so a player must also take its port's volume
    // when it starts, not just when the volume changes.
    const uint32_t quiet = play_sound_port(3, "b");
    frames(1);
    EXPECT_EQ(media_.sound_player_volume(player_of(quiet)->player), 0.25f);

    // By id; disabling a port stops it.
    EXPECT_TRUE(stop_sound_id(quiet));
    // This reaches port 0 as well, which stop_sound_all leaves alone, so "a" ends here.
    disable_sound_port_all();
    frames(3);
    EXPECT_EQ(playing("a"), 0);
    EXPECT_EQ(playing("b"), 0);
}

// Slots fill in order and the test counts on it: 0 holds se_cs, 1 the nested path, 2 the damaged
// sheet, 3 to 15 the sheets s3 to s15. Slot 9 is therefore s9, and once released it is the one
// free slot for the missing file.
TEST_F(SoundLayer, CueSheetsAreReadUnderTheirFileNamesAndReleaseSilencesAll)
{
    // The layer is asked for rom/sound/se_cs.csb but reads this path: the folder "sound" becomes
    // "adx2_" and the ending .csb becomes .acb.
    root_.put("rom/adx2_/se_cs.acb", datagen::cue_sheet_image({"button05_04"}));
    EXPECT_TRUE(load_sound_cuesheet("rom/sound/se_cs.csb"));
    // True means the read is still running. False means it has finished, but also that the name is
    // unknown, as checked below, so get_sound_cuesheet_loaded is needed to tell the two apart.
    EXPECT_TRUE(load_sound_cuesheet_wait("rom/sound/se_cs.csb"));
    settle_sheet("rom/sound/se_cs.csb");
    EXPECT_FALSE(load_sound_cuesheet_wait("rom/sound/se_cs.csb"));
    ASSERT_NE(get_sound_cuesheet_handle(0), nullptr);
    EXPECT_STREQ(get_sound_cuesheet_name(0), "rom/sound/se_cs.csb");
    EXPECT_TRUE(get_sound_cuesheet_loaded(0));
    // A name that already has a slot is refused, even with its read finished.
    EXPECT_FALSE(load_sound_cuesheet("rom/sound/se_cs.csb"));
    EXPECT_FALSE(load_sound_cuesheet(nullptr));
    EXPECT_FALSE(load_sound_cuesheet(""));
    EXPECT_FALSE(load_sound_cuesheet_wait("rom/sound/unknown.csb"));
    EXPECT_FALSE(release_sound_cuesheet("rom/sound/unknown.csb"));
    EXPECT_FALSE(release_sound_cuesheet(nullptr));

    // Only the first "/sound/" is replaced.
    load_sheet("rom/sound/a/sound/b.csb", "rom/adx2_/a/sound/b.acb", {"deep"});
    EXPECT_NE(get_sound_cuesheet_handle(1), nullptr);
    // A damaged sheet is loaded without an engine sheet, holding nothing, and is the fatal data
    // error naming it (let go on here for the rest of the test).
    const size_t blocks = media_.live_blocks();
    root_.put("rom/adx2_/bad.acb", {'j', 'u', 'n', 'k'});
    ASSERT_TRUE(load_sound_cuesheet("rom/sound/bad.csb"));
    settle_sheet("rom/sound/bad.csb");
    EXPECT_TRUE(get_sound_cuesheet_loaded(2));
    // Loaded says that the read is over, not that cues can be played. A caller that needs the
    // sheet has to test the handle.
    EXPECT_EQ(get_sound_cuesheet_handle(2), nullptr);
    // The count was taken before the damaged file was read, so equal numbers mean that its buffer
    // was given back.
    EXPECT_EQ(media_.live_blocks(), blocks);
    EXPECT_EQ(BootModule::take_data_error(), "rom/adx2_/bad.acb");

    // Sixteen slots.
    for (int i = 3; i < kSoundCueSheetCount; ++i) {
        const std::string name = "s" + std::to_string(i);
        load_sheet("rom/sound/" + name + ".csb", "rom/adx2_/" + name + ".acb", {name});
    }
    MotionRoot::output();
    // No such file exists in the root, yet nothing about a file is reported: the call fails for
    // want of a slot.
    EXPECT_FALSE(load_sound_cuesheet("rom/sound/s16.csb"));
    EXPECT_EQ(MotionRoot::output(), "load_sound_cuesheet(): port empty.(rom/sound/s16.csb)\n");

    // Releasing any sheet silences every port at once.
    play_sound_port(0, "button05_04");
    // The three cues come from three sheets other than s9, and one plays on port 0, so the release
    // below has to silence more than its own sheet and more than stop_sound_all does.
    play_sound_port(2, "deep");
    play_sound_port(4, "s5");
    frames(1);
    EXPECT_EQ(playing("deep"), 1);
    EXPECT_TRUE(release_sound_cuesheet("rom/sound/s9.csb"));
    // No frame lies between the release and this check. The players are cut inside the call, one
    // "sound_player_stop_now" for each of the three busy ones.
    EXPECT_EQ(playing("button05_04") + playing("deep") + playing("s5"), 0);
    EXPECT_EQ(calls("sound_player_stop_now"), 3);
    EXPECT_EQ(get_sound_cuesheet_name(9), nullptr);

    // A missing file completes as loaded without a sheet (the file layer stops on it).
    ASSERT_TRUE(load_sound_cuesheet("rom/sound/missing.csb"));
    settle_sheet("rom/sound/missing.csb");
    EXPECT_FALSE(load_sound_cuesheet_wait("rom/sound/missing.csb"));
    EXPECT_TRUE(get_sound_cuesheet_loaded(9));
    EXPECT_EQ(get_sound_cuesheet_handle(9), nullptr);
}

// A cue and a stream are left sounding and a sheet loaded, so that the stop has something of each
// kind to give back.
TEST_F(SoundLayer, StopLeavesTheEngineWithoutPlayersSheetsOrBlocks)
{
    load_sheet("rom/sound/se_x.csb", "rom/adx2_/se_x.acb", {"x"});
    play_sound("x");
    put_stream("rom/sound/bgm/a.adx");
    play_sound_stream(0, "rom/sound/bgm/a.adx", false);
    frames(2);
    // The engine's players belong to the pool and the stream ports, not to single sounds: one cue
    // and one stream are in use, yet the full number is live.
    EXPECT_EQ(media_.live_players(), size_t(kSoundPlayerCount + kSoundStreamPortCount));
    EXPECT_EQ(media_.live_cuesheets(), 1u);
    root_.stop();
    EXPECT_EQ(media_.live_players(), 0u);
    EXPECT_EQ(media_.live_cuesheets(), 0u);
    EXPECT_EQ(media_.live_blocks(), 0u);
}

TEST_F(SoundLayer, SuspensionPausesBusyPlayersOnceAndLeavesStreams)
{
    load_sheet("rom/sound/se_p.csb", "rom/adx2_/se_p.acb", {"a", "b", "q"});
    put_stream("rom/sound/bgm/a.adx");
    play_sound_stream(0, "rom/sound/bgm/a.adx", false);
    play_sound_port(0, "a");
    play_sound_port(3, "b");
    frames(2);
    // Starting the log afresh lets the counts below cover the two pause calls alone.
    media_.clear_calls();
    pause_sound_all(true);
    // One call each for "a" and "b". Idle slots get none, and the stream on port 0 stays unpaused.
    EXPECT_EQ(calls("sound_player_pause 1"), 2);
    EXPECT_EQ(media_.sound_player_is_paused(get_sound_streams()->slots[0].player), 0);
    // The service goes on: a cue queued meanwhile starts.
    const uint32_t q = play_sound("q");
    frames(1);
    ASSERT_NE(player_of(q), nullptr);
    EXPECT_EQ(media_.sound_player_is_paused(player_of(q)->player), 0);
    pause_sound_all(false);
    // Resuming goes to the players busy now, not to those paused before: "a", "b" and also "q",
    // which was not paused.
    EXPECT_EQ(calls("sound_player_pause 0"), 3);
    for (const SoundPlayerSlot& p : get_sound_system()->players) {
        if (p.player) {
            EXPECT_EQ(media_.sound_player_is_paused(p.player), 0);
        }
    }
}

// The table of attached names has kSoundAttachedNames entries. "c0" to "c7" fill it, "c8" is
// refused, and it fits once "c3" has been detached and its entry is free.
TEST_F(SoundLayer, NamedControlsVolumesAndReferences)
{
    load_sheet("rom/sound/se_x.csb", "rom/adx2_/se_x.acb", {"x"});
    const uint32_t id = play_sound("x");
    frames(1);
    SoundPlayerRef* ref = get_sound_player_ref_id(id);
    ASSERT_NE(ref, nullptr);
    // A lookup by name alone finds the sound on port 1, where play_sound put it; the same name on
    // port 2 finds nothing.
    EXPECT_EQ(get_sound_player_ref("x"), ref);
    EXPECT_EQ(get_sound_player_ref_port(2, "x"), nullptr);
    EXPECT_EQ(get_sound_player_ref_id(0), nullptr);

    for (int i = 0; i < kSoundAttachedNames; ++i) EXPECT_TRUE(ref->attach_control(("c" + std::to_string(i)).c_str()));
    EXPECT_FALSE(ref->attach_control("c0"));  // already attached
    EXPECT_FALSE(ref->attach_control("c8"));  // no entry left
    EXPECT_FALSE(ref->attach_control(nullptr));
    EXPECT_TRUE(ref->set_control_value("c3", 0.5f));
    EXPECT_FALSE(ref->set_control_value("c8", 0.5f));
    EXPECT_TRUE(ref->detach_control("c3"));
    EXPECT_FALSE(ref->detach_control("c3"));
    EXPECT_FALSE(ref->is_control_attached("c3"));
    EXPECT_TRUE(ref->attach_control("c8"));
    EXPECT_TRUE(ref->is_control_attached("c8"));

    // The sound's own volume times its port's.
    set_sound_port_volume(1, 0.5f);
    EXPECT_TRUE(ref->set_volume(0.5f));
    // 0.5 of the port times 0.5 of the sound gives 0.25.
    EXPECT_EQ(media_.sound_player_volume(ref->slot->player), 0.25f);
    EXPECT_TRUE(ref->set_parameter(2.0f));
    // A reference without a slot answers false to these calls instead of following the null
    // pointer.
    SoundPlayerRef none{nullptr};
    EXPECT_FALSE(none.set_volume(1.0f));
    EXPECT_FALSE(none.attach_control("c"));

    // A freed player lets go of its controls.
    stop_sound_id(id);
    frames(3);
    EXPECT_EQ(playing("x"), 0);
    // "c0" comes from the first round and "c8" from the reused entry; both must be let go exactly
    // once.
    EXPECT_EQ(calls("sound_player_detach_control c0"), 1);
    EXPECT_EQ(calls("sound_player_detach_control c8"), 1);
}

// ---- streams ----

using SoundStreams = SoundRoot;

// The port is not checked: it must be a valid stream port, and the sound system must exist.
MediaHandle stream_player(int32_t port) { return get_sound_streams()->slots[port].player; }

// Compares the end of a path because the root's folder in front of it is not known to the test. A
// null text counts as empty. The length is tested first, since for a text shorter than the tail
// the subtraction would wrap round to a huge position.
bool ends_with(const char* text, const std::string& tail)
{
    const std::string s = text ? text : "";
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SoundStreams, ANewFileStopsTheOldOneAndStartsAServiceLater)
{
    put_stream("rom/sound/bgm/a.adx");
    put_stream("rom/sound/bgm/b.adx");
    ASSERT_TRUE(play_sound_stream(0, "rom/sound/bgm/a.adx", false));
    // The port is busy from the request on, before a frame has given the file to the player.
    EXPECT_TRUE(sound_stream_is_busy(0));
    frames(2);
    EXPECT_TRUE(ends_with(media_.sound_player_file(stream_player(0)), "/kovra_media/rom/sound/bgm/a.adx"));
    EXPECT_EQ(calls("sound_player_start " + std::string(media_.sound_player_file(stream_player(0)))), 1);
    ASSERT_TRUE(play_sound_stream(0, "rom/sound/bgm/b.adx", false));
    frames(1);
    // After one frame the player still holds the old file while it is being stopped; the second
    // frame gives it the new one.
    EXPECT_TRUE(ends_with(media_.sound_player_file(stream_player(0)), "a.adx"));
    frames(1);
    EXPECT_TRUE(ends_with(media_.sound_player_file(stream_player(0)), "b.adx"));
    SoundStreamInfo info{};
    ASSERT_TRUE(get_sound_stream_info(&info, 0));
    EXPECT_STREQ(info.name.c_str(), "rom/sound/bgm/b.adx");
    EXPECT_EQ(info.reserved[0], 0);
    EXPECT_FALSE(get_sound_stream_info(nullptr, 0));

    EXPECT_TRUE(stop_sound_stream(0));
    frames(2);
    EXPECT_FALSE(sound_stream_is_busy(0));
}

// A request for a file already held paused resumes it at once, before the next frame. The number
// of start calls tells a resume, which leaves it at 1, from a new start, which makes it 2.
TEST_F(SoundStreams, APausedStreamOfTheSameFileIsResumed)
{
    put_stream("rom/sound/voice/v.adx");
    ASSERT_TRUE(play_sound_stream(1, "rom/sound/voice/v.adx", true));
    frames(1);
    const MediaHandle p = stream_player(1);
    EXPECT_EQ(media_.sound_player_is_paused(p), 1);
    const std::string start = "sound_player_start " + std::string(media_.sound_player_file(p));
    ASSERT_TRUE(play_sound_stream(1, "rom/sound/voice/v.adx", false));
    EXPECT_EQ(media_.sound_player_is_paused(p), 0);
    frames(2);
    EXPECT_EQ(calls(start), 1);
    // Asked for paused again, it starts over, paused.
    ASSERT_TRUE(play_sound_stream(1, "rom/sound/voice/v.adx", true));
    frames(2);
    EXPECT_EQ(calls(start), 2);
    EXPECT_EQ(media_.sound_player_is_paused(p), 1);
}

// The gain follows 10^(level / 200): -200 gives 0.1 and -100 gives 0.3162. Levels are held to -960
// to 0, so 5 becomes 0 and -2000 becomes -960.
TEST_F(SoundStreams, LevelsAndFades)
{
    put_stream("rom/sound/bgm/a.adx");
    play_sound_stream(0, "rom/sound/bgm/a.adx", false);
    frames(2);
    const struct {
        int32_t set;
        int32_t level;
        float gain;
    } levels[] = {{5, 0, 1.0f}, {-2000, -960, 0.0f}, {-200, -200, 0.1f}, {-100, -100, 0.31622776f}};
    for (const auto& l : levels) {
        ASSERT_TRUE(sound_stream_set_level(0, l.set));
        EXPECT_EQ(get_sound_stream_level(0), l.level) << l.set;
        frames(1);
        // The level reads back at once, but the player gets its gain in the next frame. At -960
        // the formula gives about 0.000016, which is within the tolerance of 0.
        EXPECT_NEAR(media_.sound_player_volume(stream_player(0)), l.gain, 2e-5) << l.set;
    }
    sound_stream_set_level(0, -100);
    // The fade adds an offset to the base level of -100. Halfway through its 60 frames the offset
    // is -15, giving -115; at the end it is -30, giving -130, and it stays there.
    ASSERT_TRUE(sound_stream_fade(0, -30, 60));
    frames(30);
    EXPECT_EQ(get_sound_stream_level(0), -115);
    frames(30);
    EXPECT_EQ(get_sound_stream_level(0), -130);
    frames(5);
    EXPECT_EQ(get_sound_stream_level(0), -130);
    // Every fade starts from offset 0: back at once.
    sound_stream_fade(0, 0, 60);
    frames(1);
    // With start and target both 0, the first frame already drops the old offset of -30; the level
    // does not climb back over 60 frames.
    EXPECT_EQ(get_sound_stream_level(0), -100);
    // Frames of 0 count as 1; targets are clamped.
    sound_stream_fade(0, -5000, 0);
    frames(1);
    EXPECT_EQ(get_sound_stream_level(0), -960);
    // A new file puts the level back to the base level.
    play_sound_stream(0, "rom/sound/bgm/a.adx", true);
    // The fade's offset is dropped but the level set earlier stays, and this shows before a frame
    // has run.
    EXPECT_EQ(get_sound_stream_level(0), -100);
}

// A port whose file is missing stays busy until it is stopped, so code that waits for the end of a
// stream must stop it itself.
TEST_F(SoundStreams, AMissingFileIsReportedOnceWhileBusy)
{
    ASSERT_TRUE(play_sound_stream(2, "rom/sound/voice/none.adx", false));
    MotionRoot::output();
    frames(3);
    EXPECT_EQ(MotionRoot::output(), "Error: [rom/sound/voice/none.adx] not found.\n");
    EXPECT_TRUE(sound_stream_is_busy(2));
    // Asked again for the same file: still once.
    ASSERT_TRUE(play_sound_stream(2, "rom/sound/voice/none.adx", false));
    frames(2);
    EXPECT_EQ(MotionRoot::output(), "");
    stop_sound_stream(2);
    frames(2);
    EXPECT_FALSE(sound_stream_is_busy(2));
    EXPECT_EQ(MotionRoot::output(), "");

    // A path longer than the player takes fails the same way, never cut.
    const std::string name = "rom/sound/voice/" + std::string(300, 'v') + ".adx";
    ASSERT_TRUE(play_sound_stream(2, name.c_str(), false));
    frames(1);
    EXPECT_EQ(MotionRoot::output(), "Error: [" + name + "] not found.\n");
    // The name alone is 16 + 300 + 4 = 320 characters, with the media path still to go in front.
    // An empty file name shows that the player was not given a shortened path.
    EXPECT_EQ(media_.sound_player_file(stream_player(2)), std::string());
}

// Stream ports run from 0 to 2, so -1 and 3 are the nearest values outside.
TEST_F(SoundStreams, PortsSwitchesAndNames)
{
    for (int32_t port : {-1, 3}) {
        EXPECT_FALSE(play_sound_stream(port, "a.adx", false)) << port;
        EXPECT_FALSE(stop_sound_stream(port)) << port;
        EXPECT_FALSE(sound_stream_set_level(port, -10)) << port;
        EXPECT_FALSE(sound_stream_fade(port, -10, 3)) << port;
        EXPECT_FALSE(sound_stream_is_busy(port)) << port;
        // 0 is also the loudest real level, so this answer does not tell a bad port from a full
        // one.
        EXPECT_EQ(get_sound_stream_level(port), 0) << port;
    }
    EXPECT_FALSE(play_sound_stream(0, nullptr, false));
    disable_sound_stream(1);
    MotionRoot::output();
    EXPECT_FALSE(play_sound_stream(1, "a.adx", false));
    EXPECT_EQ(MotionRoot::output(), "play_sound_stream(): port is disable.(1)\n");
    enable_sound_stream_all();
    // There is no such file, yet the request is taken: a missing file shows up in a later frame,
    // not in this result.
    EXPECT_TRUE(play_sound_stream(1, "a.adx", false));
    EXPECT_EQ(get_sound_level_min(), -960);
}

}  // namespace
