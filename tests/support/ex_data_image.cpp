#include "tests/support/ex_data_image.h"

#include <cstring>

#include "port/module_heap.h"

size_t ExDataImage::put(const void* data, size_t size)
{
    const size_t at = reserve(size);
    if (size) std::memcpy(bytes.data() + at, data, size);
    return at;
}

size_t ExDataImage::put_text(const std::string& text) { return put(text.c_str(), text.size() + 1); }

size_t ExDataImage::reserve(size_t size)
{
    bytes.resize((bytes.size() + 3) & ~size_t(3));
    const size_t at = bytes.size();
    bytes.resize(at + size);
    return at;
}

void ExDataImage::link(size_t field, size_t target)
{
    const int32_t v = target ? int32_t(int64_t(target) - int64_t(field)) : 0;
    std::memcpy(bytes.data() + field, &v, 4);
}

void ExDataImage::put_u32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void ExDataImage::put_f32(size_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); }

size_t ExDataImage::put_ex_data(const std::vector<Block>& blocks)
{
    reserve(8);  // nothing lies at position 0, which an offset cannot reach
    const size_t header = reserve(sizeof(ExDataHeader));
    uint32_t osage = 0, cloth = 0;
    for (const Block& b : blocks) {
        osage += b.tag == "OSG";
        cloth += b.tag == "CLS";
    }
    put_u32(header + offsetof(ExDataHeader, osage_count), osage);
    put_u32(header + offsetof(ExDataHeader, cloth_count), cloth);

    const size_t list = reserve(8 * (blocks.size() + 1));
    link(header + offsetof(ExDataHeader, nodes), list);
    std::vector<size_t> names;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        char tag[4] = {};
        std::memcpy(tag, b.tag.c_str(), b.tag.size() < 4 ? b.tag.size() : 4);
        const size_t tag_at = put(tag, 4);
        const size_t record = reserve(64);
        link(list + 8 * i, tag_at);
        link(list + 8 * i + 4, record);
        if (b.tag == "OSG" || b.tag == "CLS") names.push_back(put_text(b.name));
        if (b.param) {
            const size_t param = put(b.param, sizeof(OsageParam));
            link(record + (b.tag == "OSG" ? kOsageRecordParamsAt : kClothRecordParamsAt), param);
            link(param + offsetof(OsageParam, name), b.param_name.empty() ? 0 : put_text(b.param_name));
            if (!b.shapes.empty()) {
                std::vector<OsageColi> shapes = b.shapes;
                shapes.push_back(OsageColi{});
                link(param + offsetof(OsageParam, collision), put(shapes.data(), shapes.size() * sizeof(OsageColi)));
            } else {
                link(param + offsetof(OsageParam, collision), 0);
            }
        }
    }
    const size_t table = reserve(4 * names.size());
    link(header + offsetof(ExDataHeader, chain_names), names.empty() ? 0 : table);
    for (size_t i = 0; i < names.size(); ++i) link(table + 4 * i, names[i]);
    return header;
}

ModuleBytes::ModuleBytes(const std::vector<uint8_t>& bytes)
    : data_(static_cast<uint8_t*>(module_heap_alloc(1, bytes.size() ? bytes.size() : 1, "test", 16))), size_(bytes.size())
{
    if (data_ && size_) std::memcpy(data_, bytes.data(), size_);
}

ModuleBytes::~ModuleBytes() { module_heap_free(1, data_); }
