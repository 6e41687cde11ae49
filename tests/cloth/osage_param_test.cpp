// The spring-bone parameter store over extension data images in the module heap: embedded and
// default records, the block limit, damaged data, and the parameter text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/osage_param.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/motion/motion_root.h"
#include "tests/support/ex_data_image.h"
#include "tests/support/module_heap_suite.h"

namespace {

const char* name_of(OsageParam& p) { return qel::sl::relative_ptr_get<const char>(&p.name); }
const OsageColi* list_of(OsageParam& p) { return qel::sl::relative_ptr_get<const OsageColi>(&p.collision); }

OsageParam param(float spring, float radius)
{
    OsageParam p{};
    p.spring = spring;
    p.radius = radius;
    p.mode = 1;
    return p;
}

class OsageParamStoreTest : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        // The store and the object data share the module heap, as in a run.
        scope_ = new AllocHandlerScope(true);
        create_osage_param_store();
        records_ = osage_param_store_records();
        ASSERT_NE(records_, nullptr);
        MotionRoot::output();
    }
    void TearDown() override
    {
        destroy_osage_param_store();
        scope_->restore();
        delete scope_;
    }
    OsageParam* slots(const std::vector<datagen::ExDataImage::Block>& blocks, datagen::ExDataImage& image)
    {
        const size_t header = image.put_ex_data(blocks);
        data_ = std::make_unique<ModuleBytes>(image.bytes);
        return osage_param_slots_from(data_->at<ExDataHeader>(header), data_->span());
    }
    AllocHandlerScope* scope_ = nullptr;
    OsageParam* records_ = nullptr;
    std::unique_ptr<ModuleBytes> data_;
};

TEST_F(OsageParamStoreTest, EmbeddedRecordsAndTheDefault)
{
    const OsageParam a = param(0.5f, 0.1f), b = param(0.25f, 0.2f);
    datagen::ExDataImage image;
    std::vector<datagen::ExDataImage::Block> blocks = {
        {"OSG", "hair_osg", param_bytes(a), shape_bytes({OsageColi{1, 3, 0, 0.5f, {1, 2, 3}, {}}}), "hair"},
        {"ITM", "", {}, {}, ""},  // other tags do not count
        {"OSG", "tie_osg", {}, {}, ""},
        {"CLS", "skirt", param_bytes(b), {}, ""},
    };
    OsageParam* got = slots(blocks, image);
    ASSERT_EQ(got, records_);
    EXPECT_EQ(got[0].spring, 0.5f);
    EXPECT_STREQ(name_of(got[0]), "hair");
    ASSERT_NE(list_of(got[0]), nullptr);
    EXPECT_EQ(list_of(got[0])[0].bone1, 3);
    EXPECT_EQ(list_of(got[0])[1].kind, 0);
    EXPECT_STREQ(name_of(got[1]), "NO-PARAM");
    EXPECT_EQ(list_of(got[1]), nullptr);
    EXPECT_EQ(got[2].radius, 0.2f);
    EXPECT_EQ(name_of(got[2]), nullptr);

    // Without any embedded record: null, the slots hold the default.
    datagen::ExDataImage plain;
    EXPECT_EQ(slots({{"OSG", "a", {}, {}, ""}, {"CLS", "b", {}, {}, ""}}, plain), nullptr);
    EXPECT_STREQ(name_of(records_[1]), "NO-PARAM");
    EXPECT_EQ(osage_param_slots_from(nullptr, ObjDataSpan{}), nullptr);
}

TEST_F(OsageParamStoreTest, TheSixtyFifthBlockIsReportedAndCopiesNothing)
{
    std::vector<OsageParam> params(65);
    std::vector<datagen::ExDataImage::Block> blocks;
    for (int i = 0; i < 65; ++i) {
        params[i] = param(float(i), 0.0f);
        blocks.push_back({"OSG", "n" + std::to_string(i), param_bytes(params[i]), {}, ""});
    }
    datagen::ExDataImage image;
    ASSERT_EQ(slots(blocks, image), records_);
    EXPECT_EQ(MotionRoot::output(), "Too many osage root num (now=64, max=63)\n");
    EXPECT_EQ(records_[63].spring, 63.0f);
    EXPECT_STREQ(name_of(records_[64]), "NO-PARAM");
    EXPECT_EQ(records_[64].spring, 0.0f);
}

TEST_F(OsageParamStoreTest, DamagedExtensionDataIsRefused)
{
    const OsageParam a = param(0.5f, 0.1f);
    datagen::ExDataImage image;
    const size_t header = image.put_ex_data({{"OSG", "hair", param_bytes(a), shape_bytes({OsageColi{1, 0, 0, 1, {}, {}}}), "hair"}});
    ModuleBytes good(image.bytes);
    ASSERT_EQ(osage_param_slots_from(good.at<ExDataHeader>(header), good.span()), records_);

    // Every offset the store follows, pointed past the end, or the data cut short. These copies
    // lie in the sanitizer's heap, so a read outside them would stop the test.
    for (size_t field = header; field + 4 <= image.bytes.size(); field += 4) {
        int32_t v;
        std::memcpy(&v, image.bytes.data() + field, 4);
        if (v == 0 || v > 0x10000 || v < -0x10000) continue;  // not an offset
        datagen::ExDataImage bad = image;
        bad.put_u32(field, uint32_t(int32_t(image.bytes.size() + 64 - field)));
        osage_param_slots_from(reinterpret_cast<const ExDataHeader*>(bad.bytes.data() + header),
                               ObjDataSpan{bad.bytes.data(), bad.bytes.size()});
    }
    MotionRoot::output();
    // Records are read in place: a header or a record off its alignment is refused (found by
    // fuzzing).
    std::vector<uint8_t> shifted(1, 0);
    shifted.insert(shifted.end(), image.bytes.begin(), image.bytes.end());
    EXPECT_EQ(osage_param_slots_from(reinterpret_cast<const ExDataHeader*>(shifted.data() + header + 1),
                                     ObjDataSpan{shifted.data(), shifted.size()}),
              nullptr);
    for (size_t cut : {header + 20, image.bytes.size() - 8, image.bytes.size() - 40}) {
        std::vector<uint8_t> part(image.bytes.begin(), image.bytes.begin() + long(cut));
        EXPECT_EQ(osage_param_slots_from(reinterpret_cast<const ExDataHeader*>(part.data() + header),
                                         ObjDataSpan{part.data(), part.size()}),
                  nullptr)
            << cut;
    }
}

// Chain names that share their bytes: 64K entries naming one name of 1 MiB (with its tails), and
// the first entry a name a line asks for. Each text's end is found once and a name no line can
// ask for is not copied, so the table reads at once; the named node still takes its line.
TEST_F(OsageParamStoreTest, ChainNamesSharingTheirBytesReadAtOnce)
{
    constexpr uint32_t kNames = 1u << 16;
    constexpr size_t kTable = 64;
    const size_t short_name = kTable + 4 * kNames;
    const size_t long_name = short_name + 16;
    std::vector<uint8_t> bytes(long_name + (1u << 20) + 1, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put32(0, kNames);                      // osage_count
    put32(16, uint32_t(kTable - 16));      // chain_names, self-relative
    std::memcpy(&bytes[short_name], "hair_osg", 8);
    std::memset(&bytes[long_name], 'a', 1u << 20);
    put32(kTable, uint32_t(short_name - kTable));
    for (uint32_t i = 1; i < kNames; ++i)
        put32(kTable + 4 * i, uint32_t(long_name + (i % 2 ? 0 : i) - (kTable + 4 * i)));
    const ModuleBytes data(bytes);
    std::istringstream in("param hair 1 2 3 4 5 1\nparam " + std::string(200, 'a') + " 6 7 8 9 10 2\n");
    read_osage_param_text_from(in, data.at<ExDataHeader>(0), data.span(), records_);
    EXPECT_EQ(records_[0].spring, 1.0f);
    EXPECT_EQ(records_[0].mode, 1);
    EXPECT_EQ(MotionRoot::output(), "cannot find node " + std::string(200, 'a') + "!\n");
}

class OsageParamTextTest : public OsageParamStoreTest {
protected:
    void read(const std::string& text)
    {
        std::istringstream in(text);
        read_osage_param_text_from(in, data_->at<ExDataHeader>(header_pos_), data_->span(), records_);
    }
    void SetUp() override
    {
        OsageParamStoreTest::SetUp();
        header_pos_ = image_.put_ex_data({{"OSG", "hair_osg", {}, {}, ""},
                                          {"OSG", "tie", {}, {}, ""},
                                          {"CLS", "skirt_osg_osg", {}, {}, ""}});
        data_ = std::make_unique<ModuleBytes>(image_.bytes);
        repoint_osage_param_pool();
    }
    datagen::ExDataImage image_;
    size_t header_pos_ = 0;
};

TEST_F(OsageParamTextTest, ParamLinesFindTheirNodes)
{
    read("param hair 1 2 3 4 5 1\n"       // "hair_osg" by appending
         "param2 10 20 0.1 0.7\n"         // four numbers: wind scale 0.5
         "param tie_osg 6 7 8 9 10 2\n"   // "tie" by cutting the last "_osg"
         "param skirt_osg_osg 1.5\n"      // exact; a short line sets only what it gives
         "param nobody 1 1 1 1 1 1\n"
         "param2 1 1 1 1 1\n");           // no node: ignored
    EXPECT_EQ(records_[0].spring, 1.0f);
    EXPECT_EQ(records_[0].limit_b, 5.0f);
    EXPECT_EQ(records_[0].mode, 1);
    EXPECT_EQ(records_[0].rest_rotation_y, 10.0f);
    EXPECT_EQ(records_[0].friction, 0.7f);
    EXPECT_EQ(records_[0].wind_scale, 0.5f);
    EXPECT_EQ(records_[1].spring, 6.0f);
    EXPECT_EQ(records_[1].mode, 2);
    EXPECT_EQ(records_[1].radius, 0.0f);
    EXPECT_EQ(records_[2].spring, 1.5f);
    EXPECT_EQ(records_[2].spring_ratio, 0.0f);
    EXPECT_EQ(records_[3].radius, 0.0f);
    EXPECT_EQ(MotionRoot::output(), "cannot find node nobody!\n");
}

TEST_F(OsageParamTextTest, ShapeLists)
{
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "BALL " + std::to_string(i + 1) + " x 0 0 0 y 0 0 0\n";
    read("param tie 0 0 0 0 0 0\n"
         "coli_begin\nCYLINDER 0.5 a 1 2 3 b 4 5 6\nPLANE 1 a 0 0 0 a 0 1 0\nELLIPSE 2 a 0 0 0 b 0 0 0\ncoli_end\n"
         "param hair 0 0 0 0 0 0\ncoli_begin\n" + nine + "coli_end\n"
         "param skirt_osg_osg 0 0 0 0 0 0\ncoli_begin\nBALL 1 a 0 0 0 a 0 0 0\nBALL 2 a 0 0 0 a 0 0 0\ncoli_end\n"
         "coli_begin\nSPHERE 3 a 0 0 0 a 0 0 0\ncoli_end\n");
    const OsageColi* tie = osage_param_pool_area(1);
    EXPECT_EQ(tie[0].kind, 2);
    EXPECT_EQ(tie[0].radius, 0.5f);
    EXPECT_EQ(tie[0].bone1, 0);  // unknown bones become 0
    EXPECT_EQ(tie[0].point2[2], 6.0f);
    EXPECT_EQ(tie[1].kind, 3);
    EXPECT_EQ(tie[2].kind, 4);
    EXPECT_EQ(tie[3].kind, 0);
    const OsageColi* hair = osage_param_pool_area(0);
    EXPECT_EQ(hair[7].radius, 8.0f);
    EXPECT_EQ(hair[8].kind, 0);  // the ninth line does not fit: the list still ends
    // A second block overwrites from the start; an unknown kind word ends the list there.
    const OsageColi* skirt = osage_param_pool_area(2);
    EXPECT_EQ(skirt[0].kind, 0);
    EXPECT_EQ(skirt[0].radius, 3.0f);
    EXPECT_EQ(skirt[1].radius, 2.0f);

    // A later reading clears every pool list first; a record not pointing at the pool is
    // not written through.
    records_[0].collision = 0;
    read("param hair 0 0 0 0 0 0\ncoli_begin\nBALL 5 a 0 0 0 a 0 0 0\ncoli_end\n");
    EXPECT_EQ(osage_param_pool_area(1)[0].kind, 0);
    EXPECT_EQ(osage_param_pool_area(0)[0].kind, 1);  // the earlier contents stay
    EXPECT_EQ(osage_param_pool_area(0)[0].radius, 1.0f);
}

}  // namespace
