// The command-training data files: sharing by character, the test row and the trap, the check
// and the relocation (every place once), loads given up while in flight, the built-in texts,
// the usable rule, and files refused as a version error.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/training/trn_cmd_file.h"
#include "cs/string_array.h"
#include "tests/support/rob_match_fixture.h"
#include "tools/datagen/trn_cmd_writers.h"

namespace {

// The fixture tests run requests and releases through the module's two shared maps, one from
// character to file entry with its count of players, one from player to character, and wait for
// the asynchronous load before reading data. Later tests need no module: they build a file image
// in memory, hand it to the checker, which turns file offsets into addresses in place, and follow
// those addresses back through the tables. Offsets needed for a comparison are therefore read
// before the call, or taken from the places the image writer reports. One further test walks the
// built-in text tables by character.
constexpr const char* kMessage = "### trn cmd data version error ###\n";

// Searching resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". An empty pattern would match at every position including the end, giving the
// length plus one.
size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class TrnCmdFiles : public RobMatchFixture {
protected:
    void put_files() override
    {
        for (const datagen::SampleTrnCmdFile& f : datagen::sample_trn_cmd_files())
            root_.put(f.path, datagen::sample_trn_cmd_file());
        // Written after the loop so that character 2 ends up with this file instead of the sample
        // one. Its action count of 32 makes the check refuse it, while the other characters keep a
        // file that loads.
        datagen::TrnCmdFileIn bad = datagen::sample_trn_cmd_input();
        bad.dummy_action_count = 32;
        root_.put("rom/training/trn_cmd_HOV.bin", datagen::trn_cmd_file_image(bad));  // character 2
    }
    void TearDown() override
    {
        // The maps outlive a single test, so they are emptied here; otherwise counts and
        // registrations would carry over into the next test. It happens before the base class
        // takes its own setup down.
        clear_trncmd_files();
        RobMatchFixture::TearDown();
    }
    static void settle()
    {
        MotionRoot::settle([] { return is_trncmd_file_loading(); });
    }
    // Uses find rather than indexing, so asking for a character that has no entry does not create
    // one and spoil the later size and empty checks. The pointer is valid only while the entry
    // stays in the map.
    static const TrnCmdFile* entry(int32_t chara)
    {
        auto it = get_trncmd_file_map()->find(chara);
        return it == get_trncmd_file_map()->end() ? nullptr : it->second.get();
    }
};

TEST_F(TrnCmdFiles, PlayersOfOneCharacterShareOneLoad)
{
    request_load_trncmd_file(0, 1);
    request_load_trncmd_file(1, 1);
    ASSERT_NE(entry(1), nullptr);
    // Both requests land on one entry, which counts players rather than loads. The entry exists at
    // once, but the data getter returns null until the load has finished.
    EXPECT_EQ(entry(1)->ref_count, 2);
    EXPECT_TRUE(is_trncmd_file_loading());
    EXPECT_EQ(get_trncmd_data(0), nullptr);
    settle();
    ASSERT_NE(get_trncmd_data(0), nullptr);
    EXPECT_EQ(get_trncmd_data(1), get_trncmd_data(0));
    EXPECT_EQ(entry(1)->path, "rom/training/trn_cmd_NEK.bin");
    // A registered player's second request changes nothing, even for another character.
    request_load_trncmd_file(0, 5);
    // Player 0 stays with character 1: no entry for 5 appears and the count is not raised, so one
    // release per player is still enough.
    EXPECT_EQ(get_trncmd_file_map()->size(), 1u);
    EXPECT_EQ(get_trncmd_chara_map2()->at(0), 1);
    release_trncmd_file(0);
    EXPECT_EQ(entry(1)->ref_count, 1);
    EXPECT_NE(get_trncmd_data(1), nullptr);
    release_trncmd_file(1);
    EXPECT_TRUE(get_trncmd_file_map()->empty());
    EXPECT_TRUE(get_trncmd_chara_map2()->empty());
    // Player 1 is no longer registered, so this release has nothing to count down and must simply
    // be tolerated.
    release_trncmd_file(1);

    // The test row reads the first character's file; 21 is trapped and stays registered.
    request_load_trncmd_file(0, 19);
    // Row 19 is turned into 0 before anything is stored, so both the file map and the player map
    // hold 0.
    ASSERT_NE(entry(0), nullptr);
    EXPECT_EQ(entry(0)->path, "rom/training/trn_cmd_TOR.bin");
    EXPECT_EQ(get_trncmd_chara_map2()->at(0), 0);
    // Drops the text collected so far, so that the search below sees only what the request for 21
    // prints.
    MotionRoot::output();
    request_load_trncmd_file(1, 21);
    const std::string out = MotionRoot::output();
    const size_t trap = out.find("prj_trap:");
    ASSERT_NE(trap, std::string::npos) << out;
    // The search starts at the trap's position, which also proves that the message comes after the
    // trap marker.
    EXPECT_NE(out.find("request_load_trncmd_file(): illegal chara_id(21).\n", trap), std::string::npos) << out;
    EXPECT_EQ(get_trncmd_chara_map2()->at(1), 21);
    EXPECT_EQ(entry(21), nullptr);
    // The load for character 0 is still running from the request above; it is allowed to finish
    // before the teardown clears the maps.
    settle();
}

TEST_F(TrnCmdFiles, AFileThatFailsItsCheckIsAskedForAgain)
{
    MotionRoot::output();
    request_load_trncmd_file(0, 2);
    settle();
    EXPECT_EQ(count_of(MotionRoot::output(), kMessage), 1u);
    ASSERT_NE(entry(2), nullptr);
    // A failed check leaves the entry in the map with count 0 and character -1, while player 0
    // remains registered for character 2. The getters below must then give null rather than reach
    // into a refused image.
    EXPECT_EQ(entry(2)->ref_count, 0);
    EXPECT_EQ(entry(2)->chara, -1);
    EXPECT_EQ(get_trncmd_data(0), nullptr);
    EXPECT_EQ(get_trncmd_record(0, 0), nullptr);
    EXPECT_EQ(get_trncmd_demo(0, 1), nullptr);
    EXPECT_EQ(get_trncmd_aux_entry(0, 0), nullptr);
    request_load_trncmd_file(1, 2);  // another player: the file is loaded again
    // The count starts again from 0, so only the new player is in it, although player 0 was never
    // released.
    EXPECT_EQ(entry(2)->ref_count, 1);
    EXPECT_TRUE(is_trncmd_file_loading());
    settle();
    // One message, not two: the earlier output call already took the first, and the second load
    // fails the same check.
    EXPECT_EQ(count_of(MotionRoot::output(), kMessage), 1u);
    release_trncmd_file(0);  // counts the failed entry down and removes it
    EXPECT_EQ(entry(2), nullptr);
    // Player 1 is still registered but the entry has just been removed, so the release has to cope
    // with a missing file.
    release_trncmd_file(1);
}

TEST_F(TrnCmdFiles, ALoadGivenUpInFlightCallsNothingBack)
{
    request_load_trncmd_file(0, 4);
    release_trncmd_file(0);
    // The release takes the count from 1 to 0 and removes the entry although its load has not
    // completed. No data is checked afterwards; the completion must just not touch the removed
    // entry.
    EXPECT_EQ(entry(4), nullptr);
    settle();
    for (int i = 0; i < 5; ++i) MotionRoot::settle([] { return false; });
    // A reload while the load runs: the file comes once, relocated once.
    request_load_trncmd_file(0, 4);
    request_load_trncmd_file(1, 6);
    request_trncmd_file_pair(0, 4);
    reload_trncmd_files();
    EXPECT_EQ(get_trncmd_text_count(0), trncmd_text_table_of(4)->entry_count);  // the texts stay
    settle();
    const TrnCmdRecord* r = get_trncmd_record(0, 1);
    ASSERT_NE(r, nullptr);
    // Two stored addresses are followed here, from the record to its list and from the list to the
    // sequence. Had the base been added twice, they would point outside the image.
    EXPECT_EQ(trncmd_ptr<int32_t>(trncmd_ptr<uint64_t>(r->motion_seqs)[0])[0], 0x10);
    EXPECT_NE(get_trncmd_record(1, 0), nullptr);
}

TEST_F(TrnCmdFiles, RecordsReadBackAndTheGroupLookups)
{
    request_load_trncmd_file(0, 1);
    request_trncmd_file_pair(0, 1);
    settle();
    const TrnCmdHeader* h = get_trncmd_data(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->record_count, 3);
    const TrnCmdRecord* walk = get_trncmd_record(0, 1);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->text_index, 1);
    EXPECT_EQ(walk->group_pos, 1);
    EXPECT_EQ(walk->situation, 3);
    EXPECT_EQ(walk->dummy_action, 12);
    EXPECT_EQ(walk->req_origin_motion, -1);
    // The three records have indices 0 to 2, so 3 is the first one past the end; a negative index
    // is refused as well.
    EXPECT_EQ(get_trncmd_record(0, 3), nullptr);
    EXPECT_EQ(get_trncmd_record(0, -1), nullptr);
    // The player's holder, and an aux entry whose offset was relocated to the header.
    ASSERT_NE(find_trncmd_file(0), nullptr);
    EXPECT_EQ(find_trncmd_file(0)->image, h);
    EXPECT_EQ(find_trncmd_file(0)->chara, 1);
    EXPECT_EQ(find_trncmd_file(1), nullptr);
    const TrnCmdAuxEntry* aux = get_trncmd_aux_entry(0, 0);
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->offset, reinterpret_cast<uintptr_t>(h) + sizeof(TrnCmdHeader));
    EXPECT_EQ(get_trncmd_aux_entry(0, h->aux_count), nullptr);
    const int32_t* demo = get_trncmd_group_demo(0, 0, 1);
    ASSERT_NE(demo, nullptr);
    // Position 1 of group 0 leads to the same script as record 1, by pointer, so the lookup
    // returns the loaded image's own data and not a copy.
    EXPECT_EQ(demo, get_trncmd_demo(0, 1));
    EXPECT_EQ(demo[0], 0x100);
    EXPECT_EQ(demo[1], 10);
    // The script's values lie in pairs, so index 5 is the second value of the third pair; being
    // negative, it ends the script after two steps.
    EXPECT_LT(demo[5], 0);
    EXPECT_EQ(get_trncmd_demo(0, 0), nullptr);
    // Past a group: 0xffff, and no name, notation or demonstration.
    const int32_t size = get_trncmd_group_size(0, 0);
    EXPECT_EQ(size, 95);
    EXPECT_EQ(get_trncmd_group_item(0, 0, size), 0xFFFF);
    // Item numbers run on across groups: group 0 holds 0 to 94, so the first item of group 1 is
    // 95.
    EXPECT_EQ(get_trncmd_group_item(0, 1, 0), 95);
    EXPECT_EQ(get_trncmd_group_item(0, 99, 0), 0xFFFF);
    EXPECT_EQ(get_trncmd_group_item_name(0, 0, size), nullptr);
    EXPECT_EQ(get_trncmd_group_item_notation(0, 0, size), nullptr);
    EXPECT_EQ(get_trncmd_group_demo(0, 0, size), nullptr);
    EXPECT_EQ(get_trncmd_group_item_name(0, 0, 1), string_array_get(18970 + 1));
    EXPECT_EQ(get_trncmd_text_count(5), 0);
    // Character 20's title is text 292.
    request_trncmd_file_pair(1, 20);
    EXPECT_EQ(get_trncmd_title_id(20), 292);
    EXPECT_EQ(get_trncmd_title(1), string_array_get(292));
    EXPECT_EQ(get_trncmd_title_of_chara(21), nullptr);
    request_trncmd_file_pair(1, 19);
    // Unlike a file request, a second pair request replaces the player's choice: player 1 moves
    // from 20 to 19, which uses row 0. Title ids are 272 plus the row, hence 292 for 20 and 272
    // for 19.
    EXPECT_EQ(get_trncmd_text_table(1), trncmd_text_table_of(0));
    EXPECT_EQ(get_trncmd_title_id(19), 272);
}

// ---- without the module ----

TEST(TrnCmdTexts, EveryRowFollowsTheRule)
{
    static_objects_trn_cmd_text();
    for (int32_t c = 0; c <= 20; ++c) {
        SCOPED_TRACE(c);
        const TrnCmdTextTable* t = trncmd_text_table_of(c);
        ASSERT_NE(t, nullptr);
        const int32_t n = t->entry_count, first = t->entries[0].name_id;
        int32_t sum = 0;
        // Collects the ids in the order they must be numbered: all names, all notations, then the
        // group names. With 260 entries, as for character 3, notations start at first + 260 and
        // group names at first + 520.
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < n; ++k) ids.push_back(t->entries[k].name_id);
        for (int32_t k = 0; k < n; ++k) ids.push_back(t->entries[k].notation_id);
        int32_t next = 0;
        for (int32_t g = 0; g < t->group_count; ++g) {
            ids.push_back(t->groups[g].name_id);
            for (int32_t m = 0; m < t->groups[g].item_count; ++m) EXPECT_EQ(t->groups[g].items[m], next++);
            sum += t->groups[g].item_count;
        }
        // Together with the running item numbers above, this shows that each entry belongs to
        // exactly one group.
        EXPECT_EQ(sum, n);
        for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], first + int32_t(i));
    }
    EXPECT_EQ(trncmd_text_table_of(19)->entries, trncmd_text_table_of(0)->entries);
    EXPECT_EQ(trncmd_text_table_of(21), nullptr);
    EXPECT_EQ(trncmd_text_table_of(3)->entry_count, 260);
    EXPECT_EQ(trncmd_text_table_of(12)->group_count, 17);
}

// The sample image in 8-byte aligned storage.
struct Image {
    // Dividing by 8 and adding 1 always leaves room for the whole image: 60 bytes take 8 words, 64
    // take 9. The spare bytes are zero, and size keeps the true length.
    explicit Image(const datagen::Bytes& b) : words(b.size() / 8 + 1), size(b.size())
    {
        std::memcpy(words.data(), b.data(), b.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint64_t u64(uint64_t at) const
    {
        // Copying through memcpy allows any byte offset, aligned or not; the caller must keep all
        // eight bytes inside the storage.
        uint64_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(words.data()) + at, 8);
        return v;
    }
    void put64(uint64_t at, uint64_t v) { std::memcpy(data() + at, &v, 8); }
    // After relocation the image holds addresses into this very buffer, so a copy would still
    // point into the original. Tests may lower size alone to shorten the file without losing the
    // bytes.
    std::vector<uint64_t> words;
    uint64_t size;
};

TEST(TrnCmdCheck, AGoodFileIsRelocatedEverywhereOnce)
{
    datagen::TrnCmdPlaces places;
    datagen::TrnCmdFileIn in = datagen::sample_trn_cmd_input();
    in.empty_record_slot = true;
    Image img(datagen::trn_cmd_file_image(in, &places));
    // The record table's fourth slot also leads to the first record.
    const uint64_t table = img.u64(24);
    // Slots are eight bytes, so table + 24 is slot 3, behind the sample's three records. Two slots
    // now share one record, whose inner offsets must still be relocated a single time.
    img.put64(table + 24, img.u64(table));
    ASSERT_TRUE(trncmd_check_and_relocate(img.data(), img.size));
    const uint64_t base = reinterpret_cast<uintptr_t>(img.data());
    EXPECT_EQ(img.u64(24), base + table);
    const uint64_t r0 = places.records[0];
    EXPECT_EQ(img.u64(table), base + r0);
    EXPECT_EQ(img.u64(table + 24), base + r0);
    const auto* rec = trncmd_ptr<TrnCmdRecord>(img.u64(table));
    const uint64_t* list = trncmd_ptr<uint64_t>(rec->motion_seqs);
    EXPECT_EQ(trncmd_ptr<int32_t>(list[0])[0], 0x10);  // relocated once, not twice
    // A 0 ends the list or means no offset, so it must stay 0; adding the base would turn it into
    // a seemingly valid address.
    EXPECT_EQ(list[1], 0u);
    EXPECT_EQ(rec->extra_offsets[0], base + r0);
    EXPECT_EQ(rec->extra_offsets[1], 0u);
    const auto* walk = trncmd_ptr<TrnCmdRecord>(img.u64(table + 8));
    EXPECT_EQ(walk->demo_script, base + places.demos[0]);
    const uint64_t* excluded = trncmd_ptr<uint64_t>(walk->excluded_motion_seqs);
    EXPECT_EQ(trncmd_ptr<int32_t>(excluded[0])[1], 0x10);
    // The aux table and block.
    const uint64_t* aux = trncmd_ptr<uint64_t>(img.u64(40));
    // 56 is the header's size, its last field being the eight bytes at 48, so the relocated value
    // is the address just behind the header.
    EXPECT_EQ(*trncmd_ptr<uint64_t>(aux[0]), base + 56);
    EXPECT_EQ(img.u64(48), base + places.aux_block);
    TrnCmdAuxBlock block;
    std::memcpy(&block, trncmd_ptr<uint8_t>(img.u64(48)), sizeof block);
    EXPECT_EQ(block.offset, base + 56);
    EXPECT_EQ(block.count, in.aux_block_entries);
    const uint64_t* entries = trncmd_ptr<uint64_t>(block.entries);
    uint64_t v;
    std::memcpy(&v, trncmd_ptr<uint8_t>(entries[0]) + 8, 8);
    EXPECT_EQ(v, base + 56);
}

TEST(TrnCmdCheck, UsableRecords)
{
    Image img(datagen::sample_trn_cmd_file());
    ASSERT_TRUE(trncmd_check_and_relocate(img.data(), img.size));
    const uint64_t* records = trncmd_ptr<uint64_t>(img.u64(24));
    // A copy, so the flags can be changed without altering the image. Its list addresses are
    // absolute and stay good as long as img lives.
    TrnCmdRecord stand = *trncmd_ptr<TrnCmdRecord>(records[0]);
    EXPECT_TRUE(is_trncmd_record_usable(&stand, false));
    EXPECT_FALSE(is_trncmd_record_usable(trncmd_ptr<TrnCmdRecord>(records[2]), false));  // no sequences
    EXPECT_FALSE(is_trncmd_record_usable(nullptr, false));
    // A list holding only its terminator: the record's address is not 0, yet there is no sequence,
    // which must count as unusable too.
    const uint64_t empty_list = 0;
    TrnCmdRecord empty = stand;
    empty.motion_seqs = reinterpret_cast<uintptr_t>(&empty_list);
    EXPECT_FALSE(is_trncmd_record_usable(&empty, true));
    // The two flags work in opposite directions: 0x40 rules the record out when the second
    // argument is true, 0x80 when it is false.
    stand.cond_flags = 0x40;
    EXPECT_FALSE(is_trncmd_record_usable(&stand, true));
    EXPECT_TRUE(is_trncmd_record_usable(&stand, false));
    stand.cond_flags = 0x80;
    EXPECT_FALSE(is_trncmd_record_usable(&stand, false));
    EXPECT_TRUE(is_trncmd_record_usable(&stand, true));
}

TEST(TrnCmdCheck, DamagedFilesAreRefusedUntouched)
{
    datagen::TrnCmdPlaces places;
    const datagen::Bytes good = datagen::trn_cmd_file_image(datagen::sample_trn_cmd_input(), &places);
    struct Case {
        const char* name;
        // A plain function pointer, so the edits cannot capture anything; the places are passed
        // in. These are file offsets, not addresses, and so fit every fresh copy of the image.
        void (*edit)(Image&, const datagen::TrnCmdPlaces&);
    } cases[] = {
        {"shorter than the header", [](Image& i, const datagen::TrnCmdPlaces&) { i.size = 40; }},
        {"dummy action count 32", [](Image& i, const datagen::TrnCmdPlaces&) { i.data()[14] = 32; }},
        {"record size 80", [](Image& i, const datagen::TrnCmdPlaces&) { i.data()[4] = 80; }},
        {"record table past the end", [](Image& i, const datagen::TrnCmdPlaces&) { i.put64(24, i.size - 8); }},
        {"record past the end",
         [](Image& i, const datagen::TrnCmdPlaces&) { i.put64(i.u64(24), i.size - 40); }},
        {"record not aligned", [](Image& i, const datagen::TrnCmdPlaces& p) { i.put64(i.u64(24), p.records[0] + 4); }},
        {"sequence list without its 0",
         [](Image& i, const datagen::TrnCmdPlaces& p) {
             i.put64(p.seq_lists[0] + 8, p.seq_lists[0]);  // its end leads back to the list itself
             // Ends the file right behind the list's two eight-byte slots, so no 0 further on can
             // serve as the terminator.
             i.size = p.seq_lists[0] + 16;
         }},
        {"sequence without its -1",
         [](Image& i, const datagen::TrnCmdPlaces& p) {
             const uint64_t seq = i.u64(p.seq_lists[0]);
             for (uint64_t at = seq; at < seq + 8; at += 4) std::memset(i.data() + at, 0, 4);
             // Points the list at the file's last four bytes, where only one value fits before the
             // end.
             i.put64(p.seq_lists[0], i.size - 4);
         }},
        {"demonstration without its end",
         [](Image& i, const datagen::TrnCmdPlaces& p) { i.put64(p.records[1] + 56, i.size - 8); }},
        {"demonstration not aligned",
         [](Image& i, const datagen::TrnCmdPlaces& p) { i.put64(p.records[1] + 56, p.demos[0] + 2); }},
        {"aux block past the end", [](Image& i, const datagen::TrnCmdPlaces&) { i.put64(48, i.size - 16); }},
        {"extra offset past the end",
         [](Image& i, const datagen::TrnCmdPlaces& p) { i.put64(p.records[0] + 64, i.size + 100); }},
        {"record table over the header's record count",
         [](Image& i, const datagen::TrnCmdPlaces&) { i.put64(24, 16); }},
        {"an offset inside a sequence",
         [](Image& i, const datagen::TrnCmdPlaces& p) {
             const uint64_t seq = i.u64(p.seq_lists[1]);
             i.put64(p.records[0] + 64, 0);
             // Rounding down to a multiple of 8 keeps the record aligned, 0x1F4 becoming 0x1F0 for
             // example, so that alignment is not what gets the file refused.
             i.put64(i.u64(24) + 8, seq & ~uint64_t(7));  // the second record lies over the sequence
         }},
        {"negative record count with a table", [](Image& i, const datagen::TrnCmdPlaces&) {
             // At eight bytes a slot, 2^30 records would need a table of 2^33 bytes, a product
             // that comes out as 0 when cut to 32 bits.
             const int32_t n = 1 << 30;
             std::memcpy(i.data() + 16, &n, 4);
         }},
    };
    for (const Case& c : cases) {
        Image img(good);
        c.edit(img, places);
        // Taken after the edit, so the comparison shows only what the checker wrote. A refused
        // file must keep every word, which means no offset may be left relocated when a later one
        // turns out bad.
        const std::vector<uint64_t> before = img.words;
        EXPECT_FALSE(trncmd_check_and_relocate(img.data(), img.size)) << c.name;
        EXPECT_EQ(img.words, before) << c.name;
    }
    // The unedited image passes, which shows that the refusals above come from the edits and not
    // from the sample.
    Image img(good);
    EXPECT_TRUE(trncmd_check_and_relocate(img.data(), img.size));
}

}  // namespace
