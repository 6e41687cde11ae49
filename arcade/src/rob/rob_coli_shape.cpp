// The collision shape tables of the characters, their symmetry check, and the built-in reaction
// lists of the edge and hit reactions.
#include <cstddef>
#include <utility>

#include "arcade/src/rob/rob_coli.h"
#include "fw/prj/prj_assert.h"

namespace {

// The row number is the part number. The kParts rows therefore have to stay in RobColiPart order,
// because the table builder, the symmetry check and the two part getters all index by it.
struct PartInfo {
    const char* name;
    int32_t bone;
};

// Neighbouring spheres often share a bone and differ only by their offset. CB_KATA_R1 and
// CB_KATA_R2 both follow bone 100, for example, with x offsets of 0 and 0.13 in the base rows.
constexpr PartInfo kParts[kRobColiParts] = {
    {"CB_KOSI", 127},    {"CB_MUNE1", 5},     {"CB_MUNE2", 5},     {"CB_KAO", 10},      {"CB_KATA_R1", 100},
    {"CB_KATA_R2", 100}, {"CB_UDE_R1", 101},  {"CB_UDE_R2", 101},  {"CB_TE_R", 102},    {"CB_KATA_L1", 71},
    {"CB_KATA_L2", 71},  {"CB_UDE_L1", 72},   {"CB_UDE_L2", 72},   {"CB_TE_L", 73},     {"CB_MOMO_R1", 135},
    {"CB_MOMO_R2", 135}, {"CB_SUNE_R1", 136}, {"CB_SUNE_R2", 136}, {"CB_ASI_R", 137},   {"CB_TOE_R", 138},
    {"CB_MOMO_L1", 129}, {"CB_MOMO_L2", 129}, {"CB_SUNE_L1", 130}, {"CB_SUNE_L2", 130}, {"CB_ASI_L", 131},
    {"CB_TOE_L", 132},
};

// Character 0's rows: hit offset, hit radius, push offset, push radius.
struct BaseRow {
    float hit[3];
    float hit_radius;
    float push[3];
    float push_radius;
};

// The right and left rows have to agree exactly in x, y and radius and be opposite in z, as
// check_coli_shapes compares them without a tolerance. CB_MUNE1 and CB_MUNE2 form such a pair,
// with z at 0.07 and -0.07.
constexpr BaseRow kBase[kRobColiParts] = {
    {{-0.07f, 0, 0}, 0.28f, {0, 0, 0}, 0.20f},             // CB_KOSI
    {{0.30f, 0, 0.07f}, 0.22f, {0.30f, 0, 0.07f}, 0.20f},  // CB_MUNE1
    {{0.30f, 0, -0.07f}, 0.22f, {0.30f, 0, -0.07f}, 0.20f},
    {{0, 0, 0.08f}, 0.24f, {0.05f, 0, 0}, 0.20f},          // CB_KAO
    {{0, 0, 0}, 0.15f, {0, 0, 0}, 0.10f},                  // CB_KATA_R1
    {{0.13f, 0, 0}, 0.15f, {0.13f, 0, 0}, 0.10f},
    {{0, 0, 0}, 0.15f, {0, 0, 0}, 0.09f},                  // CB_UDE_R1
    {{0.15f, 0, 0}, 0.15f, {0.15f, 0, 0}, 0.08f},
    {{0.005f, 0, 0}, 0.08f, {0.005f, 0, 0}, 0.08f},        // CB_TE_R
    {{0, 0, 0}, 0.15f, {0, 0, 0}, 0.10f},                  // CB_KATA_L1
    {{0.13f, 0, 0}, 0.15f, {0.13f, 0, 0}, 0.10f},
    {{0, 0, 0}, 0.15f, {0, 0, 0}, 0.09f},
    {{0.15f, 0, 0}, 0.15f, {0.15f, 0, 0}, 0.08f},
    {{0.005f, 0, 0}, 0.08f, {0.005f, 0, 0}, 0.08f},
    {{0, 0, 0}, 0.17f, {0, 0, 0}, 0.15f},                  // CB_MOMO_R1
    {{0.20f, 0, 0}, 0.17f, {0.20f, 0, 0}, 0.15f},
    {{0, 0.005f, 0}, 0.17f, {0, 0.005f, 0}, 0.15f},        // CB_SUNE_R1
    {{0.20f, 0, 0}, 0.17f, {0.20f, 0, 0}, 0.11f},
    {{0, 0, 0}, 0.13f, {0, 0, 0}, 0.10f},                  // CB_ASI_R
    {{0, 0, 0}, 0.07f, {0, 0, 0}, 0.07f},                  // CB_TOE_R
    {{0, 0, 0}, 0.17f, {0, 0, 0}, 0.15f},                  // CB_MOMO_L1
    {{0.20f, 0, 0}, 0.17f, {0.20f, 0, 0}, 0.15f},
    {{0, 0.005f, 0}, 0.17f, {0, 0.005f, 0}, 0.15f},
    {{0.20f, 0, 0}, 0.17f, {0.20f, 0, 0}, 0.11f},
    {{0, 0, 0}, 0.13f, {0, 0, 0}, 0.10f},
    {{0, 0, 0}, 0.07f, {0, 0, 0}, 0.07f},
};

// The tables of the other characters: character 0's shapes scaled up a little per character
// (so every rule of the tables holds alike), the waist's hit sphere set further back. The test
// row 19 has one table for both sets, its waist at -0.03.
constexpr float chara_scale(int32_t id) { return 1.0f + 0.005f * float(id % 9); }

// Builds one table from the base rows. With shared set the scale is 1, so id has no effect;
// otherwise offsets and radii grow together. Id 4 gives a scale of 1.02, which takes the CB_KAO
// hit radius from 0.24 to about 0.245.
constexpr RobColiShape make_table(int32_t id, bool hit, bool shared)
{
    // Value initialisation also clears the 8 bytes after the rows, which the loop never writes.
    RobColiShape t{};
    const float s = shared ? 1.0f : chara_scale(id);
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        const BaseRow& b = kBase[size_t(i)];
        RobColiShapeRow& r = t.rows[size_t(i)];
        for (int32_t c = 0; c < 3; ++c) r.offset[c] = (hit ? b.hit[c] : b.push[c]) * s;
        r.radius = (hit ? b.hit_radius : b.push_radius) * s;
        r.bone = kParts[size_t(i)].bone;
    }
    // This has to come after the loop, since it replaces the scaled waist x with an unscaled one.
    // A hit table gets -0.07 for id 0 and -0.15 for id 20, while a push table keeps the 0 of its
    // base row.
    if (shared)
        t.rows[CB_KOSI].offset[0] = -0.03f;
    else if (hit)
        t.rows[CB_KOSI].offset[0] = -(0.07f + 0.004f * float(id));
    return t;
}

// The inverse of rob_coli_table_index, so the two must change together. Below 38, n / 2 is the
// character and an even n means the hit set: n = 7 is character 3's push table, and
// rob_coli_table_index(3, false) gives 7 again.
constexpr RobColiShape make_nth(int32_t n)
{
    if (n == 38) return make_table(19, true, true);
    const int32_t id = n < 38 ? n / 2 : 20;
    const bool hit = n < 38 ? n % 2 == 0 : n == 39;
    return make_table(id, hit, false);
}

constexpr RobColiShapeSet make_set()
{
    RobColiShapeSet set{};
    for (int32_t n = 0; n < kRobColiTableCount; ++n) set.tables[n] = make_nth(n);
    return set;
}

// kind selects the rule: 0 wants the part's own offset at zero, 1 wants only its y at zero, and 2
// compares the part with its mirror.
struct SymmetryRow {
    int32_t part;
    int32_t mirror;
    int32_t kind;
};

// The two single parts and twelve pairs cover all 26 parts, each one once.
constexpr SymmetryRow kSymmetry[14] = {
    {0, 0, 0},   {2, 1, 2},   {3, 3, 1},   {4, 9, 2},   {5, 10, 2},  {6, 11, 2},  {7, 12, 2},
    {8, 13, 2},  {14, 20, 2}, {15, 21, 2}, {16, 22, 2}, {17, 23, 2}, {18, 24, 2}, {19, 25, 2},
};

// Exact comparison where an unordered pair counts as unequal.
bool differ(float a, float b) { return !(a == b); }

// Six groups of four. Both lists share their last four groups, from 125 on, and differ only in the
// first eight entries.
constexpr int32_t kEdgeListA[24] = {122, 123, 122, 123, 124, 123, 124, 123, 125, 126, 127, 128,
                                    129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140};
constexpr int32_t kEdgeListB[24] = {141, 142, 141, 142, 141, 142, 141, 142, 125, 126, 127, 128,
                                    129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140};

// The empty second initialiser leaves every is_action flag at 0, so all eight values of each
// record are motion numbers.
constexpr RobSpecialReaction kSpecial[4] = {
    {{3240, 3240, 3239, 3239, 3240, 3239, 3239, 3240}, {}},
    {{2969, 2969, 2970, 2970, 2969, 2970, 2970, 2969}, {}},
    {{3877, 3877, 3878, 3878, 3877, 3878, 3878, 3877}, {}},
    {{2985, 2985, 2984, 2984, 2985, 2984, 2984, 2985}, {}},
};

// The second action is the first plus 5 in each row. The rows are not in ascending order (221
// comes third), and callers select them by position, so they must not be sorted.
constexpr int32_t kActionPairs[5][2] = {{217, 222}, {218, 223}, {221, 226}, {219, 224}, {220, 225}};

}  // namespace

// constinit forces the tables to be built at compile time, so initialisers of other static objects
// can already read them.
constinit const RobColiShapeSet kRobColiShapeSet = make_set();

const char* get_coli_part_name(int32_t part) { return part >= 0 && part < kRobColiParts ? kParts[part].name : ""; }

int32_t get_coli_part_bone(int32_t part) { return part >= 0 && part < kRobColiParts ? kParts[part].bone : -1; }

const RobColiShape* get_coli_shape_a(int32_t chara)
{
    const int32_t n = rob_coli_table_index(chara, true);
    return n >= 0 ? &kRobColiShapeSet.tables[n] : nullptr;
}

// For character 19 this returns the same table as get_coli_shape_a, because the index function
// ignores the hit flag there.
const RobColiShape* get_coli_shape_b(int32_t chara)
{
    const int32_t n = rob_coli_table_index(chara, false);
    return n >= 0 ? &kRobColiShapeSet.tables[n] : nullptr;
}

// The result counts broken rules, not parts, so one pair can add up to four. Null also returns 0,
// which a caller cannot tell from a table without findings.
int32_t check_coli_shapes(const RobColiShape* table)
{
    if (!table) return 0;
    int32_t lines = 0;
    for (const SymmetryRow& row : kSymmetry) {
        const RobColiShapeRow& p = table->rows[row.part];
        const RobColiShapeRow& m = table->rows[row.mirror];
        const char* pn = kParts[row.part].name;
        const char* mn = kParts[row.mirror].name;
        switch (row.kind) {
        // The built-in hit tables break the x rule here through their shifted waist. Character 0's
        // hit table gives one line for -0.07, while its push table gives none.
        case 0:
            if (differ(p.offset[0], 0.0f)) ++lines, prj::print("Warning %s X:%7.6f != 0.0f\n", pn, double(p.offset[0]));
            if (differ(p.offset[1], 0.0f)) ++lines, prj::print("Warning %s Y:%7.6f != 0.0f\n", pn, double(p.offset[1]));
            if (differ(p.offset[2], 0.0f)) ++lines, prj::print("Error %s Z:%7.6f != 0.0f\n", pn, double(p.offset[2]));
            break;
        case 1:
            if (differ(p.offset[1], 0.0f)) ++lines, prj::print("Warning %s Y:%7.6f != 0.0f\n", pn, double(p.offset[1]));
            break;
        default:
            if (differ(p.offset[0], m.offset[0]))
                ++lines, prj::print("Error %s X:%7.6f != %s X:%7.6f\n", pn, double(p.offset[0]), mn, double(m.offset[0]));
            if (differ(p.offset[1], m.offset[1]))
                ++lines, prj::print("Error %s Y:%7.6f != %s Y:%7.6f\n", pn, double(p.offset[1]), mn, double(m.offset[1]));
            // Left and right mirror across z, so the signs must be opposite. A pair with both z at
            // 0 passes, since 0 equals -0 in a float comparison.
            if (differ(p.offset[2], -m.offset[2]))
                ++lines,
                    prj::print("Error %s Z:%7.6f * -1 != %s Z:%7.6f\n", pn, double(p.offset[2]), mn, double(m.offset[2]));
            if (differ(p.radius, m.radius))
                ++lines, prj::print("Error %s Rad:%7.6f != %s Rad:%7.6f\n", pn, double(p.radius), mn, double(m.radius));
            break;
        }
    }
    if (lines == 0) prj::print(" OK!\n");
    return lines;
}

// The pointer carries no length, so the caller has to stay within 24 entries.
const int32_t* get_edge_list_a() { return kEdgeListA; }
const int32_t* get_edge_list_b() { return kEdgeListB; }

const RobSpecialReaction* get_special_reaction_list(int32_t n) { return n >= 0 && n < 4 ? &kSpecial[n] : nullptr; }

int32_t get_action_pair(int32_t k, int32_t e) { return k >= 0 && k < 5 && e >= 0 && e < 2 ? kActionPairs[k][e] : -1; }
