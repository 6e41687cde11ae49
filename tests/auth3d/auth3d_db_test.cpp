// The authored-scene database and the base offsets of the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/props_text.h"

namespace {

using A3dDb = A3dTest;

// Feeds small database texts to the manager through use_db(), then compares the printed messages
// and the answers of the lookup functions. Each use_db() starts from a reset manager, so the texts
// within one test do not add up. output() hands over the messages gathered so far and empties
// them, so it is read after a load before the next one is judged. The base offset test works on a
// local property set and needs the loaded database only to turn uids into names.
TEST_F(A3dDb, BadHeadersLeaveTheDatabaseEmpty)
{
    const std::string good = datagen::auth3d_db_text({"C"}, {{"S", "C", 1.0f}});
    std::string no_feed = good;
    // The header is 15 characters long, so index 15 is its line feed.
    no_feed[15] = 'x';
    // In turn: a header cut short, one without its line feed, and one with a wrong fourth letter.
    const std::string cases[] = {"#A3DA\n", no_feed, "#A3DB" + good.substr(5)};
    for (const std::string& text : cases) {
        use_db(text);
        EXPECT_EQ(output(), "Error: a3d::UidDBInfo::load: bad format [rom/auth_3d/auth_3d_db.bin]\n");
        EXPECT_EQ(a3d::uid_count(), 0);
        EXPECT_EQ(a3d::category_count(), 0);
        EXPECT_FALSE(a3d::uid_is_valid(0));
    }
    // A good text after the refused ones shows that a failed load does not block the next.
    use_db(good);
    EXPECT_EQ(a3d::uid_count(), 1);
    EXPECT_TRUE(a3d::uid_is_valid(0));
}

TEST_F(A3dDb, EntriesValuesAndCategories)
{
    // A value is a two-character prefix and the name: "A_" enables the entry, "N_" disables it.
    // Broken on purpose are category 1 (absent), uid 2 (category in the wrong case), uid 3 (value
    // too short) and uid 5 (no category); uid 4 merely has no size.
    use_db(props_fixture::text({"#A3DA__________", "category.length=3", "category.0.value=Cat", "category.2.value=Two",
                                "uid.length=6", "uid.0.value=A_ONE", "uid.0.category=Cat", "uid.0.size=12.5",
                                "uid.1.value=N_OFF", "uid.1.category=Cat", "uid.1.size=3", "uid.2.value=A_X",
                                "uid.2.category=cat", "uid.3.value=AB", "uid.4.value=A_NOSIZE", "uid.4.category=Two",
                                "uid.5.value=A_Z"}));
    // Categories are read before uids, each in index order, which fixes the order of the messages.
    // The missing size of uid 4 gives none.
    EXPECT_EQ(output(), "Error: a3d::UidDBInfo::load: malformed property [category.1] in DB_FILE\n"
                        "Error: a3d::UidDBInfo::load: Not found category [cat] in DB_FILE\n"
                        "Error: a3d::UidDBInfo::load: malformed property [uid.3.value] in DB_FILE\n"
                        "Error: a3d::UidDBInfo::load: malformed property [uid.5] in DB_FILE\n");
    // Refused entries keep their places, so a uid stays equal to its index in the text: six
    // entries although two are malformed.
    EXPECT_EQ(a3d::uid_count(), 6);
    EXPECT_EQ(a3d::category_count(), 3);
    // Index 1 is inside the list and has an empty name; index 3 is past its end and gives null.
    EXPECT_STREQ(a3d::category_get_name(1), "");
    EXPECT_EQ(a3d::category_get_name(3), nullptr);

    EXPECT_STREQ(a3d::uid_get_name(0), "ONE");
    EXPECT_STREQ(a3d::uid_get_category(0), "Cat");
    EXPECT_EQ(a3d::uid_get_size(0), 12.5f);
    // Disabled: indexed but not found, and no size.
    EXPECT_FALSE(a3d::uid_is_valid(1));
    EXPECT_EQ(a3d::uid_get_name(1), nullptr);
    EXPECT_EQ(a3d::uid_get_size(1), -1.0f);
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("OFF"), -1);
    // Three characters give a one-character name; two are malformed.
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("X"), 2);
    EXPECT_FALSE(a3d::uid_is_valid(3));
    EXPECT_EQ(a3d::uid_get_size(4), -1.0f);
    EXPECT_EQ(a3d::uid_get_size(5), -1.0f);
    // The category value that the match trace sums: the size of a valid uid, 0 for any other.
    EXPECT_EQ(a3d::get_category_value(0), 12.5f);
    EXPECT_EQ(a3d::get_category_value(1), 0.0f);
    // Uid 4 is valid but has no size, so its -1 comes through here as well.
    EXPECT_EQ(a3d::get_category_value(4), -1.0f);
    EXPECT_EQ(a3d::get_category_value(-1), 0.0f);
    EXPECT_FALSE(a3d::uid_is_valid(-1));
    EXPECT_FALSE(a3d::uid_is_valid(6));
    // Names are compared with their case: "ONE" exists, "one" does not.
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("one"), -1);

    // Category membership is by exact name: "cat" joins nothing.
    ASSERT_EQ(a3d::category_get_uid_count(0), 1);
    // The disabled "OFF" also names "Cat" but is not counted, so "ONE" is the only member.
    EXPECT_STREQ(a3d::category_get_uid_name(0, 0), "ONE");
    EXPECT_EQ(a3d::category_get_uid_name(0, 1), nullptr);
    EXPECT_EQ(a3d::category_get_uid_count(2), 1);
    EXPECT_EQ(a3d::category_get_uid_count(-1), 0);
}

TEST_F(A3dDb, CountsBeyondTheTextAreRefused)
{
    use_db(props_fixture::text({"#A3DA__________", "category.length=900000", "category.0.value=C",
                                "uid.length=-3", "uid.0.value=A_S", "uid.0.category=C"}));
    // Reading stops at the first bad length: the uid length of -3 is just as wrong but gets no
    // message.
    EXPECT_EQ(output(), "Error: a3d::UidDBInfo::load: bad length [category.length] in rom/auth_3d/auth_3d_db.bin\n");
    EXPECT_EQ(a3d::category_count(), 0);
    EXPECT_EQ(a3d::uid_count(), 0);
    // A negative length, and one that saturates the 32-bit conversion, are no counts either.
    for (const char* length : {"uid.length=-3", "uid.length=4294967295"}) {
        use_db(props_fixture::text({"#A3DA__________", "category.length=1", "category.0.value=C", length,
                                    "uid.0.value=A_S", "uid.0.category=C"}));
        EXPECT_EQ(output(), "Error: a3d::UidDBInfo::load: bad length [uid.length] in rom/auth_3d/auth_3d_db.bin\n");
        EXPECT_EQ(a3d::uid_count(), 0);
    }
    // A length of 0 is an empty list.
    use_db(props_fixture::text({"#A3DA__________", "category.length=0", "uid.length=0"}));
    EXPECT_EQ(output(), "");
}

// The game's loading phase does not go on with a database that leaves scenes out: one whose
// reader refused any entry with its message, or one without entries.
TEST_F(A3dDb, ADatabaseThatLeavesScenesOutIsIncomplete)
{
    const std::vector<std::string> whole = {"#A3DA__________", "category.length=1", "category.0.value=C",
                                            "uid.length=2",    "uid.0.value=A_S",   "uid.0.category=C",
                                            "uid.1.value=N_T"};
    // Leaves out the lines that begin with drop and puts add at the end, so a replaced entry moves
    // behind the others; the reader finds entries by key, not by position. An empty drop has to be
    // tested first, because every line begins with the empty string and the whole text would go.
    auto with = [&](const std::string& drop, const std::string& add) {
        std::string text;
        for (const std::string& l : whole)
            if (drop.empty() || l.rfind(drop, 0) != 0) text += l + "\n";
        return add.empty() ? text : text + add + "\n";
    };
    const struct {
        const char* what;
        std::string text;
        bool incomplete;
    } cases[] = {
        {"whole (a disabled entry needs no category)", with("", ""), false},
        {"a category without its value", with("category.0.value", ""), true},
        {"an entry whose value is too short", with("uid.0.value", "uid.0.value=A_"), true},
        {"an enabled entry without its category", with("uid.0.category", ""), true},
        {"an entry of a category not in the list", with("uid.0.category", "uid.0.category=D"), true},
        {"no uid list (the text cut before it)", with("uid.", ""), true},
        {"a bad header", "#A3DA\n", true},
        {"whole again: the count starts anew", with("", ""), false},
    };
    for (const auto& c : cases) {
        // All cases share one manager, so the last one, whole again after several bad loads, shows
        // that the mark does not stick.
        use_db(c.text);
        // Only the mark is judged here; the messages are dropped so that they do not reach a later
        // check.
        output();
        EXPECT_EQ(a3d::db_is_incomplete(), c.incomplete) << c.what;
    }
}

TEST_F(A3dDb, OfEqualNamesTheFirstEntryAnswers)
{
    // An enabled entry behind a disabled one of the same name is not found by name.
    use_db(props_fixture::text({"#A3DA__________", "category.length=1", "category.0.value=C", "uid.length=3",
                                "uid.0.value=N_S", "uid.1.value=A_S", "uid.1.category=C", "uid.2.value=A_T",
                                "uid.2.category=C"}));
    // The entry can still be used by its index; only the search by name stops at the disabled one
    // before it.
    EXPECT_TRUE(a3d::uid_is_valid(1));
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("S"), -1);
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("T"), 2);
}

TEST_F(A3dDb, BaseOffsetsPickTheReverseSideOnlyWhenItsYExists)
{
    // The name comes from the database that SetUp loaded; it becomes the middle part of the keys
    // below.
    const a3d::Uid a = uid("SCENE_A");
    Properties p;
    a3d::set_base_offset_trans(p, a, "STGTST", false, 1, 2, 3);
    a3d::set_base_offset_rot(p, a, "STGTST", false, 0, float(M_PI / 2), 0);
    a3d::set_base_offset_trans(p, a, "STGTST", false, 4, 5, 6);  // written again: replaced
    ASSERT_NE(p.get_property("base_offset.SCENE_A.STGTST.trans.x.type"), nullptr);
    // Each component is stored as a constant curve: type 1 and a value.
    EXPECT_EQ(*p.get_property("base_offset.SCENE_A.STGTST.trans.x.type"), "1");
    EXPECT_EQ(*p.get_property("base_offset.SCENE_A.STGTST.trans.x.value"), "4");

    float t[3];
    a3d::get_base_offset_trans(p, a, "STGTST", true, t);  // no reverse side yet
    EXPECT_EQ(t[0], 4.0f);
    p.set_property("base_offset.SCENE_A.STGTST.reverse_side.trans.x.value", "9");
    a3d::get_base_offset_trans(p, a, "STGTST", true, t);  // x alone does not count
    EXPECT_EQ(t[0], 4.0f);
    // The setter writes x, y and z together, so the reverse side now has its y and is used: x
    // changes from 4 to -1.
    a3d::set_base_offset_trans(p, a, "STGTST", true, -1, 0, 0);
    a3d::get_base_offset_trans(p, a, "STGTST", true, t);
    EXPECT_EQ(t[0], -1.0f);

    // translate(T) x rotate_y: the origin goes to T, +x turns to -z.
    const prj::vecmath::Matrix4f m = a3d::get_base_offset_matrix_from(p, a, "STGTST", false);
    prj::vecmath::Point3<float> in(1, 0, 0), out;
    m.transform_point(in, out);
    // The point turns to (0, 0, -1) and then moves by (4, 5, 6), which gives (4, 5, 5).
    EXPECT_NEAR(out.x, 4, 1e-5);
    EXPECT_NEAR(out.y, 5, 1e-5);
    EXPECT_NEAR(out.z, 5, 1e-5);

    // An unknown stage or uid: no key, nothing written, the identity.
    for (const auto& [u, stage] : {std::pair<a3d::Uid, const char*>{a, "NOSTAGE"}, {uid("SCENE_OFF"), "STGTST"},
                                   {-1, "STGTST"}}) {
        EXPECT_EQ(a3d::base_offset_key(u, stage), "");
        EXPECT_TRUE(a3d::get_base_offset_matrix_from(p, u, stage, false).equals(a3d::identity_matrix()));
    }
    // Counted just before the write, so an equal count afterwards means that the setter added no
    // key for the unknown stage.
    const size_t keys = p.map().size();
    a3d::set_base_offset_rot(p, a, "NOSTAGE", false, 1, 1, 1);
    EXPECT_EQ(p.map().size(), keys);
}

}  // namespace
