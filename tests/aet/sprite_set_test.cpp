// Sprite sets read from a root through the file layer, as a plain file and as a streamed
// archive member: reference counts, readiness, the put of their sprites and refused files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/aet/sprite_db.h"
#include "port/file.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/sprite_writers.h"

namespace {

using datagen::Bytes;

constexpr int32_t kPlainSet = 5;    // "spr_plain.bin", index 0
constexpr int32_t kStreamSet = 6;   // "spr_stream.bin" in "spr_stream.farc", index 1
constexpr int32_t kOneTexSet = 7;   // "spr_one.bin" in "spr_one.farc", index 2
constexpr int32_t kMissingSet = 8;  // "spr_gone.bin", index 3
constexpr int32_t kStoredSet = 9;   // "spr_stored.bin" stored as it is in "spr_stored.farc", index 4

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

Bytes sample_set() { return datagen::spr_set_image(datagen::sample_spr_textures(), datagen::sample_spr_sprites()); }

class SpriteSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        write_db("spr_plain.bin", "spr_stream.bin");
        root_.put("rom/2d/spr_plain.bin", sample_set());
        root_.put("rom/2d/spr_stream.farc", datagen::spr_set_farc("spr_stream.bin", sample_set()));
        root_.put("rom/2d/spr_stored.farc", test_support::farc_image({{"spr_stored.bin", sample_set(), false}}).bytes);
        root_.put("rom/2d/spr_one.farc",
                  datagen::spr_set_farc("spr_one.bin", datagen::spr_set_image({{"ONLY", 8, 8, 0xFFFFFFFFu}},
                                                                              {{"O", 0, 0, 0, 8, 8, 0, 9}})));
        ASSERT_TRUE(root_.start());
        spr_db_load();
        spr_init_sets();
        MotionRoot::output();
    }
    void TearDown() override { spr_release_all_sets(); }

    // The database with the file names of the plain and the streamed set.
    void write_db(const std::string& plain, const std::string& stream) const
    {
        root_.put("rom/2d/spr_db.bin",
                  datagen::spr_db_image({{kPlainSet, "PLAIN", plain, 0},
                                         {kStreamSet, "STREAM", stream, 1},
                                         {kOneTexSet, "ONE", "spr_one.bin", 2},
                                         {kMissingSet, "GONE", "spr_gone.bin", 3},
                                         {kStoredSet, "STORED", "spr_stored.bin", 4}},
                                        {{100, "A", 0},
                                         {101, "B", 1},
                                         {102, "C", 2},
                                         {200, "TEX0", 0x10000000},
                                         {300, "S_A", (1 << 16) | 0},
                                         {301, "S_C", (1 << 16) | 2},
                                         {400, "T_A", (4 << 16) | 0}}));
    }

    // Runs the file layer until the set's request is idle, without asking whether it loads.
    static void run_file_layer(int32_t set_id)
    {
        SPRSET* set = get_spr_mgr()->get_set(uint32_t(get_spr_db()->get_set(set_id).index));
        MotionRoot::settle([set] { return set->file.is_busy(); });
    }
    static void load(int32_t set_id)
    {
        spr_load_set(uint32_t(set_id));
        MotionRoot::settle([set_id] { return spr_is_set_loading(uint32_t(set_id)); });
    }
    static SprArgs* put_sprite(int32_t sprite_id)
    {
        SprArgs args;
        args.id = sprite_id;
        return spr_put(args);
    }

    MotionRoot root_;
};

TEST_F(SpriteSetTest, BothFormsBecomeReadyOnlyThroughTheLoadingQuery)
{
    // An archive member stored as it is arrives whole, like the plain file.
    for (int32_t id : {kPlainSet, kStreamSet, kStoredSet}) {
        spr_clear_all();
        spr_load_set(uint32_t(id));
        run_file_layer(id);
        const int32_t sprite = id == kPlainSet ? 100 : id == kStreamSet ? 300 : 400;
        EXPECT_EQ(put_sprite(sprite), nullptr) << id << ": finished is not ready yet";
        EXPECT_TRUE(spr_is_set_loading(uint32_t(id))) << id << ": the finish is seen once";
        EXPECT_FALSE(spr_is_set_loading(uint32_t(id))) << id;
        EXPECT_NE(put_sprite(sprite), nullptr) << id;
        EXPECT_EQ(spr_get_set_sprite_count(id), 3) << id;
        EXPECT_EQ(spr_get_set_texture_count(id), 2) << id;
        if (id == kStoredSet) continue;
        int32_t rect[4];
        spr_get_sprite_rect(id == kPlainSet ? 101 : 300, rect);
        if (id == kPlainSet) {
            EXPECT_EQ(rect[0], 8) << "8.5 is truncated";
            EXPECT_EQ(rect[2], 7);
            EXPECT_EQ(rect[3], 8);
        }
        const char* name = spr_get_sprite_name(id == kPlainSet ? 102 : 301);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "SAMPLE_C");
    }
    EXPECT_EQ(MotionRoot::output().find("SPRSET"), std::string::npos);
}

TEST_F(SpriteSetTest, LoadsCountAndOnlyTheLastReleaseFrees)
{
    spr_load_set(kStreamSet);
    load(kStreamSet);
    SPRSET* set = get_spr_mgr()->get_set(1);
    EXPECT_EQ(set->ref_count, 2);
    spr_unload_set(kStreamSet);
    EXPECT_TRUE(set->ready);
    EXPECT_NE(put_sprite(300), nullptr);
    spr_unload_set(kStreamSet);
    EXPECT_FALSE(set->ready);
    EXPECT_EQ(set->header, nullptr);
    EXPECT_EQ(set->ref_count, 0);
    EXPECT_EQ(put_sprite(300), nullptr);
    spr_unload_set(kStreamSet);
    EXPECT_EQ(set->ref_count, 0);
    EXPECT_FALSE(spr_is_set_loading(kStreamSet));
    // A set loads again after its release.
    load(kStreamSet);
    EXPECT_TRUE(set->ready);
    spr_unload_set(kStreamSet);

    // Released while its stream runs: the request is closed, the blocks freed, and the file
    // layer goes on to the next request.
    for (int passes : {1, 3, 6, 10}) {
        spr_load_set(kStreamSet);
        for (int i = 0; i < passes; ++i) MotionRoot::file_pass();
        spr_unload_set(kStreamSet);
        EXPECT_EQ(set->header, nullptr) << passes;
        EXPECT_EQ(set->texture_data, nullptr) << passes;
        // No request is left in flight (the start's finished reads stay in the list).
        const auto in_flight = [] {
            for (const File* file : file_layer()->list)
                if (file->is_busy()) return true;
            return false;
        };
        MotionRoot::settle(in_flight, 1000);
        EXPECT_FALSE(in_flight()) << passes;
    }
    load(kPlainSet);
    EXPECT_TRUE(get_spr_mgr()->is_set_ready(0));
    load(kStreamSet);
    EXPECT_TRUE(set->ready);
}

TEST_F(SpriteSetTest, AOneTextureSetReadsSixteenHeaderBytesAndTheRestIsItsTexture)
{
    load(kOneTexSet);
    SPRSET* set = get_spr_mgr()->get_set(2);
    ASSERT_TRUE(set->ready) << MotionRoot::output();
    EXPECT_EQ(set->txhd_header, nullptr) << "the streamed header is freed once ready";
    EXPECT_EQ(set->current_texture, 1u);
    ASSERT_NE(set->textures, nullptr);
    EXPECT_EQ(set->textures[1], nullptr) << "the table ends with a null entry";
}

TEST_F(SpriteSetTest, PutsTakeTheSpriteTextureSizeAndMode)
{
    load(kPlainSet);
    SprArgs* a = put_sprite(101);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 1) << "the database id became the runtime id";
    EXPECT_EQ(a->size[0], 7.0f);
    EXPECT_EQ(a->tex_rect[0], 8.0f);
    EXPECT_EQ(a->size_resolution_mode, 9);
    EXPECT_EQ(a->state, 3u);

    SprArgs* c = put_sprite(102);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size_resolution_mode, 13) << "the sprite's own mode";

    SprArgs keep;
    keep.id = 102;
    keep.size_resolution_mode = 15;
    keep.set_size(50.0f, 60.0f);
    SprArgs* k = spr_put(keep);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->size_resolution_mode, 15);
    EXPECT_EQ(k->size[0], 50.0f) << "a size set before the put stays";
    EXPECT_EQ(k->tex_rect[2], 4.0f) << "the texture rectangle was not set, so the sprite's is taken";

    SprArgs* t = put_sprite(200);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, 0x10000000);
    EXPECT_EQ(t->size_resolution_mode, 9);

    // A database id that is not there stores a record without sprite, which draws nothing.
    SprArgs* none = put_sprite(4711);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->id, -1);
    EXPECT_EQ(none->texture, nullptr);
}

TEST_F(SpriteSetTest, RuntimeIdsBeyondTheSetsCountsStoreNothing)
{
    load(kPlainSet);
    SprMgr* mgr = get_spr_mgr();
    const int32_t ids[] = {3, 0x10000002, 0x20000000, (9 << 16) | 0, (1 << 16) | 0};
    for (int32_t id : ids) {
        SprArgs args;
        args.id = id;
        args.kind = SPR_KIND_FONT;
        EXPECT_EQ(mgr->put(args), nullptr) << std::hex << id;
    }
}

// A set file broken one way, in one of the two forms.
struct Broken {
    const char* name;
    void (*edit)(Bytes& set);
};

const Broken kBroken[] = {
    {"SPR part smaller than its header", [](Bytes& b) { put32(b, 4, 16); }},
    {"SPR part past the file", [](Bytes& b) { put32(b, 4, uint32_t(b.size())); }},
    {"no texture", [](Bytes& b) { put32(b, 8, 0); }},
    {"TXHD count differs", [](Bytes& b) { put32(b, get32(b, 4) + 4, 3); }},
    {"sprite table past the SPR part", [](Bytes& b) { put32(b, 16, get32(b, 4) - 8); }},
    // Found by fuzzing: tables of 32-bit fields at odd offsets were read unaligned.
    {"attribute table not aligned", [](Bytes& b) { put32(b, 28, get32(b, 28) + 1); }},
    {"name table not aligned", [](Bytes& b) { put32(b, 24, get32(b, 24) - 2); }},
    // The sprite name table over the texture name table: fields turned relative twice.
    {"name tables overlap", [](Bytes& b) { put32(b, 24, get32(b, 20)); }},
    {"sprite name past the SPR part", [](Bytes& b) { put32(b, get32(b, 24), get32(b, 4) + 4); }},
    // Found by fuzzing: an offset this far out overflowed when it was made relative, and the
    // set was taken with a null name.
    {"sprite name offset near -2 GiB", [](Bytes& b) { put32(b, get32(b, 24), 0x80000000u); }},
    {"no sprites, their info table offset near -2 GiB", [](Bytes& b) { put32(b, 12, 0), put32(b, 16, 0x80000000u); }},
    {"texture name not terminated", [](Bytes& b) {
         const uint32_t spr = get32(b, 4);
         for (uint32_t i = get32(b, get32(b, 20)); i < spr; ++i) b[i] = 'X';
     }},
    {"TXHD offsets not ascending", [](Bytes& b) {
         const uint32_t txhd = get32(b, 4);
         put32(b, txhd + 16, get32(b, txhd + 12));
     }},
    {"TXHD header size wrong", [](Bytes& b) { put32(b, get32(b, 4) + 12, 12); }},
    {"last texture past the end", [](Bytes& b) { put32(b, get32(b, 4) + 16, uint32_t(b.size())); }},
    {"cut inside the last texture", [](Bytes& b) { b.resize(b.size() - 200); }},
    {"cut inside the SPR part", [](Bytes& b) { b.resize(40); }},
};

TEST_F(SpriteSetTest, BrokenFilesLeaveTheSetNotReadyInBothForms)
{
    int32_t n = 0;
    for (const Broken& c : kBroken) {
        // Every case reads files of its own names: the file layer keeps an archive it opened.
        const std::string plain = "spr_p" + std::to_string(n) + ".bin";
        const std::string stream = "spr_s" + std::to_string(n) + ".bin";
        ++n;
        write_db(plain, stream);
        spr_db_load();
        Bytes set = sample_set();
        c.edit(set);
        root_.put("rom/2d/" + plain, set);
        root_.put("rom/2d/spr_s" + std::to_string(n - 1) + ".farc", datagen::spr_set_farc(stream, set));
        for (int32_t id : {kPlainSet, kStreamSet}) {
            spr_clear_all();
            load(id);
            const std::string log = MotionRoot::output();
            SPRSET* s = get_spr_mgr()->get_set(uint32_t(get_spr_db()->get_set(id).index));
            EXPECT_FALSE(s->ready) << c.name << " " << id;
            EXPECT_EQ(s->header, nullptr) << c.name << " " << id;
            EXPECT_NE(log.find("SPRSET::load(): spr_"), std::string::npos) << c.name << " " << id << "\n" << log;
            EXPECT_FALSE(spr_is_set_loading(uint32_t(id))) << c.name << " " << id;
            EXPECT_EQ(put_sprite(id == kPlainSet ? 100 : 300), nullptr) << c.name << " " << id;
            // A set that is never ready is the fatal data error naming its file.
            EXPECT_EQ(BootModule::take_data_error(), "rom/2d/" + (id == kPlainSet ? plain : "spr_s" + std::to_string(n - 1) + ".farc"))
                << c.name << " " << id;
            spr_unload_set(uint32_t(id));
        }
    }
}

// 65,536 sprites that all name one name of 4 MiB: the end of the set's texts is found once,
// not once a name field (which read the name 65,536 times), and the set loads with every name.
TEST_F(SpriteSetTest, SpritesNamingOneLongNameLoadAtOnce)
{
    std::vector<datagen::SprSpriteIn> sprites(0x10000, {"x", 0, 0, 0, 8, 8, 0, 9});
    sprites[0].name = std::string(4u << 20, 'N');
    Bytes set = datagen::spr_set_image(datagen::sample_spr_textures(), sprites);
    const uint32_t names = get32(set, 24);  // the sprite name table
    for (uint32_t i = 1; i < sprites.size(); ++i) put32(set, names + 4 * i, get32(set, names));
    root_.put("rom/2d/spr_plain.bin", set);
    load(kPlainSet);
    SPRSET* s = get_spr_mgr()->get_set(uint32_t(get_spr_db()->get_set(kPlainSet).index));
    ASSERT_TRUE(s->ready) << MotionRoot::output();
    for (const int32_t i : {0, 1, 0xFFFF}) EXPECT_EQ(std::strlen(s->sprite_name(i)), 4u << 20) << i;
}

TEST_F(SpriteSetTest, AMissingFileOrAnUnknownSetIsNotWaitedFor)
{
    spr_load_set(kMissingSet);
    EXPECT_NE(MotionRoot::output().find("spr_gone.bin is missing"), std::string::npos);
    EXPECT_FALSE(spr_is_set_loading(kMissingSet));
    EXPECT_FALSE(get_spr_mgr()->is_set_ready(3));
    // Not asked of the file layer, and the fatal data error naming it.
    EXPECT_EQ(BootModule::take_data_error(), "rom/2d/spr_gone.farc");
    spr_unload_set(kMissingSet);
    spr_load_set(4711);
    EXPECT_FALSE(spr_is_set_loading(4711));
    spr_unload_set(4711);
    // The file layer keeps working for the next set.
    load(kPlainSet);
    EXPECT_TRUE(get_spr_mgr()->is_set_ready(0));
}

}  // namespace
