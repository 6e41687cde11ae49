// Writer of the command-training data files.
#include "tools/datagen/trn_cmd_writers.h"

#include <cstring>

#include "tools/datagen/ctrl_writers.h"

namespace datagen {

namespace {

// An image that is addressed by offset, since growing may move the bytes. at() pads with zeros to
// the alignment and returns the end, where the next block will start; grow() then reserves zeroed
// bytes there, and put() overwrites them. put() neither extends the image nor checks the range, so
// space must be reserved first.
struct Out {
    Bytes b;
    uint64_t at(size_t align = 8)
    {
        while (b.size() % align) b.push_back(0);
        return b.size();
    }
    void grow(uint64_t n) { b.resize(b.size() + n); }
    template <class T>
    void put(uint64_t at, T v)
    {
        std::memcpy(b.data() + at, &v, sizeof v);
    }
};

// Writes the sequences first, each ended by -1, then the list of their offsets, whose last slot
// stays 0 from grow(). For {0x10, 0x11} and {0x11} starting at a multiple of 8, the sequences take
// 12 and 8 bytes, 4 bytes of padding follow and the list takes 24. No sequences give offset 0 and
// write nothing.
uint64_t write_seq_list(Out& o, const std::vector<std::vector<int32_t>>& seqs)
{
    if (seqs.empty()) return 0;
    std::vector<uint64_t> seq_at;
    for (const auto& s : seqs) {
        const uint64_t a = o.at(4);
        o.grow(4 * (s.size() + 1));
        for (size_t i = 0; i < s.size(); ++i) o.put<int32_t>(a + 4 * i, s[i]);
        o.put<int32_t>(a + 4 * s.size(), -1);
        seq_at.push_back(a);
    }
    const uint64_t list = o.at(8);
    o.grow(8 * (seq_at.size() + 1));
    for (size_t i = 0; i < seq_at.size(); ++i) o.put<uint64_t>(list + 8 * i, seq_at[i]);
    return list;
}

}  // namespace

Bytes trn_cmd_file_image(const TrnCmdFileIn& in, TrnCmdPlaces* places)
{
    Out o;
    o.grow(56);
    o.put<uint32_t>(0, in.header_size);
    o.put<uint32_t>(4, in.record_size);
    o.put<uint32_t>(8, in.offset_size);
    o.put<uint16_t>(12, in.situation_count);
    o.put<uint16_t>(14, in.dummy_action_count);
    const int32_t count = int32_t(in.records.size()) + (in.empty_record_slot ? 1 : 0);
    o.put<int32_t>(16, count);
    std::vector<uint64_t> record_at;
    // All records are laid down before any variable-length data, so they stand 88 bytes apart from
    // offset 56: three of them start at 56, 144 and 232. Their offsets to lists and scripts are
    // filled in by the second pass.
    for (const TrnCmdRecordIn& r : in.records) {
        const uint64_t a = o.at(8);
        o.grow(88);
        o.put<uint16_t>(a, r.text_index);
        o.put<uint16_t>(a + 2, r.group);
        o.put<uint16_t>(a + 4, r.group_pos);
        o.put<uint16_t>(a + 24, r.situation);
        o.put<uint16_t>(a + 26, r.dummy_action);
        o.put<int16_t>(a + 28, r.kamae);
        // This also sets the field at 38 to -1, so req_count must be written after the loop.
        for (uint64_t f = 30; f < 40; f += 2) o.put<int16_t>(a + f, -1);
        o.put<int16_t>(a + 38, r.req_count);
        o.put<int32_t>(a + 40, -1);
        o.b[a + 45] = r.cond_flags;
        record_at.push_back(a);
    }
    for (size_t i = 0; i < in.records.size(); ++i) {
        const TrnCmdRecordIn& r = in.records[i];
        const uint64_t a = record_at[i];
        const uint64_t seqs = write_seq_list(o, r.motion_seqs);
        const uint64_t excluded = write_seq_list(o, r.excluded_seqs);
        o.put<uint64_t>(a + 8, seqs);
        o.put<uint64_t>(a + 16, excluded);
        // Only motion lists that exist are reported, so an index here need not match the record's
        // index.
        if (places && seqs) places->seq_lists.push_back(seqs);
        if (!r.demo.empty()) {
            const uint64_t d = o.at(8);
            o.grow(8 * (r.demo.size() + 1));
            for (size_t k = 0; k < r.demo.size(); ++k) {
                o.put<int32_t>(d + 8 * k, r.demo[k].first);
                o.put<int32_t>(d + 8 * k + 4, r.demo[k].second);
            }
            // The end entry is 0 followed by -1; its first half is left as grow() zeroed it. Two
            // steps take 24 bytes, with the -1 at d + 20. A record without a script keeps 0 at a +
            // 56.
            o.put<int32_t>(d + 8 * r.demo.size() + 4, -1);
            o.put<uint64_t>(a + 56, d);
            if (places) places->demos.push_back(d);
        }
        // The slots at 64, 72 and 80 are the record's last 24 bytes, so a count above three is cut
        // off here.
        for (int e = 0; e < r.extra_offsets && e < 3; ++e) o.put<uint64_t>(a + 64 + 8 * uint64_t(e), a);
    }
    if (count > 0) {
        const uint64_t table = o.at(8);
        o.grow(8 * uint64_t(count));
        // An empty record slot is counted in the table's size but not filled, so its last offset
        // stays 0.
        for (size_t i = 0; i < record_at.size(); ++i) o.put<uint64_t>(table + 8 * i, record_at[i]);
        o.put<uint64_t>(24, table);
    }
    if (in.aux_entries > 0) {
        std::vector<uint64_t> entries;
        for (int i = 0; i < in.aux_entries; ++i) {
            const uint64_t e = o.at(8);
            o.grow(16);
            o.put<uint64_t>(e, 56);  // leads to the first bytes after the header
            entries.push_back(e);
        }
        const uint64_t table = o.at(8);
        o.grow(8 * entries.size());
        for (size_t i = 0; i < entries.size(); ++i) o.put<uint64_t>(table + 8 * i, entries[i]);
        o.put<int32_t>(32, in.aux_entries);
        o.put<uint64_t>(40, table);
    }
    if (in.aux_block_entries >= 0) {
        // Zero entries still write a block, with count 0 and table offset 0; a negative count
        // writes none and leaves header offset 48 at 0.
        std::vector<uint64_t> entries;
        for (int i = 0; i < in.aux_block_entries; ++i) {
            const uint64_t e = o.at(8);
            o.grow(16);
            o.put<uint64_t>(e + 8, 56);
            entries.push_back(e);
        }
        uint64_t table = 0;
        if (!entries.empty()) {
            table = o.at(8);
            o.grow(8 * entries.size());
            for (size_t i = 0; i < entries.size(); ++i) o.put<uint64_t>(table + 8 * i, entries[i]);
        }
        const uint64_t block = o.at(8);
        o.grow(32);
        o.put<uint64_t>(block + 8, 56);
        o.put<int32_t>(block + 16, in.aux_block_entries);
        o.put<uint64_t>(block + 24, table);
        o.put<uint64_t>(48, block);
        if (places) places->aux_block = block;
    }
    // The records are replaced but demos and sequence lists are appended, so a reused TrnCmdPlaces
    // keeps the earlier ones.
    if (places) places->records = record_at;
    return o.b;
}

TrnCmdFileIn sample_trn_cmd_input()
{
    // The common standing (0x10) and walking (0x11) motions of the sample root.
    TrnCmdFileIn in;
    TrnCmdRecordIn stand;
    stand.motion_seqs = {{0x10}};
    stand.extra_offsets = 1;
    TrnCmdRecordIn walk;
    walk.text_index = 1;
    walk.group_pos = 1;
    walk.motion_seqs = {{0x10, 0x11}, {0x11}};
    walk.excluded_seqs = {{0x10, 0x10}};
    walk.situation = 3;
    walk.dummy_action = 12;
    walk.demo = {{0x100, 10}, {0x0, 5}};
    TrnCmdRecordIn none;
    none.text_index = 2;
    none.group_pos = 2;
    in.records = {stand, walk, none};
    in.aux_entries = 1;
    in.aux_block_entries = 1;
    return in;
}

Bytes sample_trn_cmd_file() { return trn_cmd_file_image(sample_trn_cmd_input()); }

const std::vector<SampleTrnCmdFile>& sample_trn_cmd_files()
{
    static const std::vector<SampleTrnCmdFile> files = [] {
        std::vector<SampleTrnCmdFile> list;
        for (const char* code : kSampleCharaCodes)
            list.push_back({std::string("rom/training/trn_cmd_") + code + ".bin",
                            std::string("command-training data of the character ") + code +
                                ": three commands over the common motions, one with a demonstration"});
        return list;
    }();
    return files;
}

}  // namespace datagen
