// Writers of the renderer's resource files.
#include "tools/datagen/render_writers.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/render/shader_table.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/shader_writers.h"

namespace datagen {
namespace {

constexpr uint32_t kCubeSignature = 0x05505854;  // "TXP" 5
constexpr uint32_t kEntrySignature = 0x04505854; // "TXP" 4
constexpr uint32_t kSetSignature = 0x03505854;   // "TXP" 3
constexpr uint32_t kLevelSignature = 0x02505854; // "TXP" 2

void put32(Bytes& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

test_support::ShaderParam param(const char* name, uint32_t reg, uint8_t mask, uint32_t system = 0)
{
    test_support::ShaderParam p;
    p.name = name;
    p.reg = reg;
    p.mask = mask;
    p.rw_mask = mask;
    p.system_value = system;
    return p;
}

}  // namespace

Bytes tex_db_image(const std::vector<TexDbEntry>& entries)
{
    Bytes b;
    put32(b, 0, uint32_t(entries.size()));
    put32(b, 4, 8);
    size_t names = 8 + entries.size() * 8;
    b.resize(names);
    for (size_t i = 0; i < entries.size(); ++i) {
        put32(b, 8 + i * 8, entries[i].id);
        if (entries[i].name.empty()) {
            put32(b, 12 + i * 8, 0);
            continue;
        }
        put32(b, 12 + i * 8, uint32_t(b.size()));
        b.insert(b.end(), entries[i].name.begin(), entries[i].name.end());
        b.push_back(0);
    }
    return b;
}

uint64_t txp_level_bytes(uint32_t code, int32_t width, int32_t height)
{
    const uint64_t w = uint64_t(std::max(1, width));
    const uint64_t h = uint64_t(std::max(1, height));
    const uint64_t bw = std::max<uint64_t>(4, w);
    const uint64_t bh = std::max<uint64_t>(4, h);
    switch (code) {
    case 0: return w * h;
    case 1: return w * h * 3;
    case 2: return w * h * 4;
    case 3:
    case 4:
    case 5: return w * h * 2;
    case 6:
    case 7: return bw * bh / 2;
    case 8:
    case 9: return bw * bh;
    default: return w * h * 4;
    }
}

Bytes txp_entry(const TxpTexture& t)
{
    const int32_t faces = t.cube ? 6 : 1;
    const uint32_t count = uint32_t(faces * t.levels);
    Bytes b;
    put32(b, 0, t.cube ? kCubeSignature : kEntrySignature);
    put32(b, 4, count);
    put32(b, 8, uint32_t(t.levels) << 8 | uint32_t(faces));
    b.resize(12 + size_t(count) * 4);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t level = int32_t(k % uint32_t(t.levels));
        const int32_t w = std::max(1, t.width >> level);
        const int32_t h = std::max(1, t.height >> level);
        const size_t at = b.size();
        put32(b, 12 + size_t(k) * 4, uint32_t(at));
        put32(b, at, kLevelSignature);
        put32(b, at + 4, uint32_t(w));
        put32(b, at + 8, uint32_t(h));
        put32(b, at + 12, t.format_code);
        put32(b, at + 16, uint32_t(level));
        put32(b, at + 20, uint32_t(txp_level_bytes(t.format_code, w, h)));
        b.resize(at + 24 + txp_level_bytes(t.format_code, w, h), uint8_t(t.fill + level));
    }
    return b;
}

Bytes txp_set(const std::vector<TxpTexture>& textures)
{
    Bytes b;
    put32(b, 0, kSetSignature);
    put32(b, 4, uint32_t(textures.size()));
    put32(b, 8, 0x01010112);
    b.resize(12 + textures.size() * 4);
    for (size_t i = 0; i < textures.size(); ++i) {
        while (b.size() % 4 != 0) b.push_back(0);
        put32(b, 12 + i * 4, uint32_t(b.size()));
        const Bytes entry = txp_entry(textures[i]);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

uint32_t txp_set_entry_offset(const Bytes& set, uint32_t i) { return get32(set, 12 + size_t(i) * 4); }
uint32_t txp_entry_level_offset(const Bytes& entry, uint32_t k) { return get32(entry, 12 + size_t(k) * 4); }

Bytes shader_program_container(bool vertex)
{
    test_support::ShaderCodeDesc code;
    test_support::StageContainerDesc c;
    const test_support::ShaderParam varyings[] = {param("SV_POSITION", 0, 0xF, 1), param("COLOR", 1, 0xF),
                                                   param("TEXCOORD", 2, 0x3)};
    if (vertex) {
        code.stage = test_support::STAGE_VERTEX;
        code.inputs = {param("POSITION", 0, 0x7)};
        code.outputs.assign(std::begin(varyings), std::end(varyings));
        c.magic = "GSVS";
        c.signature[0] = test_support::signature_element(1, 0, 0x7, 0x7);
        c.vertex_format = "";  // the layout comes from the signature
    } else {
        code.stage = test_support::STAGE_PIXEL;
        code.inputs.assign(std::begin(varyings), std::end(varyings));
        code.outputs = {param("SV_Target", 0, 0xF)};
        c.magic = "GSPS";
    }
    code.seed = vertex ? 0x7601 : 0x7602;
    c.code = test_support::shader_bytecode(code);
    const char* tag = vertex ? "scene vp" : "scene fp";
    std::memcpy(c.id, tag, std::strlen(tag));
    return test_support::stage_container(c);
}

Bytes shader_archive_image(const std::vector<std::pair<std::string, Bytes>>& members)
{
    std::vector<test_support::FarcInput> inputs;
    inputs.reserve(members.size());
    for (const auto& [name, bytes] : members) inputs.push_back({name, bytes, false});
    return test_support::farc_image(inputs, true, 16).bytes;
}

Bytes shader_archive_image()
{
    const Bytes vp = shader_program_container(true);
    const Bytes fp = shader_program_container(false);
    std::vector<std::pair<std::string, Bytes>> members;
    for (const ShaderDef& row : kShaderRows)
        for (int32_t v = 0; v < row.variant_count; ++v) {
            const ShaderVariantDef& d = row.variants[v];
            for (int32_t i = 0; i < d.vp.count; ++i) members.emplace_back(shader_program_member(d.vp, i, true), vp);
            for (int32_t i = 0; i < d.fp.count; ++i) members.emplace_back(shader_program_member(d.fp, i, false), fp);
        }
    // hair_default vertex programs serve both hair sub-shaders: one member each.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    members.erase(std::unique(members.begin(), members.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  members.end());
    return shader_archive_image(members);
}

}  // namespace datagen
