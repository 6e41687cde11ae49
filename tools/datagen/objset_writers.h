// Writers of the object sets' files: the object-set database "obj_db.bin", object files (with
// skins and their extension data) and texture sets. Offsets are laid out as stored on disk:
// the header's tables and the skins' offsets from the file start, those inside an object
// record from the record's start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// ---- object-set database ----

struct ObjsetDbSetIn {
    std::string name;
    uint32_t id = 0;
    std::string object_file;   // empty: offset 0
    std::string texture_file;  // empty: offset 0
    std::string archive_file;  // empty: the files lie loose
};

struct ObjsetDbNameIn {
    uint32_t object_id;
    std::string name;
};

// max_objset_id: the header's value, by default the largest id.
Bytes objset_db_image(const std::vector<ObjsetDbSetIn>& sets, const std::vector<ObjsetDbNameIn>& names = {},
                      std::optional<uint32_t> max_objset_id = std::nullopt);

// ---- object file ----

struct ObjSubmeshIn {
    uint32_t material_index = 0;
    uint32_t primitive = 4;  // 4 triangle list, 5 triangle strip
    uint32_t index_format = 1;
    std::vector<uint32_t> indices;
    std::vector<uint16_t> bone_indices;
    uint32_t flags = 0;
};

struct ObjMeshIn {
    std::string name = "mesh";
    uint32_t vertex_count = 0;
    // Attribute kind k's floats (vertex_count x floats of the kind) for every kind present;
    // the vertex format is the set of kinds given.
    std::array<std::vector<float>, 13> streams;
    uint32_t flags = 0;  // bit 0: dynamic
    std::vector<ObjSubmeshIn> submeshes;
    bool share_streams_of_previous = false;  // the previous mesh's streams, named again
};

struct ObjMaterialIn {
    std::string shader = "";
    std::array<uint32_t, 8> textures{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                     0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// Extension data of a skin: bone names and node records.
struct ExParamIn {
    std::string name;         // empty: no name
    float value48 = 0.0f;     // the float at 48
    std::vector<int32_t> collision_types;  // one 40-byte entry per type; a 0 entry ends the list
};

struct ExNodeIn {
    std::string tag;  // "OSG", "EXP", "CNS", "ITM", "LGT", "CLS" or anything else
    std::string parent_name;
    std::array<float, 9> placement{0, 0, 0, 0, 0, 0, 1, 1, 1};
    // "EXP": own name and formulas; "CNS"/"ITM"/"LGT": type name, own name, names, second name.
    std::string type_name;
    std::string own_name;
    std::vector<std::string> names;
    std::string second_name;
    // "OSG": root and tail bone ids and child entries (bone id, length); parameters.
    uint32_t root_id = 0x8000;
    uint32_t tail_id = 0x8001;
    std::vector<std::pair<uint32_t, float>> children;
    std::optional<ExParamIn> params;
    // "CLS": the second mesh name, root records (bone names), vertex map.
    std::string mesh_name2;
    std::vector<std::array<std::string, 4>> roots;
    std::vector<uint16_t> vertex_map;
    // "CLS": the particles below the roots, row by row (one per root each), hanging along
    // (0, -1, 0) with rest lengths 0; none: a height of 1.
    std::vector<std::array<float, 3>> cloth_rows;
    // Raw 32-bit fields written last at their offsets in the record (constraint axes, offsets
    // and flags, initial channels beyond the placement).
    std::vector<std::pair<uint32_t, float>> floats;
};

struct ExDataIn {
    std::vector<std::string> bone_names;
    std::vector<ExNodeIn> nodes;
    std::vector<std::array<uint32_t, 3>> links;  // ended by the writer's zero entry
};

struct ObjSkinIn {
    std::vector<int32_t> bone_ids;
    std::vector<std::array<float, 16>> inverse_bind;  // one per bone id; identity when missing
    std::vector<std::string> bone_names;
    std::optional<ExDataIn> ex_data;
};

struct ObjObjectIn {
    uint32_t number = 0;
    std::array<float, 4> sphere{0, 0, 0, 1};
    std::vector<ObjMeshIn> meshes;
    std::vector<ObjMaterialIn> materials{ObjMaterialIn{}};
    std::optional<ObjSkinIn> skin;
};

struct ObjFileIn {
    std::vector<ObjObjectIn> objects;
    std::vector<uint32_t> texture_ids;
    std::optional<uint32_t> max_object_number;  // by default the largest number
    bool streams_at_end = false;  // all vertex streams after every other byte of the file
};

// Where the writer put things, for tests that damage a file.
struct ObjFileLayout {
    std::vector<size_t> objects;    // object record of each object
    std::vector<size_t> meshes;     // first mesh record of each object
    std::vector<size_t> submeshes;  // every submesh record, in file order
    std::vector<size_t> indices;    // every submesh's index array, in file order
    std::vector<size_t> materials;  // first material record of each object
    std::vector<size_t> skins;      // skin record of each object, 0 without one
    std::vector<size_t> ex_data;    // extension data header of each object, 0 without one
    std::vector<size_t> params;     // every parameter record, in file order
    std::vector<size_t> streams;    // every stream written, in file order
};

Bytes obj_file_image(const ObjFileIn& file, ObjFileLayout* layout = nullptr);

// A one-object file: a mesh of `vertices` triangle vertices (positions only) and one submesh.
ObjFileIn obj_simple_file(uint32_t number, uint32_t vertices = 3);

// ---- texture set ----

struct TexEntryIn {
    int32_t width = 4;
    int32_t height = 4;
    uint32_t format = 2;  // RGBA8
    uint32_t levels = 1;
    bool cube = false;
};

Bytes texture_set_image(const std::vector<TexEntryIn>& entries);

// The object sets the data boot waits for: their database and files.
Bytes sample_objset_db();
// The texture database of the sample root: the test textures 0x10 to 0x30 (0x10 is set 1's) and
// the one texture of every other sample set, so that each id an object file gives is listed.
Bytes sample_tex_db();
Bytes sample_objset_file(uint32_t set);
Bytes sample_texture_set();
Bytes sample_objset_archive();
// The loose object and texture files of the sets a match loads (the characters' bodies and the
// stages' sets), by path under the data path; the database above names them.
struct SampleObjsetFile {
    std::string path;
    std::string what;
    std::function<Bytes()> write;
};
std::vector<SampleObjsetFile> sample_objset_files();

}  // namespace datagen
