// The sound pass of 2D layout objects, seen in the sound layer's queue and stream players.
#include "tests/aet/aet_root.h"
#include "tests/sound/sound_root.h"

namespace {

using namespace aet_test;

class AetSound : public SoundRoot {
protected:
    void SetUp() override
    {
        SoundRoot::SetUp();
        if (HasFatalFailure()) return;
        root_.put("rom/2d/aet_db.bin", test_db());
        get_aet_db()->load();
        aet_open();
    }
    // Set A scene 0: audio layers named by `names`, each starting at frame `start`.
    void play_names(const std::vector<std::string>& names, float start = 0.0f)
    {
        std::vector<datagen::AetLayerIn> layers;
        for (const std::string& n : names) {
            datagen::AetLayerIn l;
            l.name = n;
            l.start = start;
            l.flags = 0x2;
            l.item_type = 2;
            layers.push_back(l);
        }
        root_.put("rom/2d/aet_a.bin", datagen::aet_set_image({scene_of(layers)}));
        load(kSetA);
    }
    // The cues queued on a port, in slot order.
    static std::vector<std::string> queued(int32_t port)
    {
        std::vector<std::string> cues;
        for (const SoundRequestSlot& r : get_sound_system()->requests)
            if (!r.cue.empty() && r.port == port) cues.push_back(r.cue);
        return cues;
    }
    static std::string stream_on(int32_t port)
    {
        SoundStreamInfo info{};
        return get_sound_stream_info(&info, port) ? info.name.c_str() : "";
    }
};

TEST_F(AetSound, CuesSoundOnTheirPortWhenTheLayerStartsAndStreamsFromTheSoundFolder)
{
    put_stream("rom/voice/hello.adx");
    play_names({"tick.aif", "hello.mp3", "ignored"});
    AetObjParam request;
    request.scene_id = kSceneA0;
    request.sound_port = 3;
    request.sound_dir = "rom/voice/";
    request.sound_by_name["ignored"] = "swapped.aif";
    const uint32_t id = aet_create_object(request);
    ASSERT_NE(id, 0u);
    get_aet_mgr()->ctrl();
    // Last layer first; the replacement name decides the kind of sound.
    EXPECT_EQ(queued(3), (std::vector<std::string>{"swapped", "tick"}));
    frames(2);
    EXPECT_EQ(stream_on(1), "rom/voice/hello.adx");
    // The next frame is not the layer's first: nothing more.
    get_aet_mgr()->disp2();
    get_aet_mgr()->ctrl();
    EXPECT_TRUE(queued(3).empty());
}

TEST_F(AetSound, AStoppedObjectOnTheFirstFrameOfAnAudioLayerSoundsItAgainEveryFrame)
{
    play_names({"tick.aif"});
    AetObjParam request;
    request.scene_id = kSceneA0;
    const uint32_t id = aet_create_object(request);
    aet_set_object_play(id, false);
    aet_set_object_visible(id, false);
    for (int f = 0; f < 3; ++f) {
        get_aet_mgr()->ctrl();
        get_aet_mgr()->disp2();
        EXPECT_EQ(queued(1), (std::vector<std::string>{"tick"})) << f;
        frames(1);
    }
    // A fractional step never lands on the layer's first frame again.
    aet_set_object_frame(id, -0.5f);
    aet_set_object_play(id, true);
    aet_set_object_speed(id, 0.6f);
    for (int f = 0; f < 3; ++f) {
        get_aet_mgr()->disp2();
        get_aet_mgr()->ctrl();
        EXPECT_TRUE(queued(1).empty()) << f;
    }
}

TEST_F(AetSound, StreamsAreSearchedInTheThreeVoiceFoldersAndPlayOnlyWhenOneHoldsThem)
{
    put_stream("rom/terminal/sound/voice/only.adx");
    put_stream("rom/tv/sound/voice/twice.adx");
    put_stream("rom/sound/voice/twice.adx");
    play_names({"only.mp3", "twice.mp3", "nowhere.mp3"});
    AetObjParam request;
    request.scene_id = kSceneA0;
    request.sound_search = true;
    aet_create_object(request);
    get_aet_mgr()->ctrl();
    frames(2);
    EXPECT_EQ(stream_on(1), "rom/terminal/sound/voice/only.adx");
    // Without a folder and without the search, nothing streams.
    stop_sound_stream(1);
    frames(2);
    request.sound_search = false;
    get_aet_mgr()->free_all_objects();
    aet_create_object(request);
    get_aet_mgr()->ctrl();
    frames(2);
    EXPECT_FALSE(sound_stream_is_busy(1));
}

}  // namespace
