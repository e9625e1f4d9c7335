// The one-pass compare and copy of two rows: the row written ends equal to the one read, and the span
// given runs exactly from the first differing byte to the last, in either vector form, for rows that
// end inside a block or on its edge and differences that sit at a block's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/CpuFeatures.h"
#include "platform/display/DifferingBytes.h"

using namespace Olvarn;

TEST(DifferingBytes, CopiesWhatDiffersAndSpansFromTheFirstDifferenceToTheLast)
{
    struct Form {
        const char* name;
        ByteSpan (*copy)(uint8_t*, const uint8_t*, size_t);
    };
    std::vector<Form> forms = {{"sse2", differing::CopySse2}};
    if (CpuHasAvx2())
        forms.push_back({"avx2", differing::CopyAvx2});
    struct Case {
        size_t bytes;
        std::vector<size_t> differing;
    } cases[] = {
        {0, {}},
        {3, {1}},
        {16, {}},
        {64, {0}},
        {64, {63}},
        {65, {64}},
        {100, {15, 16}},
        {100, {31, 32, 95}},
        {200, {47, 48, 130}},
        {200, {0, 199}},
        {203, {201}},
        {4096, {2048}},
    };
    // Rows that start off a vector's boundary, as a rectangle's rows do, as well as on one.
    for (const Form& form : forms)
        for (const size_t shift : {size_t(0), size_t(4), size_t(20)})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << form.name << ", " << c.bytes << " bytes from " << shift);
                // A guard byte past the row shows nothing is written beyond it.
                std::vector<uint8_t> fromBuffer(shift + c.bytes + 1), toBuffer(shift + c.bytes + 1);
                uint8_t *from = fromBuffer.data() + shift, *to = toBuffer.data() + shift;
                for (size_t i = 0; i <= c.bytes; ++i)
                    from[i] = to[i] = uint8_t(i * 7 + 3);
                to[c.bytes] = uint8_t(from[c.bytes] + 1);
                for (size_t at : c.differing)
                    to[at] ^= 0x5A;
                const ByteSpan span = form.copy(to, from, c.bytes);
                EXPECT_TRUE(std::equal(from, from + c.bytes, to));
                EXPECT_NE(to[c.bytes], from[c.bytes]);
                if (c.differing.empty()) {
                    EXPECT_EQ(span.first, span.end);
                } else {
                    EXPECT_EQ(span.first, c.differing.front());
                    EXPECT_EQ(span.end, c.differing.back() + 1);
                }
            }
}
