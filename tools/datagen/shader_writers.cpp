// Shader byte code and the graphics library's shader containers.
#include "tools/datagen/shader_writers.h"

#include <zlib.h>

#include <cstring>

namespace test_support {

namespace {

// Builds byte images front to back, appending fields and going back to fill in sizes and offsets
// once the parts they describe are in place. Byte code is made of a program chunk and optional
// signature chunks; a stage container wraps such code behind a fixed header, and an effect
// container packs whole stage containers behind another. The parts are passed as plain bytes and
// are not parsed on the way, so a damaged stage can be wrapped as it is. Numbers are written low
// byte first by shifting, whatever the host's byte order.
void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes that must already exist: there is no bounds check, so callers append a
// placeholder or size the buffer first.
void set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

void put_fourcc(Bytes& b, const char* code)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(code[i]));
}

// One signature chunk's data: count, table offset, 24-byte elements, then the names.
Bytes signature_chunk(const std::vector<ShaderParam>& params)
{
    Bytes d;
    put32(d, uint32_t(params.size()));
    put32(d, 8);
    // Name offsets count from the start of the chunk's data. With "POSITION" and "COLOR" the names
    // start at 8 + 2 * 24 = 56, the second at 56 + 9 = 65, and the 71 bytes are padded to 72.
    uint32_t names = 8 + 24 * uint32_t(params.size());
    std::string text;
    for (const ShaderParam& p : params) {
        put32(d, names + uint32_t(text.size()));
        put32(d, p.index);
        put32(d, p.system_value);
        put32(d, p.component_type);
        put32(d, p.reg);
        d.push_back(p.mask);
        d.push_back(p.rw_mask);
        d.push_back(0);
        d.push_back(0);
        text += p.name;
        text += '\0';
    }
    d.insert(d.end(), text.begin(), text.end());
    while (d.size() % 4) d.push_back(0);
    return d;
}

Bytes program_chunk(const ShaderCodeDesc& desc)
{
    Bytes d;
    put32(d, desc.stage << 16 | 0x50);
    put32(d, 0);  // length, below
    if (desc.stage == STAGE_HULL) put32(d, desc.control_points);
    if (desc.stage == STAGE_COMPUTE)
        for (uint32_t g : desc.group) put32(d, g);
    // Words of every size class the packed form knows: zero runs, small and large values.
    uint32_t x = desc.seed * 2654435761u + 1;
    for (uint32_t i = 0; i < desc.body_words; ++i) {
        // The generator steps even where the mask is 0, and unsigned wrap-around makes the
        // sequence the same on each run for one seed. Masks 6 and 0 are neighbours in the cycle,
        // which gives runs of two zero words.
        x = x * 1103515245u + 12345u;
        static const uint32_t kMasks[] = {0, 0x3F, 0x1FFF, 0x1FFFFF, 0x1FFFFFFF, 0xFFFFFFFF, 0};
        put32(d, (x >> 3) & kMasks[i % 7]);
    }
    // The length is in words and counts the version and length words too: a vertex program with 24
    // body words gets 26.
    set32(d, 4, uint32_t(d.size() / 4));
    return d;
}

}  // namespace

Bytes shader_bytecode(const ShaderCodeDesc& desc)
{
    std::vector<std::pair<const char*, Bytes>> chunks;
    if (desc.signatures) {
        chunks.emplace_back("ISGN", signature_chunk(desc.inputs));
        chunks.emplace_back("OSGN", signature_chunk(desc.outputs));
    }
    chunks.emplace_back("SHEX", program_chunk(desc));
    Bytes b;
    b.reserve(64);
    put_fourcc(b, "DXBC");
    for (int i = 0; i < 16; ++i) b.push_back(uint8_t(0xA0 + i));  // checksum, not checked
    put32(b, 1);
    put32(b, 0);  // total size, below
    put32(b, uint32_t(chunks.size()));
    const size_t table = b.size();
    // Reserves the table before any chunk is appended, so the offsets filled in below stay true.
    // With three chunks the first lands at 32 + 12 = 44.
    for (size_t i = 0; i < chunks.size(); ++i) put32(b, 0);
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The offset points at the chunk's code, while the size written after that code leaves out
        // these 8 leading bytes.
        set32(b, table + 4 * i, uint32_t(b.size()));
        put_fourcc(b, chunks[i].first);
        put32(b, uint32_t(chunks[i].second.size()));
        b.insert(b.end(), chunks[i].second.begin(), chunks[i].second.end());
    }
    set32(b, 0x18, uint32_t(b.size()));
    return b;
}

uint32_t signature_element(uint8_t semantic, uint8_t reg, uint8_t mask, uint8_t read, uint8_t type)
{
    // Semantic 1 in register 2 with the default masks and type gives 0xFF02C001.
    return uint32_t(semantic) | uint32_t(type & 3) << 14 | uint32_t(reg) << 16 | uint32_t((mask & 0xF) | (read & 0xF) << 4) << 24;
}

Bytes stage_container(const StageContainerDesc& desc)
{
    const bool vertex = desc.magic == "GSVS";
    const uint32_t code_at = vertex ? 0x180 : 0x80;
    Bytes b(code_at, 0);
    std::memcpy(b.data(), desc.magic.data(), desc.magic.size() < 4 ? desc.magic.size() : 4);
    set32(b, 0x04, 32);
    set32(b, 0x08, desc.version);
    set32(b, 0x0C, uint32_t(desc.code.size()));
    uint64_t flags = desc.flags;
    // Three samplers and no other flags put 3 in the high word at 0x14. Keeping the caller's bits
    // lets a test state a count that disagrees with the list.
    if (!desc.keep_sampler_count) flags = (flags & ~(uint64_t(0xF) << 32)) | uint64_t(desc.samplers.size() & 0xF) << 32;
    set32(b, 0x10, uint32_t(flags));
    set32(b, 0x14, uint32_t(flags >> 32));
    set32(b, 0x18, code_at);
    set32(b, 0x1C, uint32_t(desc.code.size()));
    std::memcpy(b.data() + 0x20, desc.id, 16);
    set32(b, 0x30, uint32_t(crc32(0, desc.code.data(), uInt(desc.code.size()))));
    // Fifteen words from 0x40 end at 0x7C, still inside the 0x80-byte header.
    for (size_t i = 0; i < desc.samplers.size() && i < 15; ++i) set32(b, 0x40 + 4 * i, desc.samplers[i]);
    if (vertex) {
        uint32_t used = 0;
        for (int i = 0; i < 32; ++i) {
            set32(b, 0x80 + 4 * i, desc.signature[i]);
            used += desc.signature[i] != 0;
        }
        set32(b, 0x34, used);
        // Has to follow the loop that fills the 128 bytes at 0x80, since the checksum covers them
        // as written.
        set32(b, 0x38, uint32_t(crc32(0, b.data() + 0x80, 128)));
        // Stopping at 127 characters keeps a zero at the end of the 128-byte block.
        std::memcpy(b.data() + 0x100, desc.vertex_format.data(), desc.vertex_format.size() < 127 ? desc.vertex_format.size() : 127);
    }
    b.insert(b.end(), desc.code.begin(), desc.code.end());
    return b;
}

Bytes name_key(const std::string& name)
{
    Bytes k(32, 0);
    uint16_t sum = 0;
    // The sum covers just the bytes kept, after lower-casing, so "AB" and "ab" both give 97 + 98 =
    // 195. A name of 30 or more characters fills the key with no closing zero.
    for (size_t i = 0; i < name.size() && i < 30; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        k[2 + i] = uint8_t(c);
        sum = uint16_t(sum + uint8_t(c));
    }
    k[0] = uint8_t(sum);
    k[1] = uint8_t(sum >> 8);
    return k;
}

Bytes effect_container(const EffectContainerDesc& desc)
{
    Bytes b(0x50, 0);
    std::memcpy(b.data(), "GSFX", 4);
    set32(b, 0x04, 32);
    set32(b, 0x08, desc.version);
    const Bytes key = name_key(desc.name);
    std::memcpy(b.data() + 0x10, key.data(), 32);
    auto append = [&b](size_t entry, const Bytes& part) {
        while (b.size() % 16) b.push_back(0);
        // Taken after the padding and before the part is added, so it is the part's own start. An
        // empty part gets 0 for now; the loop near the end replaces it, once the final size is
        // known.
        set32(b, entry, part.empty() ? 0 : uint32_t(b.size()));
        set32(b, entry + 4, uint32_t(part.size()));
        b.insert(b.end(), part.begin(), part.end());
    };
    append(kFxEntryVs, desc.vs);
    append(kFxEntryPs, desc.ps);
    append(kFxEntryGs, desc.gs);
    if (!desc.hs.empty() || !desc.ds.empty()) {
        Bytes t(0x20, 0);
        auto add = [&t](size_t entry, const Bytes& part) {
            while (t.size() % 16) t.push_back(0);
            // Offsets here count from the start of the tessellation block, not of the container.
            // If just one of the two stages is given, the other still gets an offset, with size 0.
            set32(t, entry, uint32_t(t.size()));
            set32(t, entry + 4, uint32_t(part.size()));
            t.insert(t.end(), part.begin(), part.end());
        };
        add(0x10, desc.hs);
        add(0x18, desc.ds);
        append(kFxEntryTess, t);
    } else {
        append(kFxEntryTess, Bytes());
    }
    // Absent stages point at the end of the container.
    for (size_t e : {kFxEntryVs, kFxEntryPs, kFxEntryGs, kFxEntryTess})
        if (b[e + 4] == 0 && b[e + 5] == 0 && b[e + 6] == 0 && b[e + 7] == 0) set32(b, e, uint32_t(b.size()));
    set32(b, 0x0C, uint32_t(b.size()));
    return b;
}

}  // namespace test_support
