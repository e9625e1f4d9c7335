# The menu-screen benchmark runs the real program (bin/tamberlo), once plain and once with a probe
# preloaded that counts the pixels each present sends and those that changed; it links nothing of ours.
set(BENCH_LIBS_menuscreen)
add_library(tamberlo_present_counter SHARED ${CMAKE_CURRENT_LIST_DIR}/probe/PresentCounter.cpp)
target_link_libraries(tamberlo_present_counter PRIVATE SDL2::SDL2 ${CMAKE_DL_LIBS})
