/*
 * Turns fields into bytes and back, with m_writing picking the direction in each serialize call.
 * Writing ends in put, which appends to m_buffer; reading goes through get_fixed or get_bytes,
 * which take bytes from m_input at m_position. The position never passes m_input_size, so the
 * difference of the two is the number of bytes left and cannot wrap. Fields carry no names or
 * types, so a reader must ask for them in the order and widths they were written.
 */
#include "fw/prj/prj_archiver.h"

#if KOVRA_OPTIMIZED

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "port/module_heap.h"

Archiver::Archiver() : m_writing(true), m_input_size(0), m_input(nullptr), m_position(0) {}

Archiver::Archiver(uint64_t size, const void* bytes)
    : m_writing(false), m_input_size(0), m_input(nullptr), m_position(0)
{
    // With no bytes, or when the allocation fails, the archiver stays a reading one over an empty
    // input, and any read of one byte or more answers false.
    if (!bytes || size == 0) return;
    m_input = static_cast<uint8_t*>(module_heap_alloc(0, size, "Archiver", 0));
    if (!m_input) return;
    std::memcpy(m_input, bytes, size);
    m_input_size = size;
}

Archiver::~Archiver()
{
    m_input_size = 0;
    module_heap_free(0, m_input);
    m_input = nullptr;
}

bool Archiver::put(const void* p, uint64_t n)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    if (n) m_buffer.insert(m_buffer.end(), bytes, bytes + n);
    return true;
}

bool Archiver::get_fixed(void* p, uint64_t n)
{
    // All or nothing: a short input leaves both p and the position untouched. Comparing with what
    // is left avoids the overflow that m_position + n could give.
    if (m_input_size - m_position < n) return false;
    std::memcpy(p, m_input + m_position, n);
    m_position += n;
    return true;
}

// Reads what is there of n bytes: those stay stored and consumed, the rest is skipped.
bool Archiver::get_bytes(uint8_t* p, uint64_t n)
{
    uint64_t k = std::min(n, m_input_size - m_position);
    if (k) std::memcpy(p, m_input + m_position, k);
    m_position += k;
    return k == n;
}

template <typename T>
bool Archiver::number(T& v)
{
    using U = std::make_unsigned_t<T>;
    // The bytes are shifted out of the unsigned twin, lowest first, whatever the host's byte
    // order: int16_t -2 is 0xFFFE and is stored as FE FF. A failed read leaves v as it was.
    uint8_t b[sizeof(T)];
    if (m_writing) {
        U u = static_cast<U>(v);
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
        return put(b, sizeof b);
    }
    if (!get_fixed(b, sizeof b)) return false;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(b[i]) << (8 * i)));
    v = static_cast<T>(u);
    return true;
}

bool Archiver::serialize(bool& v)
{
    uint8_t b = v ? 1 : 0;
    if (m_writing) return put(&b, 1);
    bool ok = get_fixed(&b, 1);
    // Unlike the numbers, a failed read changes v, to false.
    v = ok && b == 1;
    return ok;
}

bool Archiver::serialize(char& v) { return number(v); }
bool Archiver::serialize(signed char& v) { return number(v); }
bool Archiver::serialize(unsigned char& v) { return number(v); }
bool Archiver::serialize(int16_t& v) { return number(v); }
bool Archiver::serialize(uint16_t& v) { return number(v); }
bool Archiver::serialize(int32_t& v) { return number(v); }
bool Archiver::serialize(uint32_t& v) { return number(v); }
bool Archiver::serialize(int64_t& v) { return number(v); }
bool Archiver::serialize(uint64_t& v) { return number(v); }

bool Archiver::serialize(float& v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (!number(bits)) return false;
    std::memcpy(&v, &bits, sizeof bits);
    return true;
}

bool Archiver::serialize_bytes(void* p, uint64_t length, bool terminate)
{
    if (!p) return length == 0 && !terminate;
    if (m_writing) return put(p, length);
    uint8_t* bytes = static_cast<uint8_t*>(p);
    bool ok = get_bytes(bytes, length);
    // The 0 goes at index length even when the input ran short, not after the last byte read.
    if (terminate) bytes[length] = 0;
    return ok;
}

bool Archiver::serialize_fixed_string(std::string& text, uint32_t n)
{
    if (m_writing) {
        std::string field = text.substr(0, n);
        field.resize(n, '\0');
        return put(field.data(), n);
    }
    text.clear();
    // Room for what is there; get_bytes stores no more than that.
    std::string field(std::min<uint64_t>(n, m_input_size - m_position), '\0');
    // The full n is asked for although field may be smaller, so a short input still answers false
    // while text receives what there was.
    bool ok = get_bytes(reinterpret_cast<uint8_t*>(field.data()), n);
    text.assign(field.c_str());
    return ok;
}

bool Archiver::serialize_vector(std::vector<uint8_t>& v)
{
    if (m_writing) {
        if (v.size() > 0xFFFF) return false;
        uint16_t count = static_cast<uint16_t>(v.size());
        number(count);
        return put(v.data(), v.size());
    }
    uint16_t count = 0;
    if (!number(count)) {
        v.clear();
        return false;
    }
    // When fewer than count bytes follow, the answer is false but v keeps count elements.
    v.resize(count);
    return get_bytes(v.data(), count);
}

bool Archiver::serialize_fixed_vector(std::vector<uint8_t>& v, uint32_t n)
{
    if (m_writing) {
        std::vector<uint8_t> field(v.begin(), v.begin() + std::min<size_t>(n, v.size()));
        field.resize(n, 0);
        return put(field.data(), n);
    }
    v.resize(n);
    return get_bytes(v.data(), n);
}

uint64_t Archiver::size() const { return m_writing ? m_buffer.size() : m_input_size; }

const uint8_t* Archiver::data() const
{
    if (!m_writing) return m_input;
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

bool Archiver::skip(uint64_t n)
{
    // The end itself cannot be reached this way: with 4 bytes left, skip(3) moves on and skip(4)
    // answers false without moving.
    if (m_writing || n >= m_input_size - m_position) return false;
    m_position += n;
    return true;
}

#endif  // KOVRA_OPTIMIZED
