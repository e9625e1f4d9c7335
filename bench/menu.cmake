# The menu benchmark starts the real game in its own process, registering every game folder as the
# program does.
set(BENCH_LIBS_menu tilvan_screens tilvan_play tilvan_world tilvan_records tilvan_board tilvan_shell
    tamberlo_registrations)
add_library(tamberlo_registrations OBJECT ${CMAKE_SOURCE_DIR}/game/entry/GameRegistrations.cpp)
target_link_libraries(tamberlo_registrations PUBLIC tilvan_screens tilvan_play tilvan_world tilvan_records
                      tilvan_board tilvan_shell)
# The game finds its data as an installed program does, in ../share/<program>: there a link to bin/,
# where the build puts the data.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share)
file(CREATE_LINK ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/share/bench_menu SYMBOLIC)
