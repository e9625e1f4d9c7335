# The first-picture benchmark runs the real program (bin/tamberlo) and reads the X server's root window.
find_package(X11 REQUIRED)
set(BENCH_LIBS_firstpicture X11::X11)
