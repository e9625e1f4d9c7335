# Helpers that give every folder of the tree the same shape of target.

# olvarn_library(NAME [DEPENDS lib...] [PACKAGES pkg-config-module...] [SEPARATE file...])
# One static library from the .cpp files of the calling folder and its sub-folders; header-only
# folders become interface libraries. The SEPARATE files are compiled on their own in a unity build
# (see olvarn_unity). Includes are written from the top of framework/ or game/
# ("graphics/Color.h", "core/Random.h", "board/CGrid.h", "world/scenery/CSun.h").
#
# A library sees only its own folder and, through what it links, the folders below it: its
# include root is a folder of its own under the build tree holding one link to its sources.
# A header of a higher layer is then not found at all, instead of quietly turning the order
# of the libraries around.
function(olvarn_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES;SEPARATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  olvarn_include_root(${name} root)
  if(sources)
    add_library(${name} STATIC ${sources})
    olvarn_unity(${name} ${ARG_SEPARATE})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)
    foreach(pkg ${ARG_PACKAGES})
      string(MAKE_C_IDENTIFIER ${pkg} id)
      pkg_check_modules(PKG_${id} REQUIRED IMPORTED_TARGET ${pkg})
      target_link_libraries(${name} PUBLIC PkgConfig::PKG_${id})
    endforeach()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# olvarn_unity(TARGET [file...]): under TAMBERLO_UNITY, compiles TARGET's files a batch at a time in one
# unit, so a header that most of them include is parsed once a batch instead of once a file. The given
# files are compiled on their own: their file-local names clash with another file's of the target.
function(olvarn_unity target)
  if(TAMBERLO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes a batched file for a header and warns of every fixture its anonymous namespace holds;
    # compiled alone, each file is its own unit and the warning has nothing to say.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(ARGN)
      set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# olvarn_include_root(NAME OUT): makes ${CMAKE_BINARY_DIR}/include/NAME holding the calling folder
# under its path from framework/ or game/, and returns that root.
function(olvarn_include_root name out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(top framework game)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${top} ${dir})
    if(NOT rel MATCHES "^\\.\\.")
      break()
    endif()
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(linkParent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${linkParent})
  file(REMOVE ${root}/${rel})
  file(CREATE_LINK ${dir} ${root}/${rel} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# olvarn_precompile(TARGET HEADER...): parses the given system headers once for TARGET instead of in
# each of its files. Worth it only where most of the target's files include them: every file pays for
# loading the precompiled image (about a second for luabind).
# Targets that ask for the same headers share the first one's image: luabind takes half a minute to
# precompile, and each of its users gets the same definitions from the shell library they all link.
function(olvarn_precompile target)
  if(TAMBERLO_PCH)
    string(MAKE_C_IDENTIFIER "${ARGN}" key)
    get_property(owner GLOBAL PROPERTY OLVARN_PCH_${key})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      set_property(GLOBAL PROPERTY OLVARN_PCH_${key} ${target})
      target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
    olvarn_pch_options(${target})
  endif()
endfunction()

# olvarn_precompile_own(TARGET HEADER...): the same, for a target whose definitions may differ from
# those of other targets asking for the same headers: clang refuses an image made under others.
function(olvarn_precompile_own target)
  if(TAMBERLO_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    olvarn_pch_options(${target})
  endif()
endfunction()

function(olvarn_pch_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache then finds the .gch named in the preprocessed text, so a changed image misses.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # A cached image is reused by other clones, whose generated header is newer than the image.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# olvarn_test(NAME LIBS lib... [PCH header...] [SEPARATE file...]): one GoogleTest program from the
# .cpp files of the calling folder; GoogleTest and the given headers are precompiled for it. The
# SEPARATE files are compiled on their own in a unity build: their file-local names clash with another
# file's of the program.
function(olvarn_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH;SEPARATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} olvarn_testsupport GTest::gtest GTest::gmock)
  # Only the programs that also precompile luabind share an image: they all link the shell library
  # and so have its definitions; the others' definitions differ from one program to the next.
  if(ARG_PCH)
    olvarn_precompile(${name} <gtest/gtest.h> ${ARG_PCH})
  else()
    olvarn_precompile_own(${name} <gtest/gtest.h>)
  endif()
  olvarn_unity(${name} ${ARG_SEPARATE})
  # The shared test main sets the headless drivers and scratch folders itself.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# olvarn_symbol_map(TARGET): writes TARGET's symbol map beside it ("<program>.map") after each link;
# the crash reporter names the program's functions in its reports from it.
function(olvarn_symbol_map target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # GNU nm: its -l gives the line rows; llvm-nm, clang's CMAKE_NM, has no such option.
  find_program(OLVARN_GNU_NM NAMES nm x86_64-linux-gnu-nm REQUIRED)
  set(nm_program ${OLVARN_GNU_NM})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/symbol-map.sh $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map ${nm_program}
    COMMENT "Symbol map of ${target}"
    VERBATIM)
endfunction()
