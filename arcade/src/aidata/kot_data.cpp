// The team-battle enemy data store: its load request, the parse of the key/value text into
// enemies, teams, areas, zones, the intruder team and the wanderers, and its reset.
#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "arcade/src/ai/ai_param.h"
#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_data.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"
#include "port/module_heap.h"

namespace {

constexpr const char* kKotDataPath = "./rom/rob_ai/kotrial_enemy_data.txt";

GmKotDat* g_kot = nullptr;

// Reads the text of a key (null when absent).
class Keys {
public:
    explicit Keys(Properties* p) : p_(p), pairs_(p->map().size()) {}

    const std::string* get(const std::string& key) const { return p_->get_property(key); }
    static int32_t number(const std::string* v) { return v ? prj::string_to_long(*v, 10) : 0; }
    static std::vector<int32_t> list(const std::string* v)
    {
        std::vector<std::string> pieces;
        std::vector<int32_t> values;
        if (!v) return values;
        prj::split_any_of(pieces, *v, ",");
        values.reserve(pieces.size());
        for (const std::string& piece : pieces) values.push_back(prj::string_to_long(piece, 10));
        return values;
    }
    // A section's length key: absent gives -1 (section skipped). A negative length, or one
    // larger than the text's number of pairs, cannot describe entries of this text: the
    // section is read as empty rather than sized from it.
    int64_t length(const std::string& key) const
    {
        const std::string* v = get(key);
        if (!v) return -1;
        const int32_t n = number(v);
        return n < 0 || size_t(n) > pairs_ ? 0 : n;
    }
    Properties* properties() const { return p_; }

private:
    Properties* p_;
    size_t pairs_;
};

// The values of an entry's keys (prefix + field); true only when every one is present. The first
// missing key ends the look-up: an entry without one is passed over whatever its other keys hold.
template <size_t N>
bool entry_keys(const Keys& k, const std::string& prefix, const char* const (&fields)[N], const std::string* (&v)[N])
{
    for (size_t f = 0; f < N; ++f)
        if ((v[f] = k.get(prefix + fields[f])) == nullptr) return false;
    return true;
}

// Copies text into an owned string and points its view at it.
void own(std::string* text, const char** view, const std::string& value)
{
    *text = value;
    *view = text->c_str();
}

void read_enemies(GmKotDat* d, const Keys& k)
{
    const int64_t n = k.length("kot_enemy.length");
    if (n < 0) return;
    d->enemies.resize(size_t(n));
    static const char* const kFields[16] = {".name", ".chara", ".fileid", ".pr1", ".pr2", ".costume1",
                                            ".costume2", ".equip1", ".equip2", ".advice1", ".advice2",
                                            ".master_name", ".pupil_2d_chara", ".pupil_2d_color", ".rank",
                                            ".title"};
    for (int64_t i = 0; i < n; ++i) {
        KotEnemy& e = d->enemies[size_t(i)];
        kot_profile_clear(&e);
        const std::string prefix = "kot_enemy." + std::to_string(i);
        const std::string* v[16];
        if (!entry_keys(k, prefix, kFields, v)) continue;
        own(&e.name_text, &e.name, *v[0]);
        e.chara = uint8_t(find_chara_id_by_name(v[1]->c_str()));
        e.fileid = Keys::number(v[2]);
        own(&e.pr1_text, &e.pr1, *v[3]);
        own(&e.pr2_text, &e.pr2, *v[4]);
        e.costume1 = uint8_t(Keys::number(v[5]));
        e.costume2 = uint8_t(Keys::number(v[6]));
        const std::vector<int32_t> equip1 = Keys::list(v[7]);
        const std::vector<int32_t> equip2 = Keys::list(v[8]);
        for (size_t s = 0; s < 24 && s < equip1.size(); ++s) e.equip1[s] = uint16_t(equip1[s]);
        for (size_t s = 0; s < 24 && s < equip2.size(); ++s) e.equip2[s] = uint16_t(equip2[s]);
        own(&e.advice1_text, &e.advice1, *v[9]);
        own(&e.advice2_text, &e.advice2, *v[10]);
        own(&e.master_name_text, &e.master_name, *v[11]);
        e.pupil_2d_chara = uint8_t(Keys::number(v[12]));
        e.pupil_2d_color = uint8_t(Keys::number(v[13]));
        e.rank = Keys::number(v[14]);
        e.title = Keys::number(v[15]);
        ai_param_read(&e.ai, k.properties(), prefix);
    }
}

void link_enemy(GmKotDat* d, uint32_t id, int32_t team)
{
    if (id < d->enemies.size()) d->enemies[id].team = team;
}

void read_teams(GmKotDat* d, const Keys& k)
{
    const int64_t n = k.length("kotsp_team.length");
    if (n < 0) return;
    d->teams.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        KotSpTeamEntry& t = d->teams[size_t(i)];
        t = KotSpTeamEntry{};
        const std::string prefix = "kotsp_team." + std::to_string(i);
        static const char* const kFields[5] = {".name", ".emblem", ".member", ".boss", ".boss_cond"};
        const std::string* v[5];
        if (!entry_keys(k, prefix, kFields, v)) continue;
        own(&t.name, &t.name_view, *v[0]);
        t.emblem = uint8_t(Keys::number(v[1]));
        t.boss = uint16_t(Keys::number(v[3]));
        t.boss_cond = uint16_t(Keys::number(v[4]));
        for (int32_t id : Keys::list(v[2])) {
            t.members.push_back(uint16_t(id));
            link_enemy(d, uint16_t(id), int32_t(i));  // a later team naming the enemy wins
        }
        link_enemy(d, t.boss, int32_t(i));
    }
}

void read_areas(GmKotDat* d, const Keys& k)
{
    const int64_t n = k.length("kot_area.length");
    if (n < 0) return;
    d->areas.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        KotArea& a = d->areas[size_t(i)];
        a = KotArea{};
        const std::string prefix = "kot_area." + std::to_string(i);
        static const char* const kFields[7] = {".name", ".team", ".boss", ".boss_emblem", ".boss_team_name",
                                               ".boss_cond", ".type"};
        const std::string* v[7];
        if (!entry_keys(k, prefix, kFields, v)) continue;
        a.name = *v[0];
        for (int32_t id : Keys::list(v[1])) a.teams.push_back(uint16_t(id));
        a.boss = uint16_t(Keys::number(v[2]));
        a.boss_emblem = uint8_t(Keys::number(v[3]));
        a.boss_team_name = *v[4];
        a.boss_cond = uint16_t(Keys::number(v[5]));
        a.type = Keys::number(v[6]);
    }
}

void read_zones(GmKotDat* d, const Keys& k)
{
    const int64_t n = k.length("kot_zone.length");
    if (n < 0) return;
    d->zones.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        KotZone& z = d->zones[size_t(i)];
        z = KotZone{};
        const std::string prefix = "kot_zone." + std::to_string(i);
        static const char* const kFields[3] = {".name", ".area", ".boss_area"};
        const std::string* v[3];
        if (!entry_keys(k, prefix, kFields, v)) continue;
        z.name = *v[0];
        for (int32_t id : Keys::list(v[1])) z.areas.push_back(uint16_t(id));
        z.boss_area = uint16_t(Keys::number(v[2]));
    }
}

// The intruder section is read only when its length reads nonzero and its emblem and team name
// are present; the wanderers only when their emblem and team name are.
bool intruder_read(const Keys& k)
{
    const std::string* length = k.get("kot_intruder.length");
    return length && Keys::number(length) != 0 && k.get("kot_intruder.0.emblem") && k.get("kot_intruder.0.team_name");
}

bool wanderers_read(const Keys& k) { return k.get("kot_wanderer.emblem") && k.get("kot_wanderer.team_name"); }

// The bytes the sections' lists take as their lengths size them (the entries' own texts and id
// lists come from the text's values, which the text's pairs already bound). Each length is at
// most the text's pair count, so no sum of these products overflows 64 bits.
uint64_t list_bytes(const Keys& k)
{
    auto bytes = [&](const char* key, size_t record) {
        const int64_t n = k.length(key);
        return n > 0 ? uint64_t(n) * record : 0;
    };
    uint64_t total = bytes("kot_enemy.length", sizeof(KotEnemy)) + bytes("kotsp_team.length", sizeof(KotSpTeamEntry)) +
                     bytes("kot_area.length", sizeof(KotArea)) + bytes("kot_zone.length", sizeof(KotZone));
    if (intruder_read(k)) total += bytes("kot_intruder.0.member_length", sizeof(uint16_t));
    if (wanderers_read(k)) total += bytes("kot_wanderer.length", sizeof(KotWanderer));
    return total;
}

void read_intruder(GmKotDat* d, const Keys& k)
{
    // Only entry 0 is read, whatever the length says beyond being nonzero.
    const std::string* length = k.get("kot_intruder.length");
    if (!length || Keys::number(length) == 0) return;
    const std::string* emblem = k.get("kot_intruder.0.emblem");
    if (!emblem) return;
    d->intruder_emblem_ = uint8_t(Keys::number(emblem));
    if (!intruder_read(k)) return;
    d->intruder_team_name_ = *k.get("kot_intruder.0.team_name");
    const int64_t n = k.length("kot_intruder.0.member_length");
    if (n < 0) return;
    d->intruder_members.assign(size_t(n), 0);
    const std::string* member = k.get("kot_intruder.0.member");
    if (!member) return;
    const std::vector<int32_t> ids = Keys::list(member);
    for (size_t m = 0; m < ids.size() && m < d->intruder_members.size(); ++m) d->intruder_members[m] = uint16_t(ids[m]);
}

void read_wanderers(GmKotDat* d, const Keys& k)
{
    const std::string* emblem = k.get("kot_wanderer.emblem");
    if (!emblem) return;
    d->wanderer_emblem_ = uint8_t(Keys::number(emblem));
    if (!wanderers_read(k)) return;
    d->wanderer_team_name_ = *k.get("kot_wanderer.team_name");
    const int64_t n = k.length("kot_wanderer.length");
    if (n < 0) return;
    d->wanderers.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        KotWanderer& w = d->wanderers[size_t(i)];
        w = KotWanderer{};
        const std::string prefix = "kot_wanderer." + std::to_string(i);
        static const char* const kFields[8] = {".cond", ".cond_param0", ".reward", ".reward_val",
                                               ".area", ".stage", ".defeated", ".enemy"};
        const std::string* v[8];
        if (!entry_keys(k, prefix, kFields, v)) continue;
        w.cond = Keys::number(v[0]);
        w.cond_param0 = Keys::number(v[1]);
        w.reward = Keys::number(v[2]);
        w.reward_val = Keys::number(v[3]);
        for (int32_t id : Keys::list(v[4])) w.areas.push_back(uint16_t(id));
        const std::vector<int32_t> st = Keys::list(v[5]);
        if (st.size() == 2) {
            w.stage[0] = st[0];
            w.stage[1] = st[1];
        }
        w.defeated = Keys::number(v[6]) != 0;
        w.enemy = uint16_t(Keys::number(v[7]));
    }
}

}  // namespace

void kot_profile_clear(KotEnemy* e)
{
    e->name = e->pr1 = e->pr2 = e->advice1 = e->advice2 = e->master_name = nullptr;
    e->chara = 0;
    e->fileid = 0;
    e->costume1 = e->costume2 = 0;
    for (uint16_t& s : e->equip1) s = 0;
    for (uint16_t& s : e->equip2) s = 0;
    e->pupil_2d_chara = e->pupil_2d_color = 0;
    e->rank = e->title = 0;
    e->name_text.clear();
    e->pr1_text.clear();
    e->pr2_text.clear();
    e->advice1_text.clear();
    e->advice2_text.clear();
    e->master_name_text.clear();
    e->team = -1;
    e->ai = AiProfileParams{};
}

GmKotDat::GmKotDat()
{
    kot_data_close(this);
    parsed = false;
    kot_data_clear(this);
}

void kot_data_clear(GmKotDat* d)
{
    d->enemies.clear();
    d->teams.clear();
    d->areas.clear();
    d->zones.clear();
    d->intruder_members.clear();
    d->wanderers.clear();
    d->intruder_emblem_ = 0;
    d->wanderer_emblem_ = 0;
    d->intruder_team_name_.clear();
    d->wanderer_team_name_.clear();
}

void kot_data_close(GmKotDat* d)
{
    d->file.close(false);
    d->load_count = 0;
}

void kot_data_request_on(GmKotDat* d)
{
    if (!d || d->load_count != 0) return;
    kot_data_close(d);
    d->parsed = false;
    kot_data_clear(d);
    // A missing file leaves the store empty (the parse finds no bytes); it stops nothing else.
    d->file.set_optional(true);
    d->file.load_file(kKotDataPath, 1);
    d->load_count = 1;
}

bool kot_data_loaded_busy(GmKotDat*& d) { return d && d->file.is_busy(); }

void kot_data_parse_bytes(GmKotDat* d, const char* bytes, size_t size)
{
    const ModuleHeapReading reading(kKotDataPath + 2);
    kot_data_clear(d);
    Properties p;
    // Exactly the loaded bytes: the text ends where the load ends, terminator or not. A text
    // whose pairs the module heap cannot give leaves the store empty, as a missing one does.
    auto too_large = [](uint64_t needed) {
        prj::print("%s: too large for the module heap: %llu bytes needed, not read\n", kKotDataPath + 2,
                   static_cast<unsigned long long>(needed));
    };
    if (!p.load(bytes, size)) return too_large(p.refused_bytes());
    const Keys k(&p);
    // Lengths up to the pair count still ask for many times the text (an enemy record for each
    // pair): such a text is refused as a whole, the store left empty.
    if (const uint64_t needed = list_bytes(k); !module_heap_can_give(needed)) return too_large(needed);
    read_enemies(d, k);
    read_teams(d, k);
    read_areas(d, k);
    read_zones(d, k);
    read_intruder(d, k);
    read_wanderers(d, k);
}

void create_kot_data() { g_kot = new (std::nothrow) GmKotDat; }

void destroy_kot_data()
{
    delete g_kot;
    g_kot = nullptr;
}

GmKotDat* get_gm_kot_dat() { return g_kot; }

void kot_data_request() { kot_data_request_on(g_kot); }

bool kot_data_loading() { return kot_data_loaded_busy(g_kot); }

void kot_data_parse()
{
    GmKotDat* d = g_kot;
    if (!d || d->parsed || d->file.is_busy()) return;
    const void* data = d->file.get_data();
    const uint64_t size = d->file.get_size();
    if (!data || size == 0) return;
    const ModuleHeapReading reading(kKotDataPath + 2);
    kot_data_parse_bytes(d, static_cast<const char*>(data), size_t(size));
    kot_data_close(d);
    d->parsed = true;
}

void kot_data_reset()
{
    if (!g_kot) return;
    kot_data_close(g_kot);
    g_kot->parsed = false;
    kot_data_clear(g_kot);
}

void kot_data_reset2() { kot_data_reset(); }

void kot_profile_from_enemy(ProfileRecord* profile, const KotEnemy* e)
{
    if (!profile || !e) return;
    reset_profile_record(profile);
    profile->kind = 3;
    copy_record_text(profile->display_name, e->name, sizeof(profile->display_name));
    copy_record_text(profile->name, e->name, sizeof(profile->name));
    profile->chara = e->chara;
    copy_record_text(profile->pr1, e->pr1, sizeof(profile->pr1));
    copy_record_text(profile->pr2, e->pr2, sizeof(profile->pr2));
    profile->costume[0] = e->costume1;
    profile->costume[1] = e->costume2;
    std::copy(std::begin(e->equip1), std::end(e->equip1), profile->equip[0]);
    std::copy(std::begin(e->equip2), std::end(e->equip2), profile->equip[1]);
    parse_time_text(&profile->date, "2008-06-01 02:00:00");
    if (e->pupil_2d_chara == 0) return;
    copy_record_text(profile->display_name, e->master_name, sizeof(profile->display_name));
    profile->look_chara = e->pupil_2d_chara;
    profile->look_color = e->pupil_2d_color;
    const GmKotDat* store = get_gm_kot_dat();
    copy_record_text(profile->long_name, store ? store->intruder_team_name() : "", sizeof(profile->long_name));
    profile->level = 1;
}
