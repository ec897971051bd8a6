/*
 * Folds a password, last byte first, into a 32-bit check value by shifting and xoring.
 */
#include "editor/password.h"

uint32_t EditHashPassword(std::string_view password)
{
    if (password.empty())
        return kNoPasswordCheck;
    uint32_t h = 0;
    unsigned s = 0;
    for (size_t i = password.size(); i-- > 0;) {
        // Each byte counts as a signed 8-bit value widened to 32 bits.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(password[i])));
        // The shift runs 0, 8, 16, 24, 1, 9 and so on, never past 31.
        h ^= c << s;
        if (s >= 24) {
            h ^= c << (s - 23);
            s -= 23;
        } else {
            s += 8;
        }
    }
    if (h == 0)
        return 0xAA550123u;
    if (h == kNoPasswordCheck)
        return 0x55AA4567u;
    return h;
}
