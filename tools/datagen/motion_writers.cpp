// Writers of the motion system's data files.
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/skeleton_writers.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

namespace datagen {

// ---- bytes ----

size_t ByteWriter::u8(uint8_t value)
{
    bytes.push_back(value);
    return bytes.size() - 1;
}

size_t ByteWriter::u16(uint16_t value)
{
    const size_t at = bytes.size();
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
    return at;
}

size_t ByteWriter::u32(uint32_t value)
{
    const size_t at = bytes.size();
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    return at;
}

size_t ByteWriter::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return u32(bits);
}

size_t ByteWriter::raw(const Bytes& data)
{
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), data.begin(), data.end());
    return at;
}

size_t ByteWriter::text(const std::string& value)
{
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(0);
    return at;
}

size_t ByteWriter::zeros(size_t count)
{
    const size_t at = bytes.size();
    bytes.resize(bytes.size() + count, 0);
    return at;
}

void ByteWriter::align(size_t alignment)
{
    while (bytes.size() % alignment != 0) bytes.push_back(0);
}

void ByteWriter::set_u32(size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(value >> (8 * i));
}

namespace {

// Offset fields to fill once their targets are written: {field, text} or {field, position}.
struct TextPatch {
    size_t field;
    std::string text;
};

void write_texts(ByteWriter& w, const std::vector<TextPatch>& patches, size_t base = 0)
{
    for (const TextPatch& p : patches) w.set_s32(p.field, int32_t(w.text(p.text) - base));
}

}  // namespace

// ---- motion database ----

Bytes mot_db_image(const std::vector<MotDbFile>& files, const std::vector<std::string>& bone_names)
{
    ByteWriter w;
    std::vector<TextPatch> texts;
    w.u32(0);  // header form
    const size_t file_list_field = w.s32(0);
    const size_t file_ids_field = w.s32(0);
    w.u32(uint32_t(files.size()));
    const size_t bone_names_field = w.s32(0);
    w.u32(uint32_t(bone_names.size()));

    w.set_s32(file_ids_field, int32_t(w.size()));
    for (const MotDbFile& f : files) w.u32(f.file_id);

    w.set_s32(file_list_field, int32_t(w.size()));
    std::vector<size_t> entries;
    for (size_t i = 0; i < files.size(); ++i) {
        entries.push_back(w.s32(0));
        w.s32(0);
        w.u32(uint32_t(files[i].motions.size()));
        w.s32(0);
    }
    w.zeros(16);  // the end of the list

    for (size_t i = 0; i < files.size(); ++i) {
        const size_t entry = entries[i];
        texts.push_back({entry, files[i].name});
        w.set_s32(entry + 4, int32_t(w.size()));
        for (const MotDbMotion& m : files[i].motions) texts.push_back({w.s32(0), m.name});
        w.set_s32(entry + 12, int32_t(w.size()));
        for (const MotDbMotion& m : files[i].motions) w.u32(m.id);
    }
    w.set_s32(bone_names_field, int32_t(w.size()));
    for (const std::string& name : bone_names) texts.push_back({w.s32(0), name});
    write_texts(w, texts);
    w.align(4);
    return w.bytes;
}

Bytes mot_db_with_shared_motion_ids(const Bytes& db, uint32_t entries, uint32_t motions)
{
    ByteWriter w;
    w.bytes = db;
    w.align(4);
    const size_t ids = w.size();
    for (uint32_t i = 0; i < motions; ++i) w.u32(0x7E000000u + i);
    const auto word = [&db](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, db.data() + at, 4);
        return v;
    };
    const size_t list = word(4);
    size_t old_entries = 0;
    while (word(list + 16 * old_entries) != 0) ++old_entries;
    const size_t moved = w.raw(Bytes(db.begin() + std::ptrdiff_t(list), db.begin() + std::ptrdiff_t(list + 16 * old_entries)));
    for (uint32_t e = 0; e < entries; ++e) {
        w.u32(word(list));  // the first file's name
        w.s32(0);
        w.u32(motions);
        w.s32(int32_t(ids));
    }
    w.zeros(16);  // the end of the list
    w.set_s32(4, int32_t(moved));
    return w.bytes;
}

// ---- key data ----

Bytes key_data_image(uint16_t frame_count, const std::vector<FcurveChannelIn>& channels, bool byte_frames,
                     bool position_set)
{
    ByteWriter w;
    const size_t n = channels.size();
    w.u16(uint16_t(n | (position_set ? 0x4000 : 0) | (byte_frames ? 0x8000 : 0)));
    w.u16(frame_count);
    const size_t words = (n + 7) / 8;
    for (size_t k = 0; k < words; ++k) {
        uint16_t word = 0;
        for (size_t c = 8 * k; c < n && c < 8 * k + 8; ++c) word |= uint16_t((channels[c].kind & 3) << (2 * (c % 8)));
        w.u16(word);
    }
    if (words % 2 == 1) w.u16(0);
    for (const FcurveChannelIn& ch : channels) {
        if (ch.kind == 1) {
            w.f32(ch.constant);
        } else if (ch.kind >= 2) {
            if (byte_frames) {
                w.u8(uint8_t(ch.keys.size()));
                for (const FcurveKeyIn& k : ch.keys) w.u8(uint8_t(k.frame));
            } else {
                w.u16(uint16_t(ch.keys.size()));
                for (const FcurveKeyIn& k : ch.keys) w.u16(k.frame);
            }
            w.align(4);
            for (const FcurveKeyIn& k : ch.keys) {
                w.f32(k.value);
                if (ch.kind == 3) w.f32(k.slope);
            }
        }
    }
    return w.bytes;
}

// ---- motion file ----

Bytes mot_file_image(const std::vector<MotionIn>& motions, bool packed)
{
    ByteWriter w;
    for (size_t i = 0; i <= motions.size(); ++i) w.zeros(16);
    if (packed) {
        for (size_t i = 0; i < motions.size(); ++i) {
            w.align(4);
            w.set_s32(16 * i, int32_t(w.raw(motions[i].key_data)));
        }
        if (w.size() % 4 == 0) w.u16(0);
        for (size_t i = 0; i < motions.size(); ++i) {
            if (motions[i].bone_list.empty()) continue;
            w.set_s32(16 * i + 12, int32_t(w.size()));
            for (uint16_t bone : motions[i].bone_list) w.u16(bone);
        }
        return w.bytes;
    }
    for (size_t i = 0; i < motions.size(); ++i) {
        w.align(4);
        w.set_s32(16 * i, int32_t(w.raw(motions[i].key_data)));
        if (!motions[i].bone_list.empty()) {
            w.align(4);
            w.set_s32(16 * i + 12, int32_t(w.size()));
            for (uint16_t bone : motions[i].bone_list) w.u16(bone);
        }
    }
    w.align(4);
    return w.bytes;
}

// ---- bone database ----

Bytes bone_data_image(const std::vector<SkeletonIn>& skeletons, uint32_t version, bool packed)
{
    ByteWriter w;
    std::vector<TextPatch> texts;
    w.u32(version);
    w.s32(int32_t(skeletons.size()));
    const size_t table_field = w.s32(0);
    const size_t names_field = w.s32(0);
    w.set_s32(table_field, int32_t(w.size()));
    const size_t table = w.zeros(4 * skeletons.size());
    w.set_s32(names_field, int32_t(w.size()));
    for (const SkeletonIn& s : skeletons) texts.push_back({w.s32(0), s.name});

    for (size_t i = 0; i < skeletons.size(); ++i) {
        const SkeletonIn& s = skeletons[i];
        const size_t record = w.zeros(36);
        w.set_s32(table + 4 * i, int32_t(record));
        w.set_s32(record, int32_t(w.size()));
        for (const BoneBlockIn& b : s.blocks) {
            w.u8(b.type);
            w.u8(b.has_parent);
            w.u8(b.parent);
            w.u8(b.target);
            w.u8(b.mirror);
            w.u8(b.code_driven);
            w.u16(0);
            texts.push_back({w.s32(0), b.name});
        }
        w.u8(0xFF);
        w.zeros(11);
        if (!s.positions.empty()) {
            w.set_s32(record + 8, int32_t(w.size()));
            for (float f : s.positions) w.f32(f);
        }
        w.set_s32(record + 12, int32_t(w.f32(s.height)));
        w.set_s32(record + 16, int32_t(s.object_bones.size()));
        w.set_s32(record + 20, int32_t(w.size()));
        for (const std::string& name : s.object_bones) texts.push_back({w.s32(0), name});
        w.set_s32(record + 24, int32_t(s.nodes.size()));
        w.set_s32(record + 28, int32_t(w.size()));
        for (const std::string& name : s.nodes) texts.push_back({w.s32(0), name});
        if (!s.parents.empty()) {
            w.set_s32(record + 32, int32_t(w.size()));
            for (int16_t p : s.parents) w.u16(uint16_t(p));
            if (!packed) w.align(4);
        }
    }
    write_texts(w, texts);
    if (!packed) w.align(4);
    return w.bytes;
}

// ---- motion-header file ----

Bytes payload_s16(const std::vector<int16_t>& values)
{
    ByteWriter w;
    for (int16_t v : values) w.u16(uint16_t(v));
    return w.bytes;
}

Bytes mhd_attack_payload(const MhdAttackIn& in)
{
    ByteWriter w;
    w.s32(in.param);
    w.u16(uint16_t(in.part));
    w.u16(uint16_t(in.kind));
    w.u16(in.damage);
    w.zeros(2);
    w.s32(in.word);
    w.u16(in.angle);
    w.u16(uint16_t(in.reaction_type));
    w.s32(in.flags);
    w.s32(in.value);
    w.u16(in.value2);
    w.zeros(2);
    return w.bytes;
}

Bytes mhd_armor_payload(const MhdArmorIn& in)
{
    ByteWriter w;
    w.u32(uint32_t(in.mask));
    w.u32(uint32_t(in.mask >> 32));
    w.u16(uint16_t(in.min_damage));
    w.u16(uint16_t(in.damage_limit));
    w.u16(uint16_t(in.percent));
    w.u8(uint8_t(in.mode));
    w.zeros(1);
    w.u16(uint16_t(in.slow_time));
    w.zeros(2);
    w.s32(in.slow_speed);
    w.s32(in.sound_id);
    return w.bytes;
}

Bytes mhd_hit_stop_payload(const MhdHitStopIn& in)
{
    ByteWriter w;
    w.s32(in.kind);
    for (int16_t v : in.attacker) w.u16(uint16_t(v));
    w.u8(in.attacker_reset);
    w.u8(in.same);
    for (int16_t v : in.defender) w.u16(uint16_t(v));
    w.u8(in.defender_reset);
    w.zeros(1);
    return w.bytes;
}

Bytes mhd_push_payload(const MhdPushIn& in)
{
    ByteWriter w;
    for (int16_t v : in.angles) w.u16(uint16_t(v));
    w.zeros(2);
    for (float v : in.values) w.f32(v);
    return w.bytes;
}

namespace {

// A list of entries {type, [frame,] payload}, ended by a negative type; offsets from `base`.
// Padded, the payloads start at 4-byte boundaries; packed, back to back.
size_t write_items(ByteWriter& w, const std::vector<MhdItemIn>& items, bool with_frame, size_t base, size_t alignment)
{
    const size_t list = w.size();
    const size_t entry_size = with_frame ? 12 : 8;
    for (const MhdItemIn& item : items) {
        w.s32(item.type);
        if (with_frame) w.s32(item.frame);
        w.s32(0);
    }
    w.s32(-1);
    if (with_frame) w.s32(0);
    w.s32(0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].payload.empty()) continue;
        w.align(alignment);
        w.set_s32(list + entry_size * i + entry_size - 4, int32_t(w.raw(items[i].payload) - base));
    }
    w.align(alignment);
    return list;
}

}  // namespace

Bytes mhd_file_image(uint32_t first, uint32_t last, const std::map<uint32_t, MhdHeaderIn>& headers,
                     const Bytes& script, bool packed)
{
    const size_t alignment = packed ? 1 : 4;
    ByteWriter w;
    w.u32(0);
    const size_t table_field = w.s32(0);
    const size_t script_field = w.s32(0);
    const size_t t = w.size();
    w.set_s32(table_field, int32_t(t));
    w.u32(0);
    w.u32(first);
    w.u32(last);
    const size_t index_field = w.s32(0);
    w.set_s32(index_field, int32_t(w.size() - t));
    const size_t index = w.zeros(4 * (size_t(last) - first + 1));
    for (const auto& [id, h] : headers) {
        if (id < first || id > last) throw std::invalid_argument("header outside first..last");
        w.align(alignment);
        const size_t header = w.size();
        w.set_s32(index + 4 * (id - first), int32_t(header - t));
        for (uint32_t f : h.flags) w.u32(f);
        w.u16(h.word_a);
        w.u16(h.word_b);
        w.zeros(12);
        if (!h.no_blocks) w.set_s32(header + 20, int32_t(write_items(w, h.blocks, false, t, alignment) - t));
        if (!h.no_frames) w.set_s32(header + 24, int32_t(write_items(w, h.frames, true, t, alignment) - t));
        if (!h.commands.empty()) {
            const size_t list = w.size();
            w.set_s32(header + 28, int32_t(list - t));
            w.zeros(4 * (h.commands.size() + 1));
            for (size_t i = 0; i < h.commands.size(); ++i) {
                const size_t record = w.zeros(16);
                w.set_s32(list + 4 * i, int32_t(record - t));
                const MhdComdIn& c = h.commands[i];
                w.bytes[record + 0] = c.flags;
                w.bytes[record + 1] = c.condition_a;
                w.bytes[record + 2] = c.condition_b;
                w.bytes[record + 3] = c.hold_condition;
                w.bytes[record + 4] = uint8_t(c.hold_frames);
                w.bytes[record + 5] = uint8_t(uint16_t(c.hold_frames) >> 8);
                w.bytes[record + 6] = uint8_t(h.commands[i].first);
                w.bytes[record + 7] = uint8_t(uint16_t(h.commands[i].first) >> 8);
                w.bytes[record + 8] = uint8_t(h.commands[i].cm_start);
                w.bytes[record + 9] = uint8_t(uint16_t(h.commands[i].cm_start) >> 8);
                w.set_s32(record + 12, h.commands[i].entry);
            }
        }
    }
    if (!script.empty()) {
        w.align(4);
        w.set_s32(script_field, int32_t(w.raw(script)));
    }
    w.align(alignment);
    return w.bytes;
}

// ---- scripts ----

ScriptAssembler& ScriptAssembler::op(uint8_t opcode, int32_t operand, bool frame_relative)
{
    code_.push_back(Instr{opcode, uint8_t(frame_relative ? 1 : 0), operand, {}});
    return *this;
}

ScriptAssembler& ScriptAssembler::op(uint8_t opcode, const std::string& label)
{
    code_.push_back(Instr{opcode, 0, 0, label});
    return *this;
}

ScriptAssembler& ScriptAssembler::label(const std::string& name)
{
    labels_[name] = here();
    return *this;
}

Bytes ScriptAssembler::image() const
{
    ByteWriter w;
    w.u32(0);
    w.s32(24);
    w.s32(int32_t(code_.size()));
    w.s32(entry);
    w.s32(int32_t(24 + 8 * code_.size()));
    w.s32(int32_t(data.size()));
    for (const Instr& i : code_) {
        w.u8(i.op);
        w.u8(i.flags);
        w.u16(0);
        if (i.label.empty()) {
            w.s32(i.operand);
        } else {
            auto it = labels_.find(i.label);
            if (it == labels_.end()) throw std::invalid_argument("unknown label " + i.label);
            w.s32(it->second);
        }
    }
    w.raw(data);
    w.align(4);
    return w.bytes;
}

// ---- the sample root's motion data ----

namespace {
constexpr uint32_t kCommonFile = 24;
// The customize motion of characters 0, 19 and 20, in the common file, which every fighter
// loads; those of characters 1 to 18, each in the character's second file (200 + n).
constexpr uint32_t kCommonCustomizeMotion = 18538;
constexpr uint32_t kCustomizeMotions[18] = {18552, 18546, 18553, 18543, 18551, 18542, 18544, 18548, 18556,
                                            18539, 18547, 18555, 18540, 18541, 18549, 18550, 18545, 18554};
constexpr uint32_t kStand = 0x10;
constexpr uint32_t kWalk = 0x11;
constexpr uint32_t kAttack = kSampleAttackMotion;

// The characters' motion files: ids 100 + n and 200 + n for the asset numbers 0 to 20 (19
// shares 0's), named "chr<id>", each with one standing motion of id 0x1000 + file id.
std::vector<uint32_t> chara_mot_file_ids()
{
    std::vector<uint32_t> ids;
    for (uint32_t base : {100u, 200u})
        for (uint32_t n = 0; n <= 20; ++n)
            if (n != 19) ids.push_back(base + n);
    return ids;
}

std::string chara_mot_file_name(uint32_t file_id) { return "chr" + std::to_string(file_id); }

uint32_t chara_motion_id(uint32_t file_id) { return 0x1000 + file_id; }

// The customize motion a character's file holds, 0 for none.
uint32_t customize_motion_of_file(uint32_t file_id)
{
    return file_id > 200 && file_id <= 200 + std::size(kCustomizeMotions) ? kCustomizeMotions[file_id - 201] : 0;
}

// The bone names of the sample database: two of the small skeletons' blocks, then the fighter
// skeleton's blocks and the two names of the root values.
std::vector<std::string> sample_bone_names()
{
    std::vector<std::string> names = {"n_hara", "kl_kosi"};
    for (int i = 0; i < kFighterBlocks; ++i) names.push_back(fighter_block_name(i));
    names.push_back("gblctr");
    names.push_back("kg_ya_ex");
    return names;
}

// A fighter motion of the sample files: every fighter block, then the root values.
MotionIn fighter_motion(uint16_t frames, float advance = 0.0f, bool crouch = false)
{
    MotionIn motion{fighter_motion_key_data(frames, crouch, advance), {}};
    for (uint16_t n = 2; n < uint16_t(kFighterBlocks + 4); ++n) motion.bone_list.push_back(n);
    return motion;
}

}  // namespace

Bytes sample_mot_db()
{
    std::vector<MotDbFile> files = {{"cmn",
                                     kCommonFile,
                                     {{"CMN_STAND", kStand},
                                      {"CMN_WALK", kWalk},
                                      {"CMN_ATTACK", kAttack},
                                      {"CMN_GRAB", kSampleGrabMotion},
                                      {"CMN_THROW", kSampleThrowMotion},
                                      {"CMN_THROWN", kSampleThrownMotion},
                                      {"CMN_REACTION", kSampleReactionMotion},
                                      {"CMN_DOWN", kSampleDownMotion},
                                      {"CMN_GUARD", kSampleGuardMotion},
                                      {"CMN_LOW_ATTACK", kSampleLowAttackMotion},
                                      {"CMN_CUSTOMIZE", kCommonCustomizeMotion}}}};
    for (uint32_t id : chara_mot_file_ids()) {
        files.push_back({chara_mot_file_name(id), id, {{"CHR" + std::to_string(id) + "_STAND", chara_motion_id(id)}}});
        if (const uint32_t customize = customize_motion_of_file(id))
            files.back().motions.push_back({"CHR" + std::to_string(id) + "_CUSTOMIZE", customize});
    }
    return mot_db_image(files, sample_bone_names());
}

Bytes sample_mot_file(bool packed)
{
    // Stand, walk, attack, grab (a short reach), throw, thrown, hit reaction (a step back), down
    // (crouched low), guard, the low attack (a crouched lunge) and the customize motion.
    return mot_file_image({fighter_motion(30), fighter_motion(40, 0.6f), fighter_motion(24, 1.2f),
                           fighter_motion(24, 0.3f), fighter_motion(60), fighter_motion(60, 0.0f, true),
                           fighter_motion(30, -0.2f), fighter_motion(40, 0.0f, true), fighter_motion(30),
                           fighter_motion(24, 1.2f, true), fighter_motion(40)},
                          packed);
}

namespace {

// The file header, a motion table for `motion` alone at 0x0C and its header index at 0x1C, whose
// entry points at a header at 0x20 (offsets from the table).
ByteWriter one_header_file(uint32_t motion)
{
    ByteWriter w;
    w.u32(0);
    w.s32(0x0C);
    w.s32(0);
    w.u32(0);
    w.u32(motion);
    w.u32(motion);
    w.s32(0x1C - 0x0C);
    w.s32(0x20 - 0x0C);
    w.zeros(16);  // flag words
    w.u16(0);
    w.u16(0);
    return w;
}

}  // namespace

Bytes mhd_short_block_over_commands(uint32_t motion)
{
    ByteWriter w = one_header_file(motion);
    w.s32(0x40 - 0x0C);  // blocks
    w.s32(0);            // frame commands
    w.s32(0x40 - 0x0C);  // commands
    w.s32(0);            // block type 0, the command list's end
    w.s32(0x50 - 0x0C);  // its payload: the end of the file
    w.s32(-1);
    w.s32(0);
    return w.bytes;
}

Bytes mhd_blocks_over_empty_commands(uint32_t motion)
{
    ByteWriter w = one_header_file(motion);
    w.s32(0x3B - 0x0C);  // blocks, at the frame-command field's last byte
    w.s32(0);            // frame commands
    w.s32(0);            // commands
    // At 0x3B: type 0 (the two fields' zeros); its payload offset at 0x3F (the command-list
    // field's last byte and three bytes behind the header) is 0x100, a 24-byte payload at the
    // end of the file; a type -1 at 0x43 ends the list.
    w.u8(0x01);
    w.u16(0);
    w.s32(-1);
    w.s32(0);
    w.zeros(0x0C + 0x100 + 24 - w.size());
    return w.bytes;
}

Bytes mhd_blocks_over_script(uint32_t motion, bool payload)
{
    ByteWriter w = one_header_file(motion);
    w.set_s32(8, 0x40);  // the script module behind the header
    w.s32(0x58 - 0x0C);  // blocks: the module's first instruction
    w.s32(0);            // frame commands
    w.s32(0);            // commands
    // At 0x40 the module: two instructions at 0x58, 8 bytes of data at 0x68.
    w.u32(0);
    w.s32(0x18);
    w.s32(2);
    w.s32(0);
    w.s32(0x28);
    w.s32(8);
    // A no-op, read as block type 0 whose payload offset is its operand: the file's last 4 bytes,
    // or none.
    w.u8(sop::nop);
    w.u8(0);
    w.u16(0);
    w.s32(payload ? 0x70 - 4 - 0x0C : 0);
    // A halt whose reserved half-word makes its op word negative: the block list's end.
    w.u8(sop::halt);
    w.u8(0);
    w.u16(0xFFFF);
    w.s32(0);
    w.u32(0x11223344);
    w.u32(0x55667788);
    return w.bytes;
}

Bytes mhd_short_blocks(uint32_t motion, uint32_t count)
{
    ByteWriter w = one_header_file(motion);
    const uint32_t end = 0x40 + 8 * count + 8 + 4;
    w.s32(0x40 - 0x0C);  // blocks
    w.s32(0);            // frame commands
    w.s32(0);            // commands
    for (uint32_t i = 0; i < count; ++i) {
        w.s32(0);                         // type 0 reads 24 bytes
        w.s32(int32_t(end - 4 - 0x0C));  // the file's last 4
    }
    w.s32(-1);
    w.s32(0);
    w.u32(0);
    return w.bytes;
}

Bytes sample_mhd_file(bool packed)
{
    ScriptAssembler script;
    script.op(sop::pushi, 1).op(sop::pop, 0).op(sop::halt);
    MhdHeaderIn stand;
    stand.flags[0] = 0x2;
    stand.blocks.push_back({1, 0, payload_s16({2, 10, 20})});
    stand.frames.push_back({3, 5, payload_s16({4, 0})});
    stand.commands.push_back({0, 20, 0});
    // The attack: a lunge of 1.2 m, live from frame 4 to 10, recovered at 20, hitting with the
    // whole body for 60 (four hits knock a fighter of 199 out); a hit stuns for 56 frames.
    MhdHeaderIn attack;
    attack.flags[0] = 0x3 | (1u << 14);  // busy (no stance request cuts it), attack
    attack.blocks.push_back({1, 0, payload_s16({4, 10, 20})});
    MhdAttackIn hit;
    hit.part = 37;
    hit.kind = 1;
    hit.damage = 60;
    attack.blocks.push_back({3, 0, mhd_attack_payload(hit)});
    // A type-71 entry whose first value is 0: a knock-out by this attack is a special finish,
    // whose short replay loops the knock-out.
    attack.blocks.push_back({71, 0, payload_s16({0, 0})});
    // The grab: a throw attack (kind 8, no damage) live from frame 3 to 8 that reaches 0.3 m;
    // when it takes hold, its follow-up row (type 49: taken on a hit that is not a counter)
    // starts the throw.
    MhdHeaderIn grab;
    grab.flags[0] = 0x3 | (1u << 14);
    grab.blocks.push_back({1, 0, payload_s16({3, 8, 18})});
    MhdAttackIn hold;
    hold.part = 37;
    hold.kind = 8;
    grab.blocks.push_back({3, 0, mhd_attack_payload(hold)});
    {
        ByteWriter row;
        row.u32(0x31);  // a follow-up row, taken on a hit, without a counter hit
        row.f32(0.0f);
        row.u32(kSampleThrowMotion);
        row.u32(0);  // not mirrored
        row.u32(0);  // request flags
        grab.blocks.push_back({49, 0, row.bytes});
    }
    // The throw (a throw motion, flag 19): it brings the thrower to its partner by frame 6, gives
    // the thrown fighter its motion and the throw's damage, and recovers at frame 50.
    MhdHeaderIn thrower;
    thrower.flags[0] = 0x3 | (1u << 19);
    thrower.blocks.push_back({1, 0, payload_s16({6, 40, 50})});
    {
        ByteWriter throw_entry;
        throw_entry.u32(kSampleThrownMotion);
        throw_entry.u32(0);  // the thrown fighter's side flag
        throw_entry.u16(kSampleThrowDamage);
        throw_entry.u16(uint16_t(-1));  // the throw frame: the attack start
        throw_entry.s32(-1);            // no side-dependent motion
        throw_entry.u32(0);
        throw_entry.u32(0);
        thrower.blocks.push_back({45, 0, throw_entry.bytes});
    }
    // Thrown (a being-thrown motion, flag 20): the fighter lands and takes the damage at frame 40.
    MhdHeaderIn thrown;
    thrown.flags[0] = 0x3 | (1u << 20);
    thrown.blocks.push_back({46, 0, payload_s16({40, 6, 0})});
    // The standing guard: motion flag 32, a guard that blocks standing.
    MhdHeaderIn guard = stand;
    guard.flags[1] = 0x1;
    // The down: a fighter lying on the floor (motion flags 10 and 11), that does not turn (12).
    MhdHeaderIn down = stand;
    down.flags[0] |= (1u << 10) | (1u << 11) | (1u << 12);
    // The low attack: the lunge's frames and damage, of kind 3 (low), with attribute bit 0 (the
    // flag word's bit 0), which gives its evade direction.
    MhdHeaderIn low = attack;
    low.blocks.clear();
    low.blocks.push_back({1, 0, payload_s16({4, 10, 20})});
    MhdAttackIn sweep = hit;
    sweep.kind = 3;
    sweep.flags = 0x1;
    low.blocks.push_back({3, 0, mhd_attack_payload(sweep)});
    // The hit reaction plays as standing does.
    return mhd_file_image(kStand, kSampleLowAttackMotion,
                          {{kStand, stand},
                           {kAttack, attack},
                           {kSampleGrabMotion, grab},
                           {kSampleThrowMotion, thrower},
                           {kSampleThrownMotion, thrown},
                           {kSampleReactionMotion, stand},
                           {kSampleDownMotion, down},
                           {kSampleGuardMotion, guard},
                           {kSampleLowAttackMotion, low}},
                          script.image(), packed);
}

namespace {

// A character's first motion file's headers: its standing motion with the common header blocks.
Bytes chara_mhd_file(uint32_t file_id)
{
    ScriptAssembler script;
    script.op(sop::pushi, 1).op(sop::pop, 0).op(sop::halt);
    const uint32_t motion = chara_motion_id(file_id);
    MhdHeaderIn stand;
    stand.flags[0] = 0x2;
    stand.blocks.push_back({1, 0, payload_s16({2, 10, 20})});
    return mhd_file_image(motion, motion, {{motion, stand}}, script.image(), true);
}

}  // namespace

const std::vector<SampleMotionFile>& sample_motion_files()
{
    static const std::vector<SampleMotionFile> files = [] {
        std::vector<SampleMotionFile> list = {
            {"rom/mot_db.bin",
             "motion database: the common motion file (id 24) with eleven motions and the characters' files",
             sample_mot_db},
            {"rom/mot_cmn.bin",
             "common motion file: key data of its motions (stand, walk, attack, grab, throw, thrown, hit reaction, down, "
             "guard, low attack, customize motion " +
                 std::to_string(kCommonCustomizeMotion) + ") over the fighter skeleton",
             [] { return sample_mot_file(); }},
            {"rom/rob/mothead_cmn.bin", "its motion headers and a script module", [] { return sample_mhd_file(); }},
            {"rom/bone_data.bin", "bone database: four skeletons, the fourth the full fighter body",
             [] { return sample_bone_data(); }},
        };
        for (uint32_t id : chara_mot_file_ids()) {
            const std::string name = chara_mot_file_name(id);
            // The characters' files are written packed, as the format allows.
            if (const uint32_t customize = customize_motion_of_file(id))
                list.push_back({"rom/mot_" + name + ".bin",
                                "motion file " + std::to_string(id) + ": a standing motion and the customize motion " +
                                    std::to_string(customize) + " (packed)",
                                [] { return mot_file_image({fighter_motion(30), fighter_motion(40)}, true); }});
            else
                list.push_back({"rom/mot_" + name + ".bin",
                                "motion file " + std::to_string(id) + ": one standing motion (packed)",
                                [] { return mot_file_image({fighter_motion(30)}, true); }});
            if (id < 200)
                list.push_back({"rom/rob/mothead_" + name + ".bin",
                                "motion headers of file " + std::to_string(id) + " (packed)",
                                [id] { return chara_mhd_file(id); }});
        }
        return list;
    }();
    return files;
}

Bytes sample_bone_data(bool packed)
{
    std::vector<SkeletonIn> skeletons;
    for (const char* name : {"CMN", "CMN_A", "CMN_B"}) {
        SkeletonIn s;
        s.name = name;
        s.blocks = {{0, "n_hara"}, {1, "kl_kosi", 0, 1}};
        s.positions = {0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f};
        s.height = 1.0f;
        s.object_bones = {"n_hara", "kl_kosi", "face_root"};
        s.nodes = {"n_root", "n_hara"};
        s.parents = {-1, 0};
        skeletons.push_back(s);
    }
    // The fighters' skeleton (every character's variant 3): the full fighter body, so that no
    // rule of the motion player is skipped for a missing block.
    skeletons.push_back(fighter_skeleton("CMN_C"));
    return bone_data_image(skeletons, 0x05041822, packed);
}

}  // namespace datagen
