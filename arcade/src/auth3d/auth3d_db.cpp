// The authored-scene database ("auth_3d_db.bin") and the base offsets of the settings file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "fw/prj/prj_string.h"

namespace a3d {
namespace {

// Parses the scene database into category and uid records, answers lookups over them, and reads
// and writes the stage-dependent base offsets kept in a property set. UidDBInfo::load fills the
// records, categories first because each enabled uid is then listed under its category by name.
// The free query functions reach those records through the manager and fall back to a neutral
// value when there is no manager or the index is bad. Base offsets take a separate path: uid name
// and stage code form a key prefix, under which the axis values are looked up or stored.
constexpr const char* kLoadName = "a3d::UidDBInfo::load";

// The 16-byte minimum covers the read of text[15]. Only the first five bytes and the newline at
// index 15 are compared; those between may hold anything.
bool header_ok(const void* data, uint64_t size)
{
    if (!data || size < 16) return false;
    const char* text = static_cast<const char*>(data);
    return std::memcmp(text, "#A3DA", 5) == 0 && text[15] == '\n';
}

UidDBInfo* database()
{
    Auth3dManager* m = get_manager();
    return m ? &m->db : nullptr;
}

// The pointer leads into uid_db, so it must not be kept across another load, which clears that
// list.
const UidDBData* valid_entry(Uid uid)
{
    UidDBInfo* db = database();
    if (!db || !db->is_valid(uid)) return nullptr;
    return &db->uid_db[size_t(uid)];
}

}  // namespace

// Everything old is dropped first, so a load that fails leaves no records behind. A malformed
// single entry does not stop the load: it is reported, counted in refused_entries and keeps its
// place, because a uid is simply a position in the list.
void UidDBInfo::load(const void* data, uint64_t size)
{
    uid_db.clear();
    category_db.clear();
    name_index.clear();
    refused_entries = 0;
    CanonicalProperties::swap_clear(properties);
    if (!header_ok(data, size)) {
        prj::print("Error: %s: bad format [%s]\n", kLoadName, DB_FILE);
        // No scene of the game is known without it: the run ends, naming the file.
        file_fatal_data_error(DB_FILE, "refused: not a scene database");
        return;
    }
    if (!properties.load(static_cast<const char*>(data), size_t(size))) {
        file_fatal_too_large(DB_FILE, properties.refused_bytes());
        return;
    }

    char buffer[kKeyBufferSize];
    const KeyBuilder root{buffer, buffer, buffer + sizeof buffer};

    // A list length that is not a count the text can hold (each element takes a pair of its
    // own) would leave every scene of the game unknown: refused as a bad header is.
    for (const char* list : {"category.length", "uid.length"}) {
        const std::string_view key = (root + list).view();
        // A count of 0 can mean a real zero or a refused length, and strtol on the raw text tells
        // them apart: "0" passes as an empty list, while "5000" with a count of 0 is an error. An
        // absent length also passes as empty.
        if (properties.has(key) && properties.get_count(key) == 0 &&
            std::strtol(properties.get_string(key, "").c_str(), nullptr, 10) != 0) {
            prj::print("Error: %s: bad length [%s] in %s\n", kLoadName, std::string(key).c_str(), DB_FILE);
            CanonicalProperties::swap_clear(properties);
            file_fatal_data_error(DB_FILE, "refused: a list length the scene database cannot hold");
            return;
        }
    }

    // Both lists are sized before either is read: each key of its own buffer.
    char uid_buffer[kKeyBufferSize];
    const KeyBuilder category = root + "category.";
    const KeyBuilder uid = KeyBuilder{uid_buffer, uid_buffer, uid_buffer + sizeof uid_buffer} + "uid.";
    const size_t category_count = properties.get_count((category + "length").view());
    const size_t uid_count = properties.get_count((uid + "length").view());
    // What the lists make: the database's records, the manager's tables of each, a name's
    // index entry and its place in its category's list. The counts are bounded by the pairs.
    const uint64_t bytes = uint64_t(category_count) * (sizeof(CategoryDBData) + sizeof(CategoryData)) +
                           uint64_t(uid_count) * (sizeof(UidDBData) + sizeof(UidData) + sizeof(Uid) +
                                                  2 * sizeof(prj::FixedCharPtr));
    // The sum is already in bytes, hence the element size of 1. Asking before the resizes means a
    // refusal leaves both lists empty.
    if (!properties.can_hold(bytes, 1)) {
        file_fatal_too_large(DB_FILE, properties.refused_bytes());
        CanonicalProperties::swap_clear(properties);
        return;
    }
    category_db.resize(category_count);
    for (size_t i = 0; i < category_count; ++i) {
        const KeyBuilder element = category + uint64_t(i);
        const std::string_view value_key = (element + ".value").view();
        if (properties.has(value_key)) {
            // A category without a value keeps its slot with an empty name, so the indexes after
            // it still match the file.
            category_db[i].name = properties.get_string(value_key, "");
        } else {
            const std::string key(element.view());
            prj::print("Error: %s: malformed property [%s] in DB_FILE\n", kLoadName, key.c_str());
            ++refused_entries;
        }
    }

    uid_db.resize(uid_count);
    for (size_t n = 0; n < uid_count; ++n) {
        UidDBData& entry = uid_db[n];
        entry.uid = Uid(n);
        entry.enabled = false;
        const KeyBuilder element = uid + uint64_t(n);
        const std::string element_key(element.view());
        const std::string value = properties.get_string((element + ".value").view(), "");
        // The value is a flag character, one separator and the name, so anything under three
        // characters has no name. The entry then stays disabled.
        if (value.size() < 3) {
            prj::print("Error: %s: malformed property [%s.value] in DB_FILE\n", kLoadName, element_key.c_str());
            ++refused_entries;
            continue;
        }
        // "A_XYZ" gives an enabled entry named "XYZ"; any other first character gives a disabled
        // one. The separator itself is not checked.
        entry.enabled = value[0] == 'A';
        entry.name = value.substr(2);
        // uid_db has its full size before this loop, so the string behind this pointer is not
        // moved by later entries.
        name_index.insert(prj::FixedCharPtr(entry.name.c_str()), Uid(n));
        // Disabled entries are in the name index but get no category or size; find_uid_by_name
        // filters them out through is_valid.
        if (!entry.enabled) continue;
        const std::string_view category_key = (element + ".category").view();
        if (properties.has(category_key)) {
            entry.category = properties.get_string(category_key, "");
            bool found = false;
            for (CategoryDBData& c : category_db) {
                // If two categories share a name, the first one takes all the uids.
                if (c.name == entry.category) {
                    c.uid_names.emplace_back(entry.name.c_str());
                    found = true;
                    break;
                }
            }
            // The entry stays enabled under a category that is not in the list: it can be found by
            // uid and name, but no category lists it.
            if (!found) {
                prj::print("Error: %s: Not found category [%s] in DB_FILE\n", kLoadName, entry.category.c_str());
                ++refused_entries;
            }
        } else {
            prj::print("Error: %s: malformed property [%s] in DB_FILE\n", kLoadName, element_key.c_str());
            ++refused_entries;
        }
        entry.size = properties.get_float((element + ".size").view(), -1.0f);
    }
    name_index.merge();
}

bool UidDBInfo::is_valid(Uid uid) const
{
    // The cast turns -1 into 4294967295, so one comparison rejects negative and too large uids
    // alike.
    return uint32_t(uid) < uid_db.size() && uid_db[size_t(uid)].enabled;
}

const char* UidDBInfo::get_category_name(int32_t index) const
{
    if (uint32_t(index) >= category_db.size()) return nullptr;
    return category_db[size_t(index)].name.c_str();
}

// Gives -1 for a null name, an unknown name and a disabled entry alike.
Uid UidDBInfo::find_uid_by_name(const char* name)
{
    if (!name) return -1;
    auto it = name_index.find(prj::FixedCharPtr(name));
    if (it == name_index.end()) return -1;
    return is_valid(it->second) ? it->second : -1;
}

bool uid_is_valid(Uid uid) { return valid_entry(uid) != nullptr; }

const char* uid_get_name(Uid uid)
{
    const UidDBData* e = valid_entry(uid);
    return e ? e->name.c_str() : nullptr;
}

const char* uid_get_category(Uid uid)
{
    const UidDBData* e = valid_entry(uid);
    return e ? e->category.c_str() : nullptr;
}

// -1 stands both for an invalid uid and for a valid one whose entry has no size.
float uid_get_size(Uid uid)
{
    const UidDBData* e = valid_entry(uid);
    return e ? e->size : -1.0f;
}

// Differs from uid_get_size only for an invalid uid, which gives 0 here; a valid entry without a
// size still gives -1.
float get_category_value(Uid uid)
{
    const UidDBData* e = valid_entry(uid);
    return e ? e->size : 0.0f;
}

// An empty uid list counts as incomplete, so the answer means something only after the load has
// run. Without a manager it is false.
bool db_is_incomplete()
{
    const UidDBInfo* db = database();
    return db && (db->refused_entries != 0 || db->uid_db.empty());
}

// Counts disabled and refused entries too, since it is the upper bound of the uids; a loop over it
// needs uid_is_valid for each.
int32_t uid_count()
{
    UidDBInfo* db = database();
    return db ? int32_t(db->uid_db.size()) : 0;
}

int32_t category_count()
{
    UidDBInfo* db = database();
    return db ? int32_t(db->category_db.size()) : 0;
}

const char* category_get_name(int32_t index)
{
    UidDBInfo* db = database();
    return db ? db->get_category_name(index) : nullptr;
}

// Covers enabled uids only, as load lists no others under a category.
int32_t category_get_uid_count(int32_t index)
{
    UidDBInfo* db = database();
    if (!db || uint32_t(index) >= db->category_db.size()) return 0;
    return int32_t(db->category_db[size_t(index)].uid_names.size());
}

const char* category_get_uid_name(int32_t index, int32_t position)
{
    UidDBInfo* db = database();
    if (!db || uint32_t(index) >= db->category_db.size()) return nullptr;
    const auto& names = db->category_db[size_t(index)].uid_names;
    if (uint32_t(position) >= names.size()) return nullptr;
    return names[size_t(position)].c_str();
}

Uid Auth3dManager::find_uid_by_name(const char* name)
{
    UidDBInfo* db = database();
    return db ? db->find_uid_by_name(name) : -1;
}

// ---- base offsets ----

std::string base_offset_key(Uid uid, const char* stage_code)
{
    const char* name = uid_get_name(uid);
    // An empty key is the sign for "no offset possible"; the readers and writers below test for it
    // before touching the properties.
    if (!name || !stage_code || get_stage_number_by_name(stage_code) == -1) return std::string();
    // Uid name "XYZ" and stage code "ABC" give "base_offset.XYZ.ABC".
    std::string key = "base_offset";
    key += ".";
    key += name;
    key += ".";
    key += stage_code;
    return key;
}

namespace {

void read_xyz(Properties& p, const std::string& base, float* out)
{
    static const char* const kSuffix[3] = {".x.value", ".y.value", ".z.value"};
    for (int i = 0; i < 3; ++i) {
        const std::string* v = p.get_property(base + kSuffix[i]);
        // Each axis falls back to 0 by itself, so a partly filled offset is still used.
        out[i] = v ? prj::string_to_float(*v) : 0.0f;
    }
}

// The base of one kind ("trans" or "rot"): the reverse side's when reverse is set and its y
// value exists, else the ordinary one.
std::string pick_base(Properties& p, const std::string& key, const char* kind, bool reverse)
{
    if (reverse) {
        const std::string reverse_base = key + ".reverse_side." + kind;
        // Only y decides. Once the reverse side is chosen, a missing x or z reads as 0 and is not
        // taken from the ordinary side.
        if (p.get_property(reverse_base + ".y.value")) return reverse_base;
    }
    return key + "." + kind;
}

void read_offset(Properties& p, Uid uid, const char* stage_code, bool reverse, const char* kind, float* out)
{
    // Cleared before the key test, so the caller's three floats are set even for an unknown uid or
    // stage.
    out[0] = out[1] = out[2] = 0.0f;
    const std::string key = base_offset_key(uid, stage_code);
    if (key.empty()) return;
    read_xyz(p, pick_base(p, key, kind, reverse), out);
}

// Sets the key's value, replacing a value it already has.
void put(Properties& p, const std::string& key, const char* text)
{
    auto it = p.map().find(key);
    if (it != p.map().end())
        it->second = text;
    else
        p.set_property(key, text);
}

void write_offset(Properties& p, Uid uid, const char* stage_code, bool reverse, const char* kind, const float* v)
{
    const std::string key = base_offset_key(uid, stage_code);
    if (key.empty()) return;
    // Writing with reverse goes straight to the reverse side, with no fallback as in pick_base:
    // for example "base_offset.XYZ.ABC.reverse_side.trans.x.value".
    const std::string base = key + (reverse ? ".reverse_side" : "") + "." + kind;
    static const char* const kAxis[3] = {".x", ".y", ".z"};
    for (int i = 0; i < 3; ++i) {
        char text[48];
        // Type 1 is the constant form that Fcurve::load knows. read_xyz does not look at the type,
        // only at the value.
        std::snprintf(text, sizeof text, "%d", 1);
        put(p, base + kAxis[i] + ".type", text);
        // %g keeps six significant digits, so 123.45678 is stored as 123.457 and reads back
        // rounded.
        std::snprintf(text, sizeof text, "%g", double(v[i]));
        put(p, base + kAxis[i] + ".value", text);
    }
}

}  // namespace

void get_base_offset_trans(Properties& p, Uid uid, const char* stage_code, bool reverse, float* out)
{
    read_offset(p, uid, stage_code, reverse, "trans", out);
}

void get_base_offset_rot(Properties& p, Uid uid, const char* stage_code, bool reverse, float* out)
{
    read_offset(p, uid, stage_code, reverse, "rot", out);
}

// An unknown uid or stage code writes nothing and reports nothing. The change is made in the given
// property set in memory; no file is written here.
void set_base_offset_trans(Properties& p, Uid uid, const char* stage_code, bool reverse, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    write_offset(p, uid, stage_code, reverse, "trans", v);
}

void set_base_offset_rot(Properties& p, Uid uid, const char* stage_code, bool reverse, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    write_offset(p, uid, stage_code, reverse, "rot", v);
}

// Only the y rotation enters the matrix; stored x and z rotations are read but have no effect. An
// unknown uid or stage code gives the identity, and a known pair with no stored offset works out
// with zero translation and rotation.
prj::vecmath::Matrix4f get_base_offset_matrix_from(Properties& p, Uid uid, const char* stage_code, bool reverse)
{
    prj::vecmath::Matrix4f m = identity_matrix();
    if (base_offset_key(uid, stage_code).empty()) return m;
    float t[3], r[3];
    get_base_offset_trans(p, uid, stage_code, reverse, t);
    get_base_offset_rot(p, uid, stage_code, reverse, r);
    m.translate(t[0], t[1], t[2]);
    m.rotate_y(r[1]);
    return m;
}

// Uses the manager's settings, so an offset changed there with the setters shows in the next call;
// nothing is cached.
prj::vecmath::Matrix4f get_base_offset_matrix(Uid uid, const char* stage_code, bool reverse)
{
    Auth3dManager* m = get_manager();
    if (!m) return identity_matrix();
    return get_base_offset_matrix_from(m->settings, uid, stage_code, reverse);
}

}  // namespace a3d
