# Libraries of the profiles and records fuzz targets.
foreach(name profiles recordsfile scorereply scorerequest)
  set(FUZZ_LIBS_${name} tilvan_records)
endforeach()
# The score server's request reading and answering.
set(FUZZ_LIBS_scorehead tamberlo_scores_core)
# Profiles as the level map takes them up.
set(FUZZ_LIBS_profilemap tilvan_screens tilvan_play tilvan_world tilvan_records tilvan_board tilvan_shell tilvan_data
    olvarn_app olvarn_widgets olvarn_resources olvarn_graphics olvarn_app olvarn_widgets olvarn_graphics)
# A whole saved game and the creatures of a level, in the world the profiles' map runs in.
set(FUZZ_LIBS_gamesave ${FUZZ_LIBS_profilemap})
