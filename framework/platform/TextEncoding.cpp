// Conversion between Windows-1252 and UTF-8.
#include "platform/TextEncoding.h"

#include <cstdint>

namespace Olvarn
{

namespace
{

// Code points of bytes 0x80..0x9F; 0 where Windows-1252 has no character.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes one code point in one, two or three UTF-8 bytes. Every caller here passes a value below
// U+10000 (a byte, a kHigh entry or U+FFFD), so no four-byte form is needed. Example: U+20AC gives
// E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII and 0xA0..0xFF keep their own byte. Anything else is looked up in kHigh: U+2122 sits at
// index 25 and gives 0x99. Code points found nowhere, including valid four-byte ones, become '?'.
char ByteFor(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp && cp != 0)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

// Each input byte yields exactly one code point. The five bytes with no character become U+FFFD
// rather than a NUL, so 0x80 gives E2 82 AC and 0x81 gives EF BF BD.
std::string Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& text)
{
    // Strict decoding: overlong forms (which would smuggle in a NUL or a '<'), surrogates and code
    // points past U+10FFFF are refused like any broken sequence, each broken stretch becoming one '?'.
    std::string out;
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        // E0 with a first continuation below A0 would be an overlong form under U+0800. ED above
        // 9F would be a surrogate. F0 below 90 would be overlong under U+10000. F4 above 8F would
        // pass U+10FFFF.
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the first continuation byte
        // C0 and C1 leads can only start overlong forms of ASCII, so they fall through to '?'.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes and leads F5..FF are refused one byte at a time.
            out += '?';
            ++i;
            continue;
        }
        size_t next = i + 1;
        bool ok = true;
        // On a bad byte the loop breaks before advancing next, so that byte is read again as a new
        // lead. "E2 82 41" gives '?' then 'A'. At the end of the input, next stops at size.
        for (int k = 0; k < extra; ++k, ++next) {
            const auto c = next < size ? static_cast<unsigned char>(text[next]) : 0;
            const unsigned char lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
            if (next >= size || c < lo || c > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        out += ok ? ByteFor(cp) : '?';
        i = next;
    }
    return out;
}

// Bytes outside 0x80..0x9F are their own code point. The holes in the table give 0.
uint32_t Cp1252CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace Olvarn
