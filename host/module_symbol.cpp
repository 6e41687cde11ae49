#include "host/module_symbol.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

void* module_symbol(const void* module_function, const char* name)
{
    Dl_info info{};
    if (!dladdr(module_function, &info) || !info.dli_fbase) return nullptr;
    static std::string loaded_name;
    static std::vector<char> image;
    if (loaded_name != info.dli_fname) {
        std::ifstream in(info.dli_fname, std::ios::binary | std::ios::ate);
        image.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(image.data(), static_cast<std::streamsize>(image.size()));
        loaded_name = info.dli_fname;
    }
    if (image.size() < sizeof(Elf64_Ehdr)) return nullptr;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    if (header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) > image.size()) return nullptr;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB || sections[i].sh_link >= header->e_shnum) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        if (sections[i].sh_offset + sections[i].sh_size > image.size() ||
            strings.sh_offset + strings.sh_size > image.size()) {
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

