# Libraries of the game data fuzz targets.
foreach(name datafile savefile)
  set(FUZZ_LIBS_${name} tilvan_data)
endforeach()
# The board's saved classes (the pictures' rows come from the shell).
set(FUZZ_LIBS_boardsave tilvan_board tilvan_shell tilvan_data)
