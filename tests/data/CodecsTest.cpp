// Base64, the attribute parsers, the number texts and the save transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/DataCodecs.h"
#include "data/DataValues.h"

using namespace tilvan;

// Output comes in whole groups of four characters. One byte gives two characters and "==", two
// bytes give three and "=", three bytes give four with no padding.
TEST(Base64, EncodesGroupsPaddingAndLineBreaks)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Base64EncodeString(c.in), c.out);
    }
    // 48 bytes make exactly 64 characters (48 / 3 * 4), and a CRLF still follows them. With 49
    // bytes the last byte opens a new line after the break: 64 + 2 + 4 = 70.
    std::string line = Base64EncodeString(std::string(48, 'x'));
    EXPECT_EQ(line.size(), 66u);
    EXPECT_EQ(line.substr(64), "\r\n");
    std::string longer = Base64EncodeString(std::string(49, 'x'));
    EXPECT_EQ(longer.size(), 70u);
    EXPECT_EQ(longer.substr(64, 2), "\r\n");
    EXPECT_EQ(longer.substr(66), "eA==");
}

TEST(Base64, DecodeSkipsEverythingOutsideTheAlphabet)
{
    std::string bytes;
    // 37 is odd, so any 256 consecutive i give every byte value once, zero and high bytes
    // included. 300 bytes also make the output span more than one line.
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    std::string encoded = Base64EncodeString(bytes);
    ASSERT_NE(encoded.find("\r\n"), std::string::npos);

    std::vector<unsigned char> out;
    ASSERT_TRUE(Base64Decode(encoded.data(), encoded.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);

    // Line breaks, padding and high bytes are skipped alike.
    std::string noisy = "Y\xC3\xA9W\r\nJj==\xFF";
    // After dropping every byte outside the alphabet, only "YWJj" is left, which decodes to "abc".
    ASSERT_TRUE(Base64Decode(noisy.data(), noisy.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
}

TEST(Base64, DecodeToStringStopsAtNul)
{
    // The NUL at index 2 ends the decoded string early, so both decoders return "ab".
    std::string withNul("ab\0cd", 5);
    EXPECT_EQ(Base64DecodeToString(Base64EncodeString(withNul).c_str()), "ab");
    EXPECT_EQ(XmlBase64DecodeToString(Base64EncodeString(withNul).c_str()), "ab");
    EXPECT_EQ(Base64DecodeToString(""), "");
}

// ParseInt is lenient. It skips leading spaces, takes a sign, stops at the first non-digit, gives
// 0 for text without digits, and clamps values past the int range to its ends.
TEST(Parsers, NumbersFlagsAndPairs)
{
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {{"42", 42},
                {"  -7x", -7},
                {"+3", 3},
                {"", 0},
                {"abc", 0},
                {"99999999999", 2147483647},
                {"-99999999999", -2147483647 - 1}};
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text), c.value);
    }
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"0", false}, {"", false}, {"5", true}, {"-1", true}, {"true", false}};
    // Any nonzero integer reads as true. "true" has no digits, so it reads as 0 and gives false.
    for (const auto& c : bools) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseBool(c.text), c.value);
    }
    EXPECT_FLOAT_EQ(ParseFloat("0.25"), 0.25f);
    EXPECT_FLOAT_EQ(ParseFloat("5.e-02"), 0.05f);
    // 1e300 overflows a float and comes back infinite rather than clamped.
    EXPECT_TRUE(std::isinf(ParseFloat("1e300")));

    float x = 9, y = 9;
    ParseFloatPair("1.5 -2 ", x, y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    // When nothing parses, both outputs are reset to 0 rather than keeping the 9s.
    ParseFloatPair("nonsense", x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

// The player's files hold only what the writer writes: one flipped or lost byte of a number is
// refused, never read as another number.
TEST(Parsers, StrictNumbersAreTheWritersFormOnly)
{
    // Only digits with an optional leading minus are accepted, with no blanks, plus sign, leading
    // zero or "-0". The value must fit exactly in int: 2147483647 passes, 2147483648 is refused.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {"20", true, 20},
        {"0", true, 0},
        {"-7", true, -7},
        {"", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2/", false, 0},
        {"abc", false, 0},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {" 20", false, 0},
        {"20 ", false, 0},
        {"+3", false, 0},
        {"-", false, 0},
        {"-0", false, 0},
        {"007", false, 0},
        {"1e3", false, 0},
        {"2\xB2", false, 0},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(c.text);
        // 555 marks the out value, to show a refused text leaves it untouched.
        int value = 555;
        EXPECT_EQ(ParseStrictInt(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 555) << "untouched when refused";
    }
    struct BoolCase {
        const char* text;
        bool ok;
        bool value;
    } bools[] = {{"0", true, false},   {"1", true, true},      {"", false, false},  {"2", false, false},
                 {"-1", false, false}, {"true", false, false}, {"01", false, false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.text);
        bool value = false;
        EXPECT_EQ(ParseStrictBool(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Every number must be followed by at least one blank. "0 3 4 4" lacks the final blank, so the
    // whole list is refused and nothing is appended. Empty or blank-only text succeeds with
    // nothing.
    struct ListCase {
        const char* text;
        bool ok;
        std::vector<int> values;
    } lists[] = {
        {"0 3 4 4  ", true, {0, 3, 4, 4}},
        {" ", true, {}},
        {"", true, {}},
        {"-1 ", true, {-1}},
        {"0 3 4 4", false, {}},
        {"0 3 4 $  ", false, {}},
        {"0 3,4 ", false, {}},
        {"1 2/ ", false, {}},
        {"99999999999 ", false, {}},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.text);
        // out starts with 7 to show the parsers append to it rather than replace it.
        std::vector<int> out = {7};
        EXPECT_EQ(ParseStrictIntList(c.text, out), c.ok);
        std::vector<int> expected = {7};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(out, expected) << "appended only when the whole list reads";
    }
}

TEST(Parsers, IntListTakesANumberOnlyWhenSomethingFollowsIt)
{
    // Any non-digit separates numbers, so a minus is not a sign: "-3" gives 3. A number is taken
    // only when some character follows it, so "10 20" yields just 10. The return value is how many
    // were appended.
    struct Case {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"10 20 ", {10, 20}},
        {"10 20", {10}},
        {"-3,x4;", {3, 4}},
        {"", {}},
        {"abc", {}},
        {"1\xE9"
         "2 ",
         {1, 2}},
        {"99999999999 ", {2147483647}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> out = {7};
        EXPECT_EQ(ParseIntList(c.text, out), static_cast<int>(c.values.size()));
        std::vector<int> expected = {7};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(out, expected);
    }
}

// Up to ten significant digits, trailing zeros dropped, the point always kept ("1."). Exponent
// form comes with a two-digit exponent, e.g. 12345678901 has eleven digits and becomes
// "1.23456789e+10".
TEST(NumberTexts, FloatsHaveTenDigitsAndKeepThePoint)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1, "1."},
        {0.25, "0.25"},
        {0.05, "5.e-02"},
        {0, "0."},
        {-3.5, "-3.5"},
        {1234567890, "1234567890."},
        {12345678901.0, "1.23456789e+10"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333"},
        {-0.001, "-1.e-03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDataFloat(c.value), c.text);
    }
    // Every float reads back as itself.
    for (float f : {0.1f, 1.0f / 3.0f, 3.4e38f, 1.17549435e-38f, -123456.789f, 7e-12f}) {
        SCOPED_TRACE(f);
        // Ten significant digits are more than the nine a float needs to read back exactly. This
        // holds from the largest float down to the smallest normal one.
        EXPECT_EQ(ParseFloat(FormatDataFloat(f)), f);
    }
    // Each number is followed by one blank, the form ParseStrictIntList requires.
    EXPECT_EQ(IntListText({1, -2, 30}), "1 -2 30 ");
}

TEST(SaveTransform, IsAnInvolutionThatKeepsTextModeBytes)
{
    // Every byte value is transformed once and then again; the second pass must restore it.
    for (int b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        ASSERT_TRUE(XmlDataCrypt(&byte, 1));
        unsigned char once = byte;
        XmlDataCrypt(&byte, 1);
        EXPECT_EQ(byte, b) << "byte " << b;
        // Only these bytes themselves may turn into a byte that text reading treats specially.
        for (int special : {0x00, 0x0A, 0x0D, 0x1A})
            if (once == special) {
                // NUL, LF, CR and Ctrl-Z are treated specially when reading in text mode. No other
                // byte may transform into one of them, and with the transform undoing itself, each
                // of these four maps to itself.
                EXPECT_EQ(b, special) << "byte " << b;
            }
    }
    // A null buffer or a zero length is refused with false.
    EXPECT_FALSE(XmlDataCrypt(nullptr, 4));
    unsigned char one = 'a';
    EXPECT_FALSE(XmlDataCrypt(&one, 0));
    std::string text = "<data>";
    // The std::string overload transforms the text in place.
    XmlDataCrypt(text);
    EXPECT_NE(text, "<data>");
}

TEST(TextCodes, OnlyTheDataCodesAreFilled)
{
    // Only %i and %s are filled, in order, and %% becomes %. Codes beyond the values given stay as
    // written. Other codes, including widths, are copied literally. A substituted value is not
    // scanned again, so "%s%i" stays.
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* out;
    } cases[] = {
        {"Level %i: %s", {"3", "Reef"}, "Level 3: Reef"},  {"%i%%", {"50"}, "50%"}, {"%s %s %s", {"a"}, "a %s %s"},
        {"%n%x%d%p %999999s", {"v"}, "%n%x%d%p %999999s"}, {"100%", {}, "100%"},    {"%s", {"%s%i"}, "%s%i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SubstituteTextCodes(c.text, c.values), c.out);
    }
    // The float 2.5 is written as "2.5", not in the ten-digit data form.
    EXPECT_EQ(FormatDataText("Score %i of %s, %i", 1200, std::string("Ann"), 2.5f), "Score 1200 of Ann, 2.5");
}

// The sum a player's file carries: the text without it is the file as written before sums, and no
// single flipped bit anywhere, in the sum included, leaves a text whose sum matches.
TEST(Parsers, AContentSumMatchesOnlyTheTextItWasTakenOf)
{
    const std::string plain = "<?xml version=\"1.0\"?>\n<data>\n\t<a b=\"12 \"/>\n</data>";
    // The sum goes in as an attribute of the root element. The 27-character prefix ends at
    // "<data", and ` sum="`, eight characters and a closing quote add 6 + 8 + 1 = 15.
    const std::string summed = WithContentSum(plain);
    ASSERT_EQ(summed.size(), plain.size() + 15);
    EXPECT_EQ(summed.substr(0, 33), "<?xml version=\"1.0\"?>\n<data sum=\"");
    EXPECT_EQ(summed.substr(0, 27) + summed.substr(42), plain);
    EXPECT_EQ(CheckContentSum(summed), EContentSum::Matches);
    EXPECT_EQ(CheckContentSum(plain), EContentSum::Absent);
    // A text that already carries a sum comes back unchanged.
    EXPECT_EQ(WithContentSum(summed), summed) << "a text carries one sum";
    // Each of the eight bits of each byte is flipped in turn, including those inside the sum.
    for (size_t bit = 0; bit < summed.size() * 8; ++bit) {
        std::string flipped = summed;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_NE(CheckContentSum(flipped), EContentSum::Matches) << "byte " << bit / 8 << " bit " << bit % 8;
    }
}
