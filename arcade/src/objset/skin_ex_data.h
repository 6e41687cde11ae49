// The extension data of a skin record: extension bone names and the node list of the
// extension blocks, with the parameters of osage chains and cloths. Offsets count from the
// start of the object data in the file and are self-relative once loaded.
#pragma once

#include <cstddef>
#include <cstdint>

struct ExDataHeader {
    uint32_t osage_count;
    uint32_t unread0;
    int32_t table8;          // relocated, not read
    int32_t osage_children;  // 12-byte child entries of the osage chains
    int32_t chain_names;     // osage_count + cloth_count name offsets
    int32_t nodes;           // ExNodeEntry list, ended by a tag offset of 0
    uint32_t bone_name_count;
    int32_t bone_names;   // bone_name_count name offsets
    int32_t osage_links;  // 12-byte link entries, ended by an id_a of 0
    uint32_t cloth_count;
};
static_assert(sizeof(ExDataHeader) == 40);
static_assert(offsetof(ExDataHeader, nodes) == 20);
static_assert(offsetof(ExDataHeader, cloth_count) == 36);

struct ExNodeEntry {
    int32_t tag;     // "OSG", "EXP", "CNS", "ITM", "LGT" or "CLS" with its zero
    int32_t record;  // the node record
};
static_assert(sizeof(ExNodeEntry) == 8);

// The common head of every node record ("CLS" shares only parent_name).
struct ExNodeRecord {
    int32_t parent_name;
    float translation[3];
    float rotation[3];
    float scale[3];
};
static_assert(sizeof(ExNodeRecord) == 40);

// Parameter record of an osage chain or a cloth.
struct ExParamRecord {
    uint8_t unread0[4];
    float wind[2];
    float value;
    float limit_a[2];
    float limit_b[2];
    int32_t param_name;
    int32_t collision;  // 40-byte entries, ended by a type of 0 or 5 and above
    float values[3];    // the float at 48 is 0.5 after loading when stored as 0, except for "c_opa" names
    uint32_t mode;
};
static_assert(sizeof(ExParamRecord) == 56);
static_assert(offsetof(ExParamRecord, values) == 40);

// The node kinds by their 4-byte tags, in the order records are compared against them.
enum ExNodeTag : int32_t { kExTagOsg, kExTagExp, kExTagCns, kExTagItm, kExTagLgt, kExTagCls, kExTagNone };
// The kind of a tag of 4 bytes (3 letters and the zero); kExTagNone for any other.
ExNodeTag ex_node_tag(const void* tag);
// Bytes of a node record that the readers of its kind rely on.
uint32_t ex_cns_record_size(const char* type_name, uint32_t name_count);

// Relocates the extension data in place, each offset counted from base.
void ex_data_relocate(ExDataHeader* header, uint8_t* base);
