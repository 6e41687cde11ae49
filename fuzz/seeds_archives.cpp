// Seeds of the archive and file-layer targets whose compressed entries are larger than one read
// piece (256 KiB of the base file) or one chunk of the game file layer (512 KiB), so that the
// reads split at those boundaries and the decoders resume across them (each seed stays below
// the 1 MiB that those targets take), and of the mesh target with textures for the background
// loader to read.
#include "fuzz/seeds.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datagen/farc_writer.h"
#include "tools/datagen/gsgm_writer.h"
#include "tools/datagen/gzip_member.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPiece = 262144;
constexpr size_t kMaxSeed = 1u << 20;

void put(const std::filesystem::path& root, const std::string& target, const std::string& name, const Bytes& bytes)
{
    // A seed longer than the target's length limit would be cut: none is written that long.
    if (bytes.size() > kMaxSeed) {
        std::fprintf(stderr, "fuzz seeds: %s/%s is %zu bytes, over the limit\n", target.c_str(), name.c_str(),
                     bytes.size());
        return;
    }
    const std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    if (FILE* f = std::fopen((dir / name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes that no compressor shrinks, then a compressible tail long enough that the container
// still comes out smaller than the data (an encoder refuses one that does not).
Bytes mostly_noise(size_t noise, size_t tail, uint32_t seed)
{
    return cat(test_support::noise(noise, seed), parc_fixture::compressible(tail, seed));
}

const parc_fixture::Entry& entry_named(const parc_fixture::ParcWriter& w, const std::string& path)
{
    for (const parc_fixture::Entry& e : w.entries)
        if (e.path == path) return e;
    return w.entries.front();
}

// "PARC" images, each with an "SLLZ" entry whose stored bytes cross a 256 KiB boundary of the
// file; the last one's container starts 16 bytes before the boundary, so that the first block
// would hold no more than the container's header.
std::vector<std::pair<std::string, Bytes>> parc_images()
{
    std::vector<std::pair<std::string, Bytes>> out;
    {
        parc_fixture::ParcWriter w;
        w.add_file("rom/small.bin", parc_fixture::pattern(700, 21));
        w.add_compressed("rom/over_piece.lz", mostly_noise(272 << 10, 48 << 10, 22), 1);
        out.emplace_back("sllz_over_piece", w.build());
    }
    {
        parc_fixture::ParcWriter w;
        w.add_compressed("rom/over_piece_chunks.lz", mostly_noise(300 << 10, 40 << 10, 23), 2);
        w.add_file("rom/tail.bin", parc_fixture::pattern(5000, 24));
        out.emplace_back("sllz_chunks_over_piece", w.build());
    }
    {
        // "a/" sorts before "b/": the plain entry lies first and is sized so that the
        // compressed one starts just before the boundary.
        const std::string packed = "rom/b/at_piece_end.lz";
        parc_fixture::ParcWriter w;
        w.add_file("rom/a/before.bin", parc_fixture::pattern(200 << 10, 25));
        w.add_compressed(packed, mostly_noise(40 << 10, 16 << 10, 26), 2);
        w.build();
        const uint64_t want = kPiece - 16;
        const uint64_t at = entry_named(w, packed).offset;
        w.entries.front().data.resize(size_t(w.entries.front().data.size() + (want - at)));
        w.entries.front().stored = w.entries.front().data;
        Bytes image = w.build();
        if (entry_named(w, packed).offset == want) out.emplace_back("sllz_header_at_piece_end", image);
        else std::fprintf(stderr, "fuzz seeds: the entry before the piece boundary is misplaced\n");
    }
    return out;
}

// "FArC" images with a gzip member over one chunk of the file layer (512 KiB stored) that
// inflates past its 1 MiB window, beside a stored member over a read piece.
Bytes farc_over_chunk()
{
    using test_support::FarcInput;
    const Bytes packed = cat(test_support::noise(600 << 10, 31), test_support::sample_text(600 << 10));
    return test_support::farc_image({{"packed_over_chunk", packed, true},
                                     {"stored_over_piece", parc_fixture::pattern(300 << 10, 32), false},
                                     {"small", parc_fixture::pattern(100, 33), true}},
                                    true, 2048, 2048)
        .bytes;
}

}  // namespace

void write_archive_seeds(const std::filesystem::path& root)
{
    for (const auto& [name, image] : parc_images()) {
        // The registry and file cache targets derive their seeds from every "PARC" seed; here
        // also registered compact and loaded asynchronously through the file cache's priority
        // (a mode byte, then an empty path list).
        put(root, "parc", name, image);
        put(root, "parc_registry", name + "_async", cat(Bytes{0x03, 0}, image));
    }
    const Bytes farc = farc_over_chunk();
    put(root, "farc", "gzip_over_chunk", farc);
    // The file layer's seeds derive from every "FArC" seed (streamed, whole, in pieces); here
    // the compressed member is also delivered in pieces of 256 KiB (a user size).
    put(root, "file_layer", "gzip_over_chunk_user_size", cat(Bytes{0x08, 0x00, 0x00, 0x04, 0x00}, farc));

    // A mesh naming four textures: the target writes the first three beside it (a DDS image, a
    // TGA picture, bytes of the input), the fourth is missing.
    const auto textured = [](datagen::GsgmMesh mesh, std::vector<std::string> names) {
        for (size_t i = 0; i < names.size() && i < mesh.materials[0].textures.size(); ++i)
            mesh.materials[0].textures[i] = uint32_t(i);
        mesh.texture_names = std::move(names);
        return datagen::gsgm_file(mesh);
    };
    put(root, "gsgm", "textured", textured(datagen::gsgm_sample(), {"tex_a", "tex_b", "tex_c", "tex_d"}));
    put(root, "gsgm", "textured_skinned", textured(datagen::gsgm_sample(true), {"tex_a", "tex_b"}));
}
