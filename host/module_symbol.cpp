#include "host/module_symbol.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

bool lies_inside(uint64_t offset, uint64_t count, uint64_t each, uint64_t size)
{
    return offset <= size && (each == 0 || count <= (size - offset) / each);
}

std::string headers_past_end(const std::string& what, uint64_t offset, uint64_t count, uint64_t each, uint64_t size)
{
    // The bytes it takes are said as a count of entries where their product would pass 2^64.
    const std::string takes = count <= UINT64_MAX / each
                                  ? std::to_string(count * each) + " bytes"
                                  : std::to_string(count) + " entries of " + std::to_string(each) + " bytes";
    return "its headers run past its end: " + what + " at byte " + std::to_string(offset) + " takes " + takes +
           ", and the file has " + std::to_string(size) + " bytes";
}

int64_t ModuleSections::overlapped(uint64_t begin, uint64_t end) const
{
    for (size_t i = 0; i < data.size(); ++i)
        if (begin < data[i].second && data[i].first < end) return int64_t(i);
    return -1;
}

ModuleSections module_sections(const std::function<bool(uint64_t, void*, size_t)>& read, uint64_t size)
{
    ModuleSections found;
    Elf64_Ehdr header{};
    if (!read(0, &header, sizeof header) || header.e_shoff == 0) return found;  // no section headers
    if (header.e_shentsize != sizeof(Elf64_Shdr)) {
        found.damage = "its section headers are " + std::to_string(header.e_shentsize) + " bytes each, not " +
                       std::to_string(sizeof(Elf64_Shdr));
        return found;
    }
    // With 0 in e_shnum, the count is the first header's sh_size (a file of very many sections).
    uint64_t count = header.e_shnum;
    Elf64_Shdr first{};
    if (count == 0) {
        if (!lies_inside(header.e_shoff, 1, sizeof first, size) || !read(header.e_shoff, &first, sizeof first)) {
            found.damage = headers_past_end("its first section header", header.e_shoff, 1, sizeof first, size);
            return found;
        }
        count = first.sh_size;
    }
    if (!lies_inside(header.e_shoff, count, sizeof(Elf64_Shdr), size)) {
        const std::string table = "its table of " + std::to_string(count) + (count == 1 ? " section" : " sections");
        found.damage = headers_past_end(table, header.e_shoff, count, sizeof(Elf64_Shdr), size);
        return found;
    }
    std::vector<Elf64_Shdr> sections(count);
    if (count != 0 && !read(header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr))) return found;
    found.headers_inside = true;
    for (const Elf64_Shdr& s : sections)
        if (s.sh_type != SHT_NULL && s.sh_type != SHT_NOBITS && s.sh_size != 0 &&
            lies_inside(s.sh_offset, s.sh_size, 1, size))
            found.data.emplace_back(s.sh_offset, s.sh_offset + s.sh_size);
    for (uint64_t i = 0; i < count; ++i) {
        const Elf64_Shdr& table = sections[i];
        if (table.sh_type != SHT_SYMTAB) continue;
        const std::string name = "its symbol table (section " + std::to_string(i) + ")";
        if (table.sh_entsize != sizeof(Elf64_Sym)) {
            found.damage = name + " has entries of " + std::to_string(table.sh_entsize) + " bytes, not " +
                           std::to_string(sizeof(Elf64_Sym));
        } else if (table.sh_link >= count) {
            found.damage = "its headers name what is not there: " + name + " takes its names from section " +
                           std::to_string(table.sh_link) + ", and it has " + std::to_string(count) + " sections";
        } else if (!lies_inside(table.sh_offset, table.sh_size, 1, size)) {
            found.damage = headers_past_end(name, table.sh_offset, table.sh_size, 1, size);
        } else if (const Elf64_Shdr& names = sections[table.sh_link];
                   names.sh_type == SHT_NOBITS || !lies_inside(names.sh_offset, names.sh_size, 1, size)) {
            found.damage = headers_past_end("the names of its symbols (section " + std::to_string(table.sh_link) + ")",
                                    names.sh_offset, names.sh_size, 1, size);
        } else {
            found.symbols_offset = table.sh_offset;
            found.symbol_count = table.sh_size / sizeof(Elf64_Sym);
            found.names_offset = names.sh_offset;
            found.names_size = names.sh_size;
        }
        return found;
    }
    return found;
}

void* module_symbol(const void* module_function, const char* name)
{
    Dl_info info{};
    if (!dladdr(module_function, &info) || !info.dli_fbase) return nullptr;
    // The module file mapped once (its pages read as the symbol table is searched), kept until
    // another module is asked about, with what its section headers say.
    struct Mapped {
        std::string name;
        const char* bytes = nullptr;
        size_t size = 0;
        ModuleSections sections;
    };
    static Mapped image;
    if (image.name != info.dli_fname) {
        if (image.bytes) munmap(const_cast<char*>(image.bytes), image.size);
        image = Mapped{};
        image.name = info.dli_fname;
        const int fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= off_t(sizeof(Elf64_Ehdr))) {
            void* mapped = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                image.bytes = static_cast<const char*>(mapped);
                image.size = size_t(st.st_size);
                image.sections = module_sections(
                    [](uint64_t offset, void* to, size_t n) {
                        if (!lies_inside(offset, n, 1, image.size)) return false;
                        std::memcpy(to, image.bytes + offset, n);
                        return true;
                    },
                    image.size);
            }
        }
        if (fd >= 0) close(fd);
    }
    const ModuleSections& s = image.sections;
    if (!image.bytes || !s.damage.empty() || s.symbol_count == 0) return nullptr;
    // Each name is read inside the table of names: one that runs to its end unended is no match.
    const size_t length = std::strlen(name);
    const char* names = image.bytes + s.names_offset;
    for (uint64_t k = 0; k < s.symbol_count; ++k) {
        Elf64_Sym symbol;
        std::memcpy(&symbol, image.bytes + s.symbols_offset + k * sizeof symbol, sizeof symbol);
        if (symbol.st_value == 0 || symbol.st_name >= s.names_size || s.names_size - symbol.st_name <= length) continue;
        if (std::memcmp(names + symbol.st_name, name, length) == 0 && names[symbol.st_name + length] == '\0')
            return static_cast<char*>(info.dli_fbase) + symbol.st_value;
    }
    return nullptr;
}
