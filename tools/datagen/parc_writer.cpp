/*
 * Builds a PARC archive image in memory from named files and directories, plus deterministic data
 * to fill them with. ParcWriter collects entries, each holding both its plain bytes and the bytes
 * to store, and build turns them into sorted directory and file tables, assigns offsets and then
 * copies everything into one zero-filled image. Each entry's file_id and offset are written back
 * during build, so they hold final values only afterwards. Big-endian output is the same image
 * with its header and table words swapped as the last step.
 */
#include "tools/datagen/parc_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "sl/qel_sl_lz.h"

namespace parc_fixture {

namespace {

// Folds ASCII letters only; other bytes, including those of UTF-8 sequences, stay as they are.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

bool name_less(const std::string& a, const std::string& b) { return lower(a) < lower(b); }

std::string parent_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string leaf_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Works for any nonzero a, not just powers of two: round_up(2049, 2048) is 4096, and an exact
// multiple is unchanged.
uint64_t round_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

}  // namespace

// memcpy permits unaligned offsets and writes in the host's byte order. There is no bounds check,
// so offset + 4 must lie within the image.
void put32(Bytes& image, size_t offset, uint32_t value) { std::memcpy(&image[offset], &value, 4); }

uint32_t get32(const Bytes& image, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, &image[offset], 4);
    return v;
}

Entry& ParcWriter::add_file(const std::string& path, Bytes data, uint32_t align)
{
    Entry e;
    e.path = path;
    // The copy has to come before the move below, which empties data.
    e.stored = data;
    e.data = std::move(data);
    e.align = align;
    entries.push_back(std::move(e));
    return entries.back();
}

Entry& ParcWriter::add_compressed(const std::string& path, Bytes data, uint32_t method)
{
    Entry e;
    e.path = path;
    e.compressed = true;
    // The spare 1024 bytes leave room for input that grows when compressed.
    e.stored.resize(data.size() + 1024);
    const int32_t n = qel::sl::lz_compress_to(e.stored.data(), uint32_t(e.stored.size()), data.data(),
                                              uint32_t(data.size()), method);
    // A result of 0 or less leaves stored empty, while data still keeps the plain bytes and their
    // size.
    e.stored.resize(n > 0 ? size_t(n) : 0);
    e.data = std::move(data);
    entries.push_back(std::move(e));
    return entries.back();
}

void ParcWriter::add_directory(const std::string& path) { empty_directories_.push_back(path); }

Bytes ParcWriter::build(bool big_endian)
{
    // Every directory with its subdirectories and files.
    std::set<std::string> directories{""};
    // Registers p and all its ancestors, so "a/b" adds "a/b" and "a". The root is the empty
    // string, which ends the loop and is therefore inserted beforehand.
    auto add_parents = [&](std::string p) {
        while (!p.empty()) {
            directories.insert(p);
            p = parent_of(p);
        }
    };
    for (const Entry& e : entries) add_parents(parent_of(e.path));
    for (const std::string& d : empty_directories_) add_parents(d);
    std::map<std::string, std::vector<std::string>> subdirectories;
    std::map<std::string, std::vector<size_t>> files;
    for (const std::string& d : directories)
        if (!d.empty()) subdirectories[parent_of(d)].push_back(d);
    for (size_t i = 0; i < entries.size(); ++i) files[parent_of(entries[i].path)].push_back(i);

    // Breadth first, so that the subdirectories of each directory form one sorted run.
    std::vector<std::string> order{""};
    std::vector<uint32_t> first_sub, sub_count;
    // order grows while it is walked, hence the index rather than an iterator. With a and b in the
    // root and c in a, it becomes "", a, b, a/c: the root's run starts at 1 and a's at 3.
    for (size_t i = 0; i < order.size(); ++i) {
        std::vector<std::string> subs = subdirectories[order[i]];
        std::sort(subs.begin(), subs.end(), [](auto& a, auto& b) { return name_less(leaf_of(a), leaf_of(b)); });
        first_sub.push_back(uint32_t(order.size()));
        sub_count.push_back(uint32_t(subs.size()));
        order.insert(order.end(), subs.begin(), subs.end());
    }
    std::vector<size_t> file_order;
    std::vector<uint32_t> first_file, file_count;
    // Following the directory order makes each directory's files one run too; a file's position in
    // file_order is its id.
    for (const std::string& d : order) {
        std::vector<size_t> fs = files[d];
        std::sort(fs.begin(), fs.end(),
                  [&](size_t a, size_t b) { return name_less(leaf_of(entries[a].path), leaf_of(entries[b].path)); });
        first_file.push_back(uint32_t(file_order.size()));
        file_count.push_back(uint32_t(fs.size()));
        file_order.insert(file_order.end(), fs.begin(), fs.end());
    }

    // The tables follow a 32-byte header: 64-byte name slots, directories first, then 32-byte
    // directory and file records. With D = 1 and F = 1, directory_info is 160, file_info 192 and
    // header_size 224.
    const uint64_t D = order.size(), F = file_order.size();
    const uint64_t directory_info = 32 + 64 * (D + F);
    const uint64_t file_info = directory_info + 32 * D;
    const uint64_t header_size = file_info + 32 * F;

    // Data: each entry at its alignment; a small entry never crosses a sector.
    uint64_t cursor = round_up(header_size, 2048);
    for (size_t id = 0; id < F; ++id) {
        Entry& e = entries[file_order[id]];
        e.file_id = uint32_t(id);
        cursor = round_up(cursor, e.align);
        const uint64_t n = e.stored.size();
        // For example, 100 bytes at 2000 would end at 2099, in the next sector, so the entry moves
        // to 2048. Entries above 2048 bytes are left where their alignment puts them.
        if (n > 0 && n <= 2048 && cursor / 2048 != (cursor + n - 1) / 2048) cursor = round_up(cursor, 2048);
        e.offset = cursor;
        cursor += n;
    }
    Bytes image(round_up(cursor, 2048), 0);
    std::memcpy(image.data(), "PARC", 4);
    put32(image, 16, uint32_t(D));
    put32(image, 20, uint32_t(directory_info));
    put32(image, 24, uint32_t(F));
    put32(image, 28, uint32_t(file_info));
    // Shorter names are padded by the image's zeros; a name of 64 bytes or more fills its slot
    // with no terminator.
    auto put_name = [&](uint64_t index, const std::string& name) {
        std::memcpy(&image[32 + 64 * index], name.data(), std::min<size_t>(name.size(), 64));
    };
    for (uint64_t i = 0; i < D; ++i) {
        put_name(i, leaf_of(order[i]));
        const uint64_t at = directory_info + 32 * i;
        put32(image, at, sub_count[i]);
        put32(image, at + 4, sub_count[i] ? first_sub[i] : 0);
        put32(image, at + 8, file_count[i]);
        put32(image, at + 12, file_count[i] ? first_file[i] : 0);
    }
    for (uint64_t i = 0; i < F; ++i) {
        const Entry& e = entries[file_order[i]];
        put_name(D + i, leaf_of(e.path));
        const uint64_t at = file_info + 32 * i;
        put32(image, at, e.compressed ? 0x80000000u : 0);
        put32(image, at + 4, uint32_t(e.data.size()));
        put32(image, at + 8, uint32_t(e.stored.size()));
        put32(image, at + 12, uint32_t(e.offset));
        // Bits 32 to 35 of the offset; the low 32 bits are at + 12.
        put32(image, at + 20, uint32_t(e.offset >> 32) & 0xF);
        if (!e.stored.empty()) std::memcpy(&image[e.offset], e.stored.data(), e.stored.size());
    }
    // The layout is read before the swap starts, while the words are still in host order.
    if (big_endian) swap_to_big_endian(image, layout_of(image));
    return image;
}

// Names, file data and the first eight bytes apart from the flag at 5 keep their order. The
// directory and file records are adjacent, so one loop covers both. Layout l must hold unswapped
// values.
void swap_to_big_endian(Bytes& image, const Layout& l)
{
    image[5] = 1;
    auto swap = [&](uint64_t at) { put32(image, at, __builtin_bswap32(get32(image, at))); };
    for (uint64_t at = 8; at < 32; at += 4) swap(at);
    const uint64_t end = uint64_t(l.file_info) + 32ull * l.file_count;
    for (uint64_t at = l.directory_info; at + 4 <= end && at + 4 <= image.size(); at += 4) swap(at);
}

Layout layout_of(const Bytes& image)
{
    return {get32(image, 16), get32(image, 24), get32(image, 20), get32(image, 28)};
}

// A linear congruential generator: the same size and seed give the same bytes. Bits 16 to 23 are
// taken because the lowest bits of such a generator repeat after short periods.
Bytes pattern(size_t size, uint32_t seed)
{
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = uint8_t(x >> 16);
    }
    return b;
}

// Runs of 37 equal letters cycling through a to e, so the data repeats every 185 bytes. The seed
// only shifts the starting letter: seeds 0 and 5 give the same bytes.
Bytes compressible(size_t size, uint32_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t((i / 37 + seed) % 5 + 'a');
    return b;
}

}  // namespace parc_fixture
