// The game item table: fourteen file slots (the thirteen members of "./rom/gm_itm_tbl.farc"
// and the patch), parsed one per poll into one list per list kind and character.
#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"
#include "port/arcade_stubs.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/port_stubs.h"

namespace {

constexpr const char* kArchivePath = "./rom/gm_itm_tbl.farc";
constexpr const char* kPatchMember = "diff.txt";
constexpr uint32_t kAllocKind = 1;

constexpr const char* kMemberNames[kGmItmSlots] = {
    "gm_itm_capsule.bin", "gm_itm_rankup.bin",  "gm_itm_cap.bin",   "gm_itm_terminal.bin",
    "gm_itm_net_attr.bin", "gm_itm_talk.bin",   "gm_itm_auth_3d.bin", "gm_itm_branch.bin",
    "gm_itm_color.bin",   "gm_itm_ex.bin",      "gm_itm_group.bin", "gm_itm_word.bin",
    "gm_itm_premium_capsule.bin", kPatchMember,
};

// The symbols a value of the text files may name instead of a number.
struct ItemSymbol {
    std::string_view name;
    int32_t value;
};
constexpr ItemSymbol kItemSymbols[] = {
    {"TOR", 0}, {"NEK", 1}, {"HOVAN", 2}, {"OGU", 3}, {"QIL", 4}, {"LISKA", 5}, {"PEM", 6}, {"RIS", 7},
    {"CIM", 8}, {"BRE", 9}, {"YENNA", 10}, {"WEK", 11}, {"ILR", 12}, {"FNC", 13}, {"ZEDO", 14}, {"SUV", 15},
    {"ROK", 16}, {"BNR", 17}, {"GUL", 18}, {"VXL", 20},
    {"ROB_COSTUME_A", 0}, {"ROB_COSTUME_B", 1}, {"ROB_COSTUME_C", 2}, {"ROB_COSTUME_D", 3},
    {"ROB_COSTUME_E", 4}, {"ROB_COSTUME_F", 5}, {"ROB_COSTUME_G", 6}, {"ROB_COSTUME_H", 7},
    {"ROB_COSTUME_I", 8}, {"ROB_COSTUME_J", 9}, {"ROB_COSTUME_K", 10}, {"ROB_COSTUME_L", 11},
    {"NONE", -1},
    {"MONEY", 0}, {"MOTION", 1}, {"COMMON", 2}, {"RARE", 3}, {"VERY_RARE", 4}, {"GENKYU", 5},
    {"G+↑", 0}, {"G+→", 1}, {"G+←", 2}, {"G+↓", 3},
    {"勝ちポーズ", 0},
    {"過去10戦の勝敗A", 0},
    {"medal_S", 1}, {"medal_M", 2}, {"medal_L", 3},
    {"自己PR", 0}, {"チーム名", 1}, {"リングネーム", 2},
    {"ゴシック", 0}, {"楷書", 1}, {"勘亭流", 2}, {"丸文字", 3},
};

// The length and element keys of the talk entry's eight voice lists.
constexpr const char* kVoiceListKeys[kTalkFamilies] = {
    ".start_voice_list.length",     ".ko_voice_list.length",     ".win_voice_list.length",
    ".win_sp_a_voice_list.length",  ".str_start_voice_list.length", ".str_ko_voice_list.length",
    ".str_win_voice_list.length",   ".str_win_sp_a_voice_list.length",
};
constexpr const char* kVoiceKeys[kTalkFamilies] = {
    ".start_voice.",     ".ko_voice.",     ".win_voice.",     ".win_sp_a_voice.",
    ".str_start_voice.", ".str_ko_voice.", ".str_win_voice.", ".str_win_sp_a_voice.",
};

template <class T>
using PerChara = std::array<std::vector<T>, kGmItmCharaCount>;

struct GmItmSlot {
    File file;
    CanonicalProperties store;
    uint8_t finished = 0;
    uint8_t requested = 0;
};

struct GmItmTable {
    GmItmSlot slots[kGmItmSlots];
    PerChara<CapsuleItem> capsule;
    PerChara<RankupItem> rankup;
    PerChara<CapItem> cap;
    PerChara<CapItem> terminal;
    PerChara<std::string> net_attr;
    PerChara<TalkItem> talk;
    PerChara<Auth3dItem> auth_3d;
    PerChara<BranchItem> branch;
    PerChara<ColorItem> color;
    PerChara<ExItem> ex;
    PerChara<gm_itm::ItemGroupData> group;
    PerChara<gm_itm::WordItemData> word;
    PerChara<CapsuleItem> premium_capsule;
    std::string default_net_attr;
    // A member of the base archive was not read and named: the archive's other members that
    // fail with it (the file layer names each one) add no line of their own.
    bool unread_named = false;

    // Empties every list of one list kind (a slot of the base archive).
    void forget(int32_t slot)
    {
        auto empty = [](auto& lists) {
            for (auto& list : lists) list = {};
        };
        switch (slot) {
        case kGmItmCapsule: empty(capsule); break;
        case kGmItmRankup: empty(rankup); break;
        case kGmItmCap: empty(cap); break;
        case kGmItmTerminal: empty(terminal); break;
        case kGmItmNetAttr: empty(net_attr); break;
        case kGmItmTalk: empty(talk); break;
        case kGmItmAuth3d: empty(auth_3d); break;
        case kGmItmBranch: empty(branch); break;
        case kGmItmColor: empty(color); break;
        case kGmItmEx: empty(ex); break;
        case kGmItmGroup: empty(group); break;
        case kGmItmWord: empty(word); break;
        case kGmItmPremiumCapsule: empty(premium_capsule); break;
        default: break;
        }
    }

    void forget_lists()
    {
        for (int32_t s = 0; s < kGmItmListKinds; ++s) forget(s);
    }
};

GmItmTable* g_table = nullptr;

bool chara_in_range(int32_t chara) { return chara >= 0 && chara < kGmItmCharaCount; }

template <class T>
const T* list_of(const PerChara<T> GmItmTable::*lists, int32_t chara)
{
    if (!g_table || !chara_in_range(chara)) return nullptr;
    const std::vector<T>& list = (g_table->*lists)[size_t(chara)];
    return list.empty() ? nullptr : list.data();
}

template <class T>
int64_t count_of(const PerChara<T> GmItmTable::*lists, int32_t chara)
{
    if (!g_table || !chara_in_range(chara)) return 0;
    return int64_t((g_table->*lists)[size_t(chara)].size());
}

std::string patch_archive_path()
{
    return get_data_root_string() + "ram/databank/gm_itm_patch" + get_item_patch_suffix() + ".farc";
}

// ---- Text members ----

// One text member's walk over its store. Keys are composed in a buffer of the walk, and each is
// looked up from the place of the one before (the walk goes through the keys in about their
// order), so that an entry costs the same at any size of the file.
class TextReader {
public:
    TextReader(GmItmTable& table, int32_t slot) : table_(table), store_(table.slots[slot].store), slot_(slot) {}

    // The walk of the member's text; the bytes of memory the module heap could not give it
    // (its text, its pairs or a list), 0 when it read whole.
    uint64_t read(const char* data, size_t size)
    {
        if (!store_.load(data ? data : "", data ? size : 0)) return store_.refused_bytes();
        check_version();
        // The patch's lists belong to no list kind: it only reports its version.
        if (slot_ == kGmItmPatchSlot) return 0;
        const int32_t blocks = count(root() + "chara_list.length");
        for (int32_t i = 0; i < blocks && store_.refused_bytes() == 0; ++i) read_block(i);
        return store_.refused_bytes();
    }

private:
    using Key = CanonicalProperties::KeyBuilder;
    using Value = const prj::substring_ref*;

    // An empty key in the walk's buffer; the longest key the walk composes is well inside it.
    Key root() { return Key{key_, key_, key_ + sizeof key_}; }

    Value find(const Key& key) { return store_.find(place_, key.view()); }

    // A list length (0 when missing); a count above the number of pairs in the file cannot be
    // filled from it and is refused like a missing one.
    int32_t count(const Key& key) { return int32_t(store_.get_count(place_, key.view())); }

    static std::string_view text(Value value) { return std::string_view(value->data(), value->size()); }

    // A value's copy into `to`; false, the store keeping the refusal, when the module heap cannot
    // give it (a value may be as long as the member).
    bool copy(std::string& to, Value value)
    {
        if (!store_.can_hold(1, uint64_t(value->size()) + 1)) return false;
        to.assign(value->data(), value->size());
        return true;
    }

    // A value read as a decimal number up to its first byte that is none (a zero byte included).
    int32_t number(Value value) { return copy(number_, value) ? prj::string_to_long(number_, 10) : 0; }

    void check_version()
    {
        const Value value = find(root() + "version");
        std::string version = "none";
        if (value && !copy(version, value)) return;
        const char* expected = get_db_link_version();
        if (version == expected) return;
        prj::print("########################################\n");
        prj::print("%s version error !! (db_link:file)=(%s,%s)\n", kMemberNames[slot_], expected, version.c_str());
        prj::print("########################################\n");
    }

    void read_block(int32_t i)
    {
        const Key block = root() + "chara." + uint64_t(i);
        const Value id = find(block + ".id");
        if (!id) return;
        const int32_t chara = item_symbol_lookup(text(id));
        if (!chara_in_range(chara)) return;
        const int32_t entries = count(block + ".data_list.length");
        if (entries <= 0 || !allocate(chara, size_t(entries))) return;
        const Key data = block + ".data.";
        for (int32_t h = 0; h < entries; ++h) read_entry(chara, h, data + uint64_t(h));
    }

    // A later block for the same character replaces the list of an earlier one. False when the
    // module heap cannot give the list (the store keeps the refusal).
    bool allocate(int32_t chara, size_t n)
    {
        if (!store_.can_hold(n, entry_size())) return false;
        const size_t c = size_t(chara);
        switch (slot_) {
        case kGmItmCapsule: table_.capsule[c].assign(n, CapsuleItem{}); break;
        case kGmItmRankup: table_.rankup[c].assign(n, RankupItem{}); break;
        case kGmItmCap: table_.cap[c].assign(n, CapItem{}); break;
        case kGmItmTerminal: table_.terminal[c].assign(n, CapItem{}); break;
        case kGmItmNetAttr: table_.net_attr[c].assign(n, std::string()); break;
        case kGmItmTalk: table_.talk[c].assign(n, TalkItem{}); break;
        case kGmItmAuth3d: table_.auth_3d[c].assign(n, Auth3dItem{}); break;
        case kGmItmBranch: table_.branch[c].assign(n, BranchItem{}); break;
        case kGmItmEx: table_.ex[c].assign(n, ExItem{}); break;
        case kGmItmWord: table_.word[c].assign(n, gm_itm::WordItemData{}); break;
        case kGmItmPremiumCapsule: table_.premium_capsule[c].assign(n, CapsuleItem{}); break;
        default: break;
        }
        return true;
    }

    // The bytes of one entry of this member's lists.
    size_t entry_size() const
    {
        switch (slot_) {
        case kGmItmCapsule:
        case kGmItmPremiumCapsule: return sizeof(CapsuleItem);
        case kGmItmRankup: return sizeof(RankupItem);
        case kGmItmCap:
        case kGmItmTerminal: return sizeof(CapItem);
        case kGmItmNetAttr: return sizeof(std::string);
        case kGmItmTalk: return sizeof(TalkItem);
        case kGmItmAuth3d: return sizeof(Auth3dItem);
        case kGmItmBranch: return sizeof(BranchItem);
        case kGmItmEx: return sizeof(ExItem);
        case kGmItmWord: return sizeof(gm_itm::WordItemData);
        default: return 0;
        }
    }

    // A symbol's value, or fallback when the key's text names none; the key must exist.
    static int32_t symbol(Value value, int32_t fallback)
    {
        const int32_t symbol_value = item_symbol_lookup(text(value));
        return symbol_value == kItemSymbolNone ? fallback : symbol_value;
    }

    void read_entry(int32_t chara, int32_t h, const Key& p)
    {
        const Value id_text = find(p + ".id");
        const Value rarity_text = find(p + ".rarity");
        const Value flag_text = find(p + ".flag");
        if (!id_text || !rarity_text || !flag_text) return;

        const int32_t symbol_value = item_symbol_lookup(text(id_text));
        const bool symbolic = symbol_value != kItemSymbolNone;
        int32_t id = symbolic ? 0 : number(id_text);
        if (symbolic && slot_ == kGmItmRankup) id = symbol_value;
        const int32_t rarity = symbol(rarity_text, -1);
        // A value of exactly 2000 characters is a net-attribute text, never a number.
        const int32_t flag = flag_text->size() == size_t(kGmItmNetAttrLength) ? 0 : number(flag_text);

        const size_t c = size_t(chara);
        const size_t e = size_t(h);
        switch (slot_) {
        case kGmItmCapsule: table_.capsule[c][e] = {id, rarity, flag}; break;
        case kGmItmPremiumCapsule: table_.premium_capsule[c][e] = {id, rarity, flag}; break;
        case kGmItmRankup: table_.rankup[c][e] = {id, rarity, flag}; break;
        case kGmItmCap: table_.cap[c][e] = {id, flag}; break;
        case kGmItmTerminal: table_.terminal[c][e] = {id, flag}; break;
        case kGmItmNetAttr: copy(table_.net_attr[c][e], flag_text); break;
        case kGmItmTalk: read_talk(table_.talk[c][e], id, p); break;
        case kGmItmAuth3d: read_auth_3d(table_.auth_3d[c][e], id, p); break;
        case kGmItmBranch: read_branch(table_.branch[c][e], id, p); break;
        case kGmItmEx: read_ex(table_.ex[c][e], id, rarity, p); break;
        case kGmItmWord: read_word(table_.word[c][e], id, p); break;
        default: break;
        }
    }

    void read_talk(TalkItem& entry, int32_t id, const Key& p)
    {
        entry.id = id;
        for (int32_t f = 0; f < kTalkFamilies; ++f) {
            const int32_t n = count(p + kVoiceListKeys[f]);
            if (n <= 0 || !store_.can_hold(size_t(n), sizeof(std::string))) continue;
            std::vector<std::string>& list = entry.voices[f];
            list.assign(size_t(n), std::string());
            const Key voice = p + kVoiceKeys[f];
            for (int32_t k = 0; k < n; ++k) {
                if (const Value name = find(voice + uint64_t(k) + ".id")) copy(list[size_t(k)], name);
            }
        }
    }

    void read_auth_3d(Auth3dItem& entry, int32_t id, const Key& p)
    {
        entry.id = id;
        const Value file = find(p + ".file");
        const Value cmd = find(p + ".cmd");
        const Value type = find(p + ".type");
        if (!file || !cmd || !type) return;
        const int32_t cmd_value = item_symbol_lookup(text(cmd));
        if (cmd_value < 0 || cmd_value > 11 || item_symbol_lookup(text(type)) != 0) return;
        if (!copy(entry.file, file)) return;
        entry.cmd = cmd_value;
        entry.type = 0;
    }

    void read_branch(BranchItem& entry, int32_t id, const Key& p)
    {
        entry.id = id;
        const Value id_a = find(p + ".id_a");
        const Value id_b = find(p + ".id_b");
        const Value type = find(p + ".type");
        if ((!id_a && !id_b) || !type || item_symbol_lookup(text(type)) != 0) return;
        entry.id_a = id_a ? number(id_a) : 0;
        entry.id_b = id_b ? number(id_b) : 0;
        entry.type = 0;
    }

    void read_ex(ExItem& entry, int32_t id, int32_t rarity, const Key& p)
    {
        const Value group_id = find(p + ".group_id");
        const Value base_id = find(p + ".base_id");
        const Value medal_kind = find(p + ".medal_kind");
        const Value medal_value = find(p + ".medal_value");
        if (!group_id || !base_id || !medal_kind || !medal_value) return;
        const int32_t kind = item_symbol_lookup(text(medal_kind));
        if (kind < 1 || kind > 3) return;
        entry = {id, rarity, number(group_id), number(base_id), kind, number(medal_value)};
    }

    void read_word(gm_itm::WordItemData& entry, int32_t id, const Key& p)
    {
        entry.id = id;
        const Key info = p + ".word_item.info_list";
        const int32_t n = count(info + "_length");
        if (n < 1) {
            prj::print("Invalid word-item property!\n");
            return;
        }
        if (!store_.can_hold(size_t(n), sizeof(WordItemInfo))) return;
        entry.info.assign(size_t(n), WordItemInfo{});
        for (int32_t k = 0; k < n; ++k) {
            const Key element = info + "." + uint64_t(k);
            const Value type = find(element + ".type");
            const Value font = find(element + ".font");
            const Value tex_id = find(element + ".tex_id");
            std::string tex;
            if (!type || !font || !tex_id || !copy(tex, tex_id)) continue;
            entry.info[size_t(k)] = {std::move(tex), item_symbol_lookup(text(type)), item_symbol_lookup(text(font))};
        }
    }

    GmItmTable& table_;
    CanonicalProperties& store_;
    int32_t slot_;
    CanonicalProperties::Place place_;
    char key_[128];
    std::string number_;
};

// ---- Binary members (color, group) ----

constexpr size_t kBinaryHeaderWords = 168;
constexpr size_t kBinaryHeaderEntry = 8;

uint32_t load_u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bytes of the module heap the lists would need, 0 when they were read.
template <class T>
uint64_t read_binary_records(PerChara<T>& lists, int32_t slot, uint8_t* data, size_t size)
{
    // The first 672 bytes are turned from big-endian into host order as 32-bit words, whatever
    // lies there: the offsets and counts, and any record stored within them.
    const size_t words = std::min(size / 4, kBinaryHeaderWords);
    for (size_t w = 0; w < words; ++w) {
        uint8_t* p = data + w * 4;
        const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        std::memcpy(p, &v, 4);
    }
    for (int32_t c = 0; c < kGmItmCharaCount; ++c) {
        const size_t at = size_t(c) * kBinaryHeaderEntry;
        if (at + kBinaryHeaderEntry > size) break;
        const uint32_t offset = load_u32(data + at);
        const int32_t count = int32_t(load_u32(data + at + 4));
        if (count <= 0 || offset == 0) continue;
        if (offset > size || uint64_t(count) > (size - offset) / sizeof(T)) {
            // Named as the archive and its member, the way the file layer names a member.
            prj::print("%s:%s: the records of chara %d lie outside the file.\n", kArchivePath + 2, kMemberNames[slot],
                       c);
            continue;
        }
        if (!module_heap_can_give(uint64_t(count) * sizeof(T))) return uint64_t(count) * sizeof(T);
        std::vector<T>& list = lists[size_t(c)];
        list.assign(size_t(count), T{});
        for (int32_t r = 0; r < count; ++r) std::memcpy(&list[size_t(r)], data + offset + size_t(r) * sizeof(T), sizeof(T));
    }
    return 0;
}

// A member as the file layer names it: the archive and the member, without a leading "./"
// (a base archive's member by its names when no request asked for it).
std::string member_path(GmItmSlot& slot, int32_t s)
{
    std::string asked = slot.file.asked_path();
    if (asked.empty() && s != kGmItmPatchSlot) {
        asked.assign(kArchivePath);
        asked.push_back(':');
        asked.append(kMemberNames[s]);
    }
    return asked.rfind("./", 0) == 0 ? asked.substr(2) : asked;
}

void parse_slot(GmItmTable& table, int32_t slot, uint8_t* data, size_t size)
{
    // The member a block the heap cannot give was asked for (the out-of-memory line names it).
    const std::string path = member_path(table.slots[slot], slot);
    const ModuleHeapReading reading(path.c_str());
    uint64_t refused = 0;
    if (slot == kGmItmColor) {
        refused = read_binary_records(table.color, slot, data, data ? size : 0);
    } else if (slot == kGmItmGroup) {
        refused = read_binary_records(table.group, slot, data, data ? size : 0);
    } else {
        refused = TextReader(table, slot).read(reinterpret_cast<const char*>(data), size);
        CanonicalProperties::swap_clear(table.slots[slot].store);
    }
    if (refused == 0) return;
    // Its lists stay empty, as for a member that cannot be read.
    table.forget(slot);
    prj::print("%s: too large for the module heap: %llu bytes needed, member not read\n",
               path.c_str(), static_cast<unsigned long long>(refused));
}

void load_member(GmItmSlot& slot, const char* archive, const char* member)
{
    // A list whose member is missing or unreadable reads as empty; the others load all the same.
    slot.file.set_optional(true);
    slot.file.load(archive, member, kAllocKind, false, false);
    slot.requested = 1;
}

}  // namespace

void create_item_table()
{
    if (g_table) return;
    g_table = new (std::nothrow) GmItmTable;
    item_table_reset();
}

void destroy_item_table()
{
    delete g_table;
    g_table = nullptr;
}

void item_table_reset()
{
    if (!g_table) return;
    for (GmItmSlot& slot : g_table->slots) {
        slot.file.close(false);
        slot.finished = 0;
        slot.requested = 0;
        CanonicalProperties::swap_clear(slot.store);
    }
    g_table->forget_lists();
    g_table->default_net_attr.assign(size_t(kGmItmNetAttrLength), '0');
    g_table->unread_named = false;
}

void item_table_request()
{
    if (!g_table) return;
    for (int32_t s = 0; s < kGmItmListKinds; ++s) {
        GmItmSlot& slot = g_table->slots[s];
        if (slot.finished) continue;
        if (file_exists(kArchivePath)) {
            load_member(slot, kArchivePath, kMemberNames[s]);
        } else {
            prj::print(">>>> not exist %s\n", kArchivePath);
            slot.finished = 1;
        }
    }
    GmItmSlot& patch = g_table->slots[kGmItmPatchSlot];
    if (patch.finished) return;
    const std::string path = patch_archive_path();
    if (!file_exists(path.c_str())) {
        prj::print(">>>> not exist %s\n", path.c_str());
        patch.finished = 1;
    } else {
        load_member(patch, path.c_str(), kPatchMember);
    }
}

bool item_table_poll()
{
    if (!g_table) return false;
    bool busy = false;
    for (int32_t s = 0; s < kGmItmSlots; ++s) {
        GmItmSlot& slot = g_table->slots[s];
        if (!slot.requested || slot.finished) continue;
        // A request that failed ends without data: its slot reads as an empty file.
        const bool failed = slot.file.state == kFileStateFailed;
        if (!failed && slot.file.is_busy()) {
            busy = true;
            continue;
        }
        slot.finished = 1;
        // The lists of a member that cannot be read stay empty, as for an empty file; the
        // first such member of the base archive is named (a broken archive fails every member
        // the same way), and one not read has no version to report.
        if (failed) {
            if (s == kGmItmPatchSlot || !g_table->unread_named)
                prj::print("%s: broken data, member not read\n", member_path(slot, s).c_str());
            if (s != kGmItmPatchSlot) g_table->unread_named = true;
        } else {
            parse_slot(*g_table, s, static_cast<uint8_t*>(slot.file.get_data()), size_t(slot.file.get_size()));
        }
        slot.file.close(true);
        return true;
    }
    if (busy) return true;
    if (g_table->slots[kGmItmPatchSlot].requested) prj::print(">>>> patch file exist\n");
    return false;
}

void item_table_release_loader()
{
    if (g_table) g_table->slots[kGmItmPatchSlot].file.close(false);
}

void item_table_release() { item_table_reset(); }

void item_table_parse_member(int32_t slot, uint8_t* data, size_t size)
{
    if (g_table && slot >= 0 && slot < kGmItmSlots) parse_slot(*g_table, slot, data, size);
}

const CapsuleItem* gm_itm_capsule_list(int32_t chara) { return list_of(&GmItmTable::capsule, chara); }
int64_t gm_itm_capsule_count(int32_t chara) { return count_of(&GmItmTable::capsule, chara); }
const RankupItem* gm_itm_rankup_list(int32_t chara) { return list_of(&GmItmTable::rankup, chara); }
int64_t gm_itm_rankup_count(int32_t chara) { return count_of(&GmItmTable::rankup, chara); }
const CapItem* gm_itm_cap_list(int32_t chara) { return list_of(&GmItmTable::cap, chara); }
int64_t gm_itm_cap_count(int32_t chara) { return count_of(&GmItmTable::cap, chara); }
const CapItem* gm_itm_terminal_list(int32_t chara) { return list_of(&GmItmTable::terminal, chara); }
int64_t gm_itm_terminal_count(int32_t chara) { return count_of(&GmItmTable::terminal, chara); }
const TalkItem* gm_itm_chara_voices(int32_t chara) { return list_of(&GmItmTable::talk, chara); }
int64_t gm_itm_chara_voice_count(int32_t chara) { return count_of(&GmItmTable::talk, chara); }
const Auth3dItem* gm_itm_auth_3d_list(int32_t chara) { return list_of(&GmItmTable::auth_3d, chara); }
int64_t gm_itm_auth_3d_count(int32_t chara) { return count_of(&GmItmTable::auth_3d, chara); }
const BranchItem* gm_itm_branch_list(int32_t chara) { return list_of(&GmItmTable::branch, chara); }
int64_t gm_itm_branch_count(int32_t chara) { return count_of(&GmItmTable::branch, chara); }
const ColorItem* gm_itm_color_list(int32_t chara) { return list_of(&GmItmTable::color, chara); }
int64_t gm_itm_color_count(int32_t chara) { return count_of(&GmItmTable::color, chara); }
const ExItem* gm_itm_ex_list(int32_t chara) { return list_of(&GmItmTable::ex, chara); }
int64_t gm_itm_ex_count(int32_t chara) { return count_of(&GmItmTable::ex, chara); }
const gm_itm::ItemGroupData* gm_itm_group_list(int32_t chara) { return list_of(&GmItmTable::group, chara); }
int64_t gm_itm_group_count(int32_t chara) { return count_of(&GmItmTable::group, chara); }
const gm_itm::WordItemData* gm_itm_word_list(int32_t chara) { return list_of(&GmItmTable::word, chara); }
int64_t gm_itm_word_count(int32_t chara) { return count_of(&GmItmTable::word, chara); }
const CapsuleItem* gm_itm_premium_capsule_list(int32_t chara) { return list_of(&GmItmTable::premium_capsule, chara); }
int64_t gm_itm_premium_capsule_count(int32_t chara) { return count_of(&GmItmTable::premium_capsule, chara); }

const char* gm_itm_net_attr_bits(int32_t chara)
{
    if (!g_table || !chara_in_range(chara)) return nullptr;
    const std::vector<std::string>& list = g_table->net_attr[size_t(chara)];
    return list.empty() ? g_table->default_net_attr.c_str() : list[0].c_str();
}

int32_t gm_itm_chara_count() { return kGmItmCharaCount; }

int32_t item_symbol_lookup(std::string_view text)
{
    for (const ItemSymbol& symbol : kItemSymbols)
        if (text == symbol.name) return symbol.value;
    return kItemSymbolNone;
}
