// The project random generator, the framework's Mersenne-twister seeding and the critical section.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "core/CriticalSection.h"
#include "core/MTRand.h"
#include "core/Random.h"

namespace
{

// Draws from Olvarn::Rand on the calling thread, so the values depend on that thread's generator
// state. A count of zero or less gives an empty vector.
std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Olvarn::Rand());
    return values;
}

} // namespace

TEST(Random, FollowsTheCLibrarySequence)
{
    struct Case {
        uint32_t seed;
        std::vector<int> expected;
    };
    // Each expected list starts with the first value Rand returns after SeedRand with that seed.
    // The seed-1 list comes back below as the start of a fresh thread's sequence.
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {12345, {7584, 19164, 25795, 22125, 5828}},
    };
    for (const Case& c : cases) {
        Olvarn::SeedRand(c.seed);
        // Comparing whole vectors catches a value that is off by one position as well as a wrong
        // value.
        EXPECT_EQ(Draw(static_cast<int>(c.expected.size())), c.expected) << "seed " << c.seed;
    }
    // Values never exceed 32767, so each draw fits in 15 bits.
    EXPECT_EQ(Olvarn::kRandMax, 32767);
}

TEST(Random, ReseedingReplaysAndStateResumes)
{
    // With 100 draws, the range check covers both ends of kRandMax over a long run and keeps a
    // reference for the replay below.
    Olvarn::SeedRand(987654321);
    std::vector<int> first = Draw(100);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, Olvarn::kRandMax);
    }
    // Reseeding with the same value must restart the sequence, so after 40 draws the thread
    // generator stands exactly at first[40].
    Olvarn::SeedRand(987654321);
    Draw(40);
    // A generator rebuilt from the saved state goes on exactly where the other left off.
    Olvarn::Random copy(Olvarn::ThreadRandom().State());
    // The copy yields first[40] because it was built from the state after 40 draws.
    EXPECT_EQ(copy.Next(), first[40]);
    // The thread's own generator still yields first[40] onward, so building and drawing from the
    // copy did not advance the thread's state.
    EXPECT_EQ(Draw(60), std::vector<int>(first.begin() + 40, first.end()));
}

TEST(Random, OtherThreadsNeitherShareNorShiftTheSequence)
{
    Olvarn::SeedRand(42);
    std::vector<int> expected = Draw(5);

    Olvarn::SeedRand(42);
    Draw(2);
    std::vector<int> workerDraws;
    // The worker's Draw uses that thread's generator, not the main thread's. It starts as if
    // seeded with 1, matching the seed-1 case in the first test.
    std::thread worker([&] { workerDraws = Draw(3); });
    worker.join();
    EXPECT_EQ(workerDraws, (std::vector<int>{41, 18467, 6334})) << "a new thread starts as if seeded with 1";
    // The main thread resumes at position 2 of the seed-42 run, so the worker's three draws
    // neither advanced nor reset it.
    EXPECT_EQ(Draw(3), std::vector<int>(expected.begin() + 2, expected.end()));
}

TEST(MTRand, SeedingFillsTheStateByTheReferenceRecurrence)
{
    // Constant-initialised: ready before any static constructor could seed or read it.
    constexpr Olvarn::MTRand initial;
    // Because of static_assert, the default state is checked by the compiler: word 0 is 4357, the
    // default seed, and word 1 is 4357 × 69069 = 300933633.
    static_assert(initial.Word(0) == 4357u && initial.Word(1) == 300933633u, "seeded at compile time");

    struct Case {
        uint32_t seed;
        uint32_t word0, word1, word2, word623;
    };
    // Each word is the previous one times 69069, modulo 2^32. For seed 1: 1, then 69069, then
    // 69069² = 4770526761 − 4294967296 = 475559465. Seed 0 yields the same words as 4357, so zero
    // is replaced by the default seed.
    const Case cases[] = {
        {0, 4357, 300933633, 1838352333, 4274154457u},
        {4357, 4357, 300933633, 1838352333, 4274154457u},
        {1, 1, 69069, 475559465, 3311171525u},
    };
    for (const Case& c : cases) {
        Olvarn::MTRand mt;
        mt.SRand(c.seed);
        EXPECT_EQ(mt.Word(0), c.word0) << c.seed;
        EXPECT_EQ(mt.Word(1), c.word1) << c.seed;
        EXPECT_EQ(mt.Word(2), c.word2) << c.seed;
        EXPECT_EQ(mt.Word(623), c.word623) << c.seed;
        // After seeding, the index stands at kStateSize, the end of the state table, rather than
        // at 0.
        EXPECT_EQ(mt.Index(), Olvarn::MTRand::kStateSize);
    }
}

TEST(MTRand, SeedRandomSeedsTheProcessInstance)
{
    // SeedRandom writes the process-wide gMTRand, so this test changes state that other tests in
    // the same process share. Seed 1 gives word 1 = 69069, as in the recurrence above.
    Olvarn::SeedRandom(1);
    EXPECT_EQ(Olvarn::gMTRand.Word(1), 69069u);
    Olvarn::SeedRandom(0);
    EXPECT_EQ(Olvarn::gMTRand.Word(0), Olvarn::MTRand::kDefaultSeed);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    Olvarn::CriticalSection section;
    // The attempt runs on a separate thread because a reentrant section would let the owning
    // thread in again. TryEnter does not block, and a successful entry is left at once so the
    // section is not held after the check.
    auto otherThreadGetsIn = [&] {
        bool entered = false;
        std::thread t([&] {
            entered = section.TryEnter();
            if (entered)
                section.Leave();
        });
        t.join();
        return entered;
    };

    {
        // Two nested locks on one thread must both succeed. A non-reentrant section would deadlock
        // here.
        Olvarn::CriticalSectionLock outer(section);
        Olvarn::CriticalSectionLock inner(section);
        EXPECT_FALSE(otherThreadGetsIn());
    }
    // Once both scopes end, the section must be fully released. If only one of the two entries
    // were undone, the other thread would still be kept out.
    EXPECT_TRUE(otherThreadGetsIn());

    try {
        Olvarn::CriticalSectionLock lock(section);
        throw std::runtime_error("leave by exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(otherThreadGetsIn()) << "the scope lock is released when an exception leaves its scope";
}

TEST(CriticalSection, SerialisesUpdatesFromManyThreads)
{
    Olvarn::CriticalSection section;
    // counter = counter + 1 is an unguarded read-modify-write. Only mutual exclusion across the
    // four threads makes the total come out at 4 × 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Olvarn::CriticalSectionLock lock(section);
                counter = counter + 1;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}
