/*
 * Checks each character before converting, because strtoull itself would accept blanks and signs;
 * a bare "0x" is read as decimal and fails at the x.
 */
#include "host/host_number.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

HostNumber read_host_number(const std::string& text, uint64_t* out)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t digits = hex ? 2 : 0;
    if (text.size() <= digits) return HostNumber::not_a_number;
    for (size_t i = digits; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return HostNumber::not_a_number;
    }
    // Cleared first, since strtoull sets errno on overflow but does not reset it.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str() + digits, nullptr, hex ? 16 : 10);
    if (errno == ERANGE) return HostNumber::too_large;
    *out = value;
    return HostNumber::ok;
}
