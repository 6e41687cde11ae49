// A serialiser of records into bytes with one code path for both directions: the same
// sequence of field operations writes a record into a growing buffer (writing archiver) or
// reads it back from a block of bytes (reading archiver). Numbers are little-endian, nothing
// is aligned or tagged. Every operation answers true on success; a read past the end of
// the input answers false, and the caller stops at the first false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Archiver {
public:
    // Writing, into an empty buffer.
    Archiver();
    // Reading, over the archiver's own copy of the bytes.
    Archiver(uint64_t size, const void* bytes);
    ~Archiver();
    Archiver(const Archiver&) = delete;
    Archiver& operator=(const Archiver&) = delete;

    bool serialize(bool& v);  // read: true only for the byte 1
    bool serialize(char& v);
    bool serialize(signed char& v);
    bool serialize(unsigned char& v);
    bool serialize(int16_t& v);
    bool serialize(uint16_t& v);
    bool serialize(int32_t& v);
    bool serialize(uint32_t& v);
    bool serialize(int64_t& v);
    bool serialize(uint64_t& v);
    bool serialize(float& v);  // as its 32-bit pattern

    // length bytes; reading with terminate stores a 0 after them (p holds length + 1).
    bool serialize_bytes(void* p, uint64_t length, bool terminate);
    // n bytes: the text cut or padded with 0; read back up to its first 0.
    bool serialize_fixed_string(std::string& text, uint32_t n);
    // A 16-bit count, then the bytes; more than 0xFFFF elements cannot be written.
    bool serialize_vector(std::vector<uint8_t>& v);
    // n bytes: the elements cut or padded with 0; read back into n elements.
    bool serialize_fixed_vector(std::vector<uint8_t>& v, uint32_t n);

    // Bytes written so far, or the input size.
    uint64_t size() const;
    // The input copy, or the start of the write buffer (null while it is empty).
    const uint8_t* data() const;
    const std::vector<uint8_t>& buffer() const { return m_buffer; }
    // Reading: moves on n bytes when that stops short of the end. Writing: false.
    bool skip(uint64_t n);

private:
    bool put(const void* p, uint64_t n);
    bool get_fixed(void* p, uint64_t n);
    bool get_bytes(uint8_t* p, uint64_t n);
    template <typename T>
    bool number(T& v);

    bool m_writing;
    std::vector<uint8_t> m_buffer;
    uint64_t m_input_size;
    uint8_t* m_input;
    uint64_t m_position;
};
