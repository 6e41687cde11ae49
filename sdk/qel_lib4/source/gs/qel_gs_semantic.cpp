// The semantic table: names of the semantic ids and the lookup of reflection names.

#include "gs/qel_gs_vertex.h"
#include "sl/qel_sl.h"

namespace qel {
namespace gs {

// Translates between semantic ids 0-64 and names, in both directions. semantic_name indexes this
// table directly, while find_semantic searches a separate list of name and index pairs that is
// built on first use. The ids in that list are computed from this table's layout: six groups of
// four from 1, COLOR from 25 and TEXCOORD from 33, so reordering the names here means changing the
// formulas there.
const char* const semantic_name_table[65] = {
    "-UNUSED-",
    "POSITION", "POSITION1", "POSITION2", "POSITION3",
    "BLENDWEIGHT", "BLENDWEIGHT1", "BLENDWEIGHT2", "BLENDWEIGHT3",
    "BLENDINDICES", "BLENDINDICES1", "BLENDINDICES2", "BLENDINDICES3",
    "NORMAL", "NORMAL1", "NORMAL2", "NORMAL3",
    "TANGENT", "TANGENT1", "TANGENT2", "TANGENT3",
    "BINORMAL", "BINORMAL1", "BINORMAL2", "BINORMAL3",
    "COLOR0", "COLOR1", "COLOR2", "COLOR3", "COLOR4", "COLOR5", "COLOR6", "COLOR7",
    "TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TEXCOORD4", "TEXCOORD5", "TEXCOORD6", "TEXCOORD7",
    "TEXCOORD8", "TEXCOORD9", "TEXCOORD10", "TEXCOORD11", "TEXCOORD12", "TEXCOORD13", "TEXCOORD14", "TEXCOORD15",
    "TEXCOORD16", "TEXCOORD17", "TEXCOORD18", "TEXCOORD19", "TEXCOORD20", "TEXCOORD21", "TEXCOORD22", "TEXCOORD23",
    "TEXCOORD24", "TEXCOORD25", "TEXCOORD26", "TEXCOORD27", "TEXCOORD28", "TEXCOORD29", "TEXCOORD30", "TEXCOORD31",
};

const char* semantic_name(uint32_t id)
{
    // Id 0 gets a text of its own, not the table's "-UNUSED-"; ids above 64 give "UNKNOWN", so the
    // result is never null.
    if (id == 0) return "UNUSED";
    return id <= 64 ? semantic_name_table[id] : "UNKNOWN";
}

namespace {

struct row_t {
    const char* name;
    uint32_t index;
    uint32_t id;
};

// The reflection table in search order (78 rows).
struct reflection_table {
    row_t rows[78];
    uint32_t count = 0;
    // There is no bounds check: the constructor adds exactly 78 rows, so any new row needs a
    // larger array.
    void add(const char* name, uint32_t index, uint32_t id) { rows[count++] = row_t{name, index, id}; }
    reflection_table()
    {
        static const char* const kGroups[6] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "TANGENT", "BINORMAL"};
        // Group g starts at id 1 + 4 * g, so TANGENT (g = 4) is 17 and TANGENT2, added further
        // down, is 19.
        for (uint32_t g = 0; g < 6; ++g) add(kGroups[g], 0, 1 + 4 * g);
        add("COLOR", 0, 25);
        add("COLOR", 1, 26);
        for (uint32_t t = 0; t < 8; ++t) add("TEXCOORD", t, 33 + t);
        // Shares id 1 with POSITION, unlike the system names below.
        add("SV_POSITION", 0, 1);
        static const char* const kSystem[] = {"SV_VertexID", "SV_InstanceID", "S_POSITION", "S_VERTEX_ID",
                                              "S_INSTANCE_ID", "S_RENDER_TARGET_INDEX", "S_VIEWPORT_INDEX",
                                              "SV_ViewportArrayIndex", "SV_RenderTargetArrayIndex", "SV_SampleIndex",
                                              "SV_Coverage", "SV_IsFrontFace", "(no_name)"};
        // These names are known but have no id. Listing them with 0 makes find_semantic return 0
        // without printing a message.
        for (const char* name : kSystem) add(name, 0, 0);
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t i = 1; i <= 3; ++i) add(kGroups[g], i, 1 + 4 * g + i);
        for (uint32_t c = 2; c < 8; ++c) add("COLOR", c, 25 + c);
        for (uint32_t t = 8; t < 32; ++t) add("TEXCOORD", t, 33 + t);
    }
};

// Equal ignoring the case of A-Z only.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        // Also ends the loop when one string is shorter, since its terminator differs from the
        // other's character; neither string is read past its end.
        if (x != y) return false;
        if (!x) return true;
    }
}

}  // namespace

uint32_t find_semantic(const char* name, uint32_t index)
{
    // Built once, on the first call, and only read after that.
    static const reflection_table table;
    if (name) {
        // Name and index must both match: "sv_position" with index 0 gives 1, but with index 1 it
        // is reported as unknown.
        for (uint32_t r = 0; r < table.count; ++r)
            if (table.rows[r].index == index && same_name(name, table.rows[r].name)) return table.rows[r].id;
    }
    sl::print("unknown usage '%s%d'\n", name ? name : "(nullptr)", int(index));
    // The same value as for a listed system name, so callers can't tell the two apart by the
    // result.
    return 0;
}

}  // namespace gs
}  // namespace qel
