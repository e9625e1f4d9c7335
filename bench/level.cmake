# The level benchmark runs the bot (bin/tamberlo-bot --bench) in child processes; it links nothing of
# ours, only SDL for the floor's present.
set(BENCH_LIBS_level SDL2::SDL2)
