// The command line of the benchmark programs that run the game themselves: plain numbers in order,
// and whether Google Benchmark's --benchmark_min_time asked for one short run (as the test command does).
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

struct ProgramArgs {
    std::vector<int> numbers;
    bool brief = false;
};

inline ProgramArgs ParseProgramArgs(int argc, char** argv)
{
    ProgramArgs args;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0)
            args.brief = true;
        else if (std::strncmp(argv[i], "--", 2) != 0)
            args.numbers.push_back(std::atoi(argv[i]));
    }
    return args;
}
