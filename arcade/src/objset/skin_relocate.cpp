// The skin part of an object file's relocation: the skin record and its extension data turn
// from offsets counted from the object data's start into self-relative pointers. The object
// file's check has walked every field reached here before anything is converted.
#include <cstring>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/objset/skin_ex_data.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Converts one offset field counted from base; 0 stays 0. Returns the target.
uint8_t* reloc(void* field_at, uint8_t* base)
{
    auto* field = static_cast<int32_t*>(field_at);
    // The null returned for an absent target tells the caller not to walk into it.
    if (*field == 0) return nullptr;
    // A field at base + 0x20 holding 0x100 targets base + 0x100, which is 0xE0 from the field
    // itself. A field may be converted only once, since a second pass would take the relative
    // value for an offset from base.
    auto* target = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(intptr_t(*field)));
    qel::sl::relative_ptr_set(field, target);
    return target;
}

uint32_t u32_at(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool is_one_of(const char* text, const char* const* names, size_t count)
{
    // An absent type name matches nothing.
    if (!text) return false;
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0) return true;
    return false;
}

const char* const kSecondNameTypes[] = {"Direction", "Position", "Distance"};

void param_relocate(uint8_t* record, uint8_t* base)
{
    if (!record) return;
    auto* param = reinterpret_cast<ExParamRecord*>(record);
    // The name has to be converted first, because the test below reads its text.
    const char* name = reinterpret_cast<const char*>(reloc(&param->param_name, base));
    // A zero here is replaced by 0.5 unless the parameter's name contains "c_opa"; a record
    // without a name gets the replacement too.
    if (param->values[2] == 0.0f && !(name && std::strstr(name, "c_opa"))) param->values[2] = 0.5f;
    reloc(&param->collision, base);
}

}  // namespace

// Compares four bytes including the terminator, so a longer word starting with "OSG" does not
// match. The row number becomes the enum value, so the rows must stay in the order of ExNodeTag.
ExNodeTag ex_node_tag(const void* tag)
{
    static const char kTags[6][4] = {{'O', 'S', 'G', 0}, {'E', 'X', 'P', 0}, {'C', 'N', 'S', 0},
                                     {'I', 'T', 'M', 0}, {'L', 'G', 'T', 0}, {'C', 'L', 'S', 0}};
    for (int32_t k = 0; k < 6; ++k)
        if (std::memcmp(tag, kTags[k], 4) == 0) return ExNodeTag(k);
    return kExTagNone;
}

// Takes the larger of the name list's end and the type's fixed size. "Orientation" with 3 names
// needs 52 + 12 = 64 bytes and gets 68; with 5 names it gets 72. The sum is made in 64 bits and
// capped, so a huge count cannot wrap to a small size.
uint32_t ex_cns_record_size(const char* type_name, uint32_t name_count)
{
    uint64_t size = 52 + 4 * uint64_t(name_count);
    uint64_t typed = 52;
    if (type_name) {
        if (std::strcmp(type_name, "Orientation") == 0) typed = 68;
        if (std::strcmp(type_name, "Direction") == 0) typed = 116;
        if (std::strcmp(type_name, "Position") == 0) typed = 132;
        if (std::strcmp(type_name, "Distance") == 0) typed = 92;
    }
    if (typed > size) size = typed;
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

namespace {

// A constraint record (and the item and light records of the same form): its type and own
// names, its name list and, for the three types that have one, its second name.
void relocate_cns_record(uint8_t* record, uint8_t* base)
{
    const char* type = reinterpret_cast<const char*>(reloc(record + 40, base));
    reloc(record + 44, base);
    const uint32_t count = u32_at(record + 48);
    for (uint32_t i = 0; i < count; ++i) reloc(record + 52 + 4 * i, base);
    // Byte 88 is converted for these types alone; an "Orientation" record, for one, may end at
    // byte 68.
    if (is_one_of(type, kSecondNameTypes, 3)) reloc(record + 88, base);
}

}  // namespace

// Works from the outside in: a nested table is reached through the pointer that reloc() has just
// returned, so a parent field must be converted before its contents.
void ex_data_relocate(ExDataHeader* header, uint8_t* base)
{
    if (!header) return;
    reloc(&header->table8, base);
    reloc(&header->osage_children, base);
    if (uint8_t* names = reloc(&header->chain_names, base)) {
        // Osage and cloth names share one list, hence the sum, made in 64 bits so that it cannot
        // wrap.
        const uint64_t count = uint64_t(header->osage_count) + header->cloth_count;
        for (uint64_t i = 0; i < count; ++i) reloc(names + 4 * i, base);
    }
    if (uint8_t* list = reloc(&header->nodes, base)) {
        for (auto* entry = reinterpret_cast<ExNodeEntry*>(list);; ++entry) {
            const uint8_t* tag = reloc(&entry->tag, base);
            // An entry without a tag ends the list, whereas one with a tag but no record is passed
            // over.
            if (!tag) break;
            uint8_t* record = reloc(&entry->record, base);
            if (!record) continue;
            reloc(record, base);  // parent_name (the cloth's mesh name)
            switch (ex_node_tag(tag)) {
            case kExTagOsg:
                param_relocate(reloc(record + 56, base), base);
                break;
            case kExTagExp: {
                // Bytes 40, 44 and 48 are the kOwnName, kFormulaCount and kFormulas that
                // ExExpressionBlock reads, so both places must change together.
                reloc(record + 40, base);
                const uint32_t count = u32_at(record + 44);
                for (uint32_t i = 0; i < count; ++i) reloc(record + 48 + 4 * i, base);
                break;
            }
            case kExTagCns:
            case kExTagItm:
            case kExTagLgt:
                relocate_cns_record(record, base);
                break;
            case kExTagCls: {
                reloc(record + 4, base);
                reloc(record + 24, base);
                uint8_t* roots = reloc(record + 28, base);
                reloc(record + 32, base);
                reloc(record + 36, base);
                reloc(record + 40, base);
                const uint32_t root_count = u32_at(record + 12);
                // A root takes 104 bytes and holds four offsets 16 bytes apart from byte 40 on:
                // for r = 1 and b = 2 the field is at 104 + 40 + 32 = 176.
                for (uint32_t r = 0; roots && r < root_count; ++r)
                    for (int32_t b = 0; b < 4; ++b) reloc(roots + 104 * r + 40 + 16 * b, base);
                param_relocate(reloc(record + 44, base), base);
                break;
            }
            default:
                break;
            }
        }
    }
    if (header->bone_names != 0) {
        uint8_t* names = reloc(&header->bone_names, base);
        for (uint32_t i = 0; i < header->bone_name_count; ++i) reloc(names + 4 * i, base);
    }
    reloc(&header->osage_links, base);
}

// A zero entry means the object has no skin, and nothing further is touched.
void skin_relocate(int32_t* entry, uint8_t* base)
{
    auto* skin = reinterpret_cast<SkinRecord*>(reloc(entry, base));
    if (!skin) return;
    reloc(&skin->bone_ids, base);
    reloc(&skin->inverse_bind_matrices, base);
    uint8_t* names = reloc(&skin->bone_names, base);
    for (int32_t i = 0; names && i < skin->num_bone; ++i) reloc(names + 4 * i, base);
    ex_data_relocate(reinterpret_cast<ExDataHeader*>(reloc(&skin->ex_data, base)), base);
}
