# Listing a test program's tests may take a while: a Windows build's programs start under Wine.
set(LOAM_DISCOVERY_TIMEOUT 120)
# The GPU tests' environment goes through `env` in front of the test program, which runs without a
# display on Linux; a Windows build's programs run under Wine after it, and on the display: Wine's
# Vulkan needs its X11 driver.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(LOAM_GPU_TEST_LAUNCH "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(LOAM_GPU_TEST_NO_DISPLAY "")
else()
  set(LOAM_GPU_TEST_LAUNCH "")
  set(LOAM_GPU_TEST_NO_DISPLAY -u DISPLAY)
endif()
# The GPU tests' Vulkan driver is Mesa's software one, lavapipe, so that a developer's own GPU never
# changes the pixels: on Linux the system's; under Wine the one of Debian 12's backports suite, which
# scripts/install-deps unpacks beside it, with the libraries it needs from that suite
# (LOAM_TEST_VULKAN_LIBRARIES, an entry for `env`). Wine's Direct3D 12 binds descriptor tables only on
# a Vulkan device with descriptor indexing, which the system's lavapipe (Mesa 22.3) lacks.
set(LOAM_SYSTEM_VULKAN_ICD /usr/share/vulkan/icd.d/lvp_icd.x86_64.json)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(LOAM_WINE_LAVAPIPE /var/cache/voxelmoor-loam/lavapipe/current
      CACHE PATH "The lavapipe of Debian 12's backports that scripts/install-deps unpacks")
  set(LOAM_TEST_VULKAN_ICD ${LOAM_WINE_LAVAPIPE}/lvp_icd.json)
  set(LOAM_TEST_VULKAN_LIBRARIES LD_LIBRARY_PATH=${LOAM_WINE_LAVAPIPE}/lib)
else()
  set(LOAM_TEST_VULKAN_ICD ${LOAM_SYSTEM_VULKAN_ICD})
  set(LOAM_TEST_VULKAN_LIBRARIES "")
endif()

# One static library per folder: every .cpp beside the CMakeLists belongs to it, tests/*_test.cpp form
# one test executable. Globbing keeps adding a module to one new pair of files.
# SUBDIRS names sub-folders whose .cpp files (and tests/ folders) join the same library and test executable.
# LAYERS orders those sub-folders as LOAM_LAYERS orders the libraries (top first, "a|b" for siblings that
# never reach each other, "a+b" for sub-folders of one layer that may); a library that gives it is checked
# inside as well.
# INNER names one of those sub-folders, then its own sub-folders ordered as LAYERS orders the library's: the
# files of that folder live in its sub-folders, which are checked against each other too. AND starts the
# next such sub-folder (INNER a <layers of a> AND b <layers of b>).
# BARRED names folders of the libraries below ("session/game") whose headers no file of the library, its
# tests included, may include: the library reads only what the one below publishes.
# EXCLUDE drops the files whose path matches a regular expression.
# A file named *_posix.cpp or *_windows.cpp (tests *_posix_test.cpp, *_windows_test.cpp) belongs to one
# operating system's branch; every library and test executable leaves out the other system's.
if(WIN32)
  set(LOAM_OTHER_SYSTEM "_posix(_test)?\\.cpp$")
else()
  set(LOAM_OTHER_SYSTEM "_windows(_test)?\\.cpp$")
endif()

function(loam_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS;LAYERS;INNER;BARRED;EXCLUDE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  foreach(regex ${LOAM_OTHER_SYSTEM} ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${regex}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/libs ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/libs ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(loam::${name} ALIAS ${name})
  loam_check_includes(${name} LAYERS ${ARG_LAYERS} INNER ${ARG_INNER} BARRED ${ARG_BARRED})
endfunction()

# The import order of DECISIONS.md, top layer first; names in one layer never include each other.
set(LOAM_LAYERS app "menu|hud" render "gui|audio" session gamedata models resources persistence world core)

# A wrong-direction include fails the build: a build step runs cmake/check_includes.cmake over the
# folder's files whenever one changes. A library reaches the layers below its own and platform;
# core reaches nothing and platform only core; gpu sits under render and gui and reaches resources, core and platform;
# testing reaches every library but app and is reached only from tests.
# With LAYERS, a file in one of the library's sub-folders reaches the sub-folders of the layers below its
# own; every sub-folder holding code needs a place (a tests/ folder belongs to the sub-folder above it).
# With INNER (a sub-folder, then its layers) the same holds one level down, inside that sub-folder.
# With BARRED no file includes a header under one of the folders it names.
function(loam_check_includes target)
  cmake_parse_arguments(ARG "" "" "LAYERS;INNER;BARRED" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^libs/" "" folder "${folder}")
  string(REGEX REPLACE "/.*$" "" lib "${folder}")
  set(known platform testing gpu)
  set(below "")
  set(found FALSE)
  foreach(layer ${LOAM_LAYERS})
    string(REPLACE "|" ";" names "${layer}")
    list(APPEND known ${names})
    if(found)
      list(APPEND below ${names})
    elseif(lib IN_LIST names)
      set(found TRUE)
    endif()
  endforeach()
  if(lib STREQUAL "core")
    set(allowed "")
  elseif(lib STREQUAL "platform")
    set(allowed core)
  elseif(lib STREQUAL "gpu")
    set(allowed resources core platform)
  elseif(lib STREQUAL "testing")
    set(allowed ${known})
    list(REMOVE_ITEM allowed app testing)
  elseif(found)
    set(allowed ${below} platform)
    if(lib MATCHES "^(app|menu|hud|render|gui)$")
      list(APPEND allowed gpu)
    endif()
  else()
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: library ${lib} has no place in LOAM_LAYERS")
  endif()
  list(APPEND allowed ${lib})
  set(test_allowed ${allowed} testing)
  string(REPLACE ";" "|" allowed "${allowed}")
  string(REPLACE ";" "|" test_allowed "${test_allowed}")
  string(REPLACE ";" "|" known "${known}")
  set(sublayers "")
  if(ARG_LAYERS)
    set(placed "")
    foreach(layer ${ARG_LAYERS})
      string(REGEX REPLACE "[|+]" ";" names "${layer}")
      list(APPEND placed ${names})
    endforeach()
    file(GLOB_RECURSE code RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
    foreach(file ${code})
      string(REGEX REPLACE "/.*$" "" sub "${file}")
      if(NOT sub IN_LIST placed)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: sub-folder ${sub} has no place in the layers of ${lib}")
      endif()
    endforeach()
    # One argument: layers joined with "/", siblings with "|".
    string(REPLACE ";" "/" sublayers "${ARG_LAYERS}")
  endif()
  # Each inner sub-folder as "dir" and "layers" (in the form of SUBLAYERS), joined with "," for the check.
  set(inner_dirs "")
  set(inner_specs "")
  set(group "")
  foreach(item ${ARG_INNER} AND)
    if(item STREQUAL "AND")
      if(group)
        list(POP_FRONT group inner_dir)
        set(placed "")
        foreach(layer ${group})
          string(REGEX REPLACE "[|+]" ";" names "${layer}")
          list(APPEND placed ${names})
        endforeach()
        file(GLOB_RECURSE code RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${inner_dir} ${CMAKE_CURRENT_SOURCE_DIR}/${inner_dir}/*.h
             ${CMAKE_CURRENT_SOURCE_DIR}/${inner_dir}/*.cpp)
        foreach(file ${code})
          string(REGEX REPLACE "/.*$" "" sub "${file}")
          if(sub STREQUAL file OR NOT sub IN_LIST placed)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${inner_dir}: ${file} lies in no sub-folder of the layers of ${inner_dir}")
          endif()
        endforeach()
        string(REPLACE ";" "/" inner_layers "${group}")
        list(APPEND inner_dirs ${inner_dir})
        list(APPEND inner_specs ${inner_layers})
      endif()
      set(group "")
    else()
      list(APPEND group "${item}")
    endif()
  endforeach()
  string(REPLACE ";" "," inner_dirs "${inner_dirs}")
  string(REPLACE ";" "," inner_specs "${inner_specs}")
  string(REPLACE ";" "|" barred "${ARG_BARRED}")
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIB=${lib} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DALLOWED=${allowed}
            -DTEST_ALLOWED=${test_allowed} -DKNOWN=${known} -DSUBLAYERS=${sublayers}
            -DINNER_DIR=${inner_dirs} -DINNER_LAYERS=${inner_specs} -DBARRED=${barred} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${checked} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

function(loam_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS;EXCLUDE" ${ARGN})
  if(NOT LOAM_TESTS)
    return()
  endif()
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/tests/*.cpp)
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${patterns})
  foreach(regex ${LOAM_OTHER_SYSTEM} ${ARG_EXCLUDE})
    list(FILTER tests EXCLUDE REGEX "${regex}")
  endforeach()
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  if(TARGET ${name}_includes)
    add_dependencies(${name}_tests ${name}_includes)
  endif()
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} loam::testing GTest::gtest GTest::gmock loam::testing_main)
  # The test files are about half of the debug build's compile time, and optimising their long test bodies
  # buys little: the code they exercise is optimised in its libraries.
  target_compile_options(${name}_tests PRIVATE $<$<CONFIG:Debug>:-O0>)
  loam_unity(${name}_tests)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${LOAM_DISCOVERY_TIMEOUT} PROPERTIES TIMEOUT 300)
endfunction()

# Test files share most of their headers, and parsing those is most of their compile time: with LOAM_UNITY
# the build joins a few of them into one translation unit. A batch small enough keeps every core busy and
# bounds the longest compile. Names at namespace scope differ from test file to test file for this.
set(LOAM_UNITY_BATCH_SIZE 8 CACHE STRING "Test files per translation unit when LOAM_UNITY is on")
function(loam_unity target)
  if(LOAM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LOAM_UNITY_BATCH_SIZE})
  endif()
endfunction()
