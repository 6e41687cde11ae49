#include "host/module_symbol.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

void* module_symbol(const void* module_function, const char* name)
{
    Dl_info info{};
    if (!dladdr(module_function, &info) || !info.dli_fbase) return nullptr;
    // The module file mapped once (its pages read as the symbol table is searched), kept until
    // another module is asked about.
    struct Mapped {
        std::string name;
        const char* bytes = nullptr;
        size_t size = 0;
        const char* data() const { return bytes; }
    };
    static Mapped image;
    if (image.name != info.dli_fname) {
        if (image.bytes) munmap(const_cast<char*>(image.bytes), image.size);
        image = Mapped{info.dli_fname};
        const int fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
            void* mapped = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                image.bytes = static_cast<const char*>(mapped);
                image.size = size_t(st.st_size);
            }
        }
        if (fd >= 0) close(fd);
    }
    if (image.size < sizeof(Elf64_Ehdr)) return nullptr;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    if (header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) > image.size) return nullptr;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB || sections[i].sh_link >= header->e_shnum) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        if (sections[i].sh_offset + sections[i].sh_size > image.size ||
            strings.sh_offset + strings.sh_size > image.size) {
            return nullptr;
        }
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            if (symbols[k].st_name >= strings.sh_size || symbols[k].st_value == 0) continue;
            if (std::strcmp(image.data() + strings.sh_offset + symbols[k].st_name, name) == 0) {
                return static_cast<char*>(info.dli_fbase) + symbols[k].st_value;
            }
        }
    }
    return nullptr;
}

