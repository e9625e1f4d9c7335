// The scaled present's row against the plain form: enlargements whose eight-pixel groups are served
// by one load, shrinks whose groups spread too wide for it, and runs that start anywhere and end at
// the last pixel of a source no wider than the samples need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/display/ScaleRow.h"

using Olvarn::scalerow::ForLevel;
using ScaleKernels = Olvarn::scalerow::Kernels;
using ScaleLevel = Olvarn::scalerow::Level;

namespace
{

// Nearest samples stepped in 16.16 fixed point from half a step, as the present makes them.
std::vector<int> Samples(int size, int shown)
{
    std::vector<int> s(static_cast<size_t>(shown));
    const int64_t step = (int64_t(size) << 16) / shown;
    for (int d = 0; d < shown; ++d)
        s[size_t(d)] = std::min(int((int64_t(d) * step + step / 2) >> 16), size - 1);
    return s;
}

TEST(ScaleRowTest, VectorFormMatchesThePlainOne)
{
    const ScaleKernels* avx2 = ForLevel(ScaleLevel::Avx2);
    if (!avx2)
        GTEST_SKIP() << "no AVX2";
    const ScaleKernels* plain = ForLevel(ScaleLevel::Scalar);
    struct Case {
        int size, shown;
    };
    const Case cases[] = {{1024, 1280}, {1024, 1600}, {64, 100}, {64, 64}, {13, 40}, {64, 50}, {100, 33}};
    uint32_t seed = 99;
    for (const Case& c : cases) {
        const std::vector<int> samples = Samples(c.size, c.shown);
        for (int start : {0, 1, 5, c.shown / 2, c.shown - 9})
            for (int count : {1, 7, 8, 9, 17, 64, c.shown}) {
                if (start < 0 || start >= c.shown)
                    continue;
                count = std::min(count, c.shown - start);
                SCOPED_TRACE(testing::Message()
                             << c.size << " shown as " << c.shown << ", run " << start << "+" << count);
                // The source holds exactly the pixels the run samples, as a widened 16-bit row does.
                const int first = samples[size_t(start)], last = samples[size_t(start + count - 1)];
                std::vector<uint32_t> in(size_t(last - first + 1));
                for (uint32_t& p : in)
                    p = (seed = seed * 1664525u + 1013904223u) & 0xFFFFFF;
                std::vector<uint32_t> a(size_t(count) + 2, 0xDEADBEEF), b = a;
                avx2->row(a.data() + 1, in.data(), first, int(in.size()), samples.data() + start, count);
                plain->row(b.data() + 1, in.data(), first, int(in.size()), samples.data() + start, count);
                ASSERT_EQ(a, b);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(b[size_t(i) + 1], in[size_t(samples[size_t(start + i)] - first)] | 0xFF000000u);
            }
    }
}

} // namespace
