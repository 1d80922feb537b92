# Module helpers.
#
# A module is one folder of engine/ or game/ (or a tool's library), built as a static
# library that links the modules it declares in DEPS. Component types register
# themselves from static initialisers that nothing references, which a linker would
# drop from an archive; so every program links its modules whole (--whole-archive),
# each exactly once, through beeline_link_modules() or beeline_link_all_modules().
#
# The graph runs one way. beeline_finalize() refuses a cycle in DEPS, and the include
# check (cmake/check_includes.cmake, a step of every build and the ctest test
# module_includes) refuses an include, in any form, of a module the includer does not
# declare, or of one above it in the layer order: the build stops before compiling.

# The layer order, lowest first: a module may build only on modules before it. A folder
# missing from this list comes after the listed ones of its root (engine/, game/), in
# name order; engine/ is below game/, and tools/ is above both. A listed folder that does
# not exist is skipped. engine/app, which drives the frame, sits at the top of engine/;
# game/flow, the composition root that knows every manager, at the top of game/.
set(BEELINE_MODULE_ORDER
  engine/platform engine/core engine/serial engine/tween engine/spline
  engine/physics engine/input engine/ui engine/render engine/camera engine/services
  engine/audio engine/app
  game/util game/audio game/core game/save game/scoring game/pool game/ui game/looks game/levels game/fx
  game/track game/player game/flow)

function(beeline_add_module_dirs layer)
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${layer}/*)
  set(_present "")
  foreach(_d ${_dirs})
    if(IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt)
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_d})
      list(APPEND _present ${_rel})
    endif()
  endforeach()
  foreach(_m ${BEELINE_MODULE_ORDER})
    list(FIND _present ${_m} _i)
    if(NOT _i EQUAL -1)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${_m} ${CMAKE_BINARY_DIR}/${_m})
      list(REMOVE_ITEM _present ${_m})
    endif()
  endforeach()
  list(SORT _present)
  foreach(_m ${_present})
    add_subdirectory(${CMAKE_SOURCE_DIR}/${_m} ${CMAKE_BINARY_DIR}/${_m})
  endforeach()
endfunction()

# beeline_module(<name> [DIRS <folder>...] [DEPS <module>...] [TEST_DEPS <module>...]
#                [LIBS <external target>...])
# Builds the .cpp files of the current folder (and of the extra DIRS, relative to the
# source root) into the static library <name>, linked with its DEPS and LIBS. When
# tests are on and tests/<folder>/ holds .cpp files, it also builds test_<name>, linked
# with the module, the TEST_DEPS (modules only its tests include) and GoogleTest.
# A module's place in the layer order is the order in which modules are declared.
function(beeline_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;TEST_DEPS;LIBS" ${ARGN})
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(_dirs ${_rel} ${M_DIRS})
  set(_src "")
  set(_tests "")
  foreach(_d ${_dirs})
    file(GLOB _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_d}/*.cpp)
    file(GLOB _t CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${_d}/*.cpp)
    list(APPEND _src ${_s})
    list(APPEND _tests ${_t})
  endforeach()
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set_property(GLOBAL PROPERTY BEELINE_DEPS_${name} ${M_DEPS})
  set_property(GLOBAL PROPERTY BEELINE_TEST_DEPS_${name} ${M_TEST_DEPS})
  set_property(GLOBAL PROPERTY BEELINE_DIRS_${name} ${_dirs})
  set_property(GLOBAL PROPERTY BEELINE_LIBS_${name} ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY BEELINE_ALL_MODULES ${name})

  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # The module targets named in DEPS may be declared later; CMake resolves them when it
  # generates, and beeline_finalize() checks that each one exists.
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_LIBS})
  target_compile_definitions(${name} PUBLIC BEELINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

  if(BEELINE_TESTS AND _tests)
    add_executable(test_${name} ${_tests})
    target_link_libraries(test_${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    string(REPLACE ";" "," _mods "${name};${M_TEST_DEPS}")
    set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "test_${name}=${_mods}")
    beeline_use_test_pch(test_${name})
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
  endif()
endfunction()

# Makes <target>, a test program, use the one precompiled GoogleTest header that all test
# programs share. GoogleTest's header is the heaviest one of nearly every test source (a
# third of its compile); every test program compiles with the same flags, so the header is
# compiled once per build. -Winvalid-pch says so should a target's flags ever differ (the
# header is then read as text, as without it).
function(beeline_use_test_pch target)
  if(NOT TARGET beeline_test_pch)
    add_library(beeline_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(beeline_test_pch PRIVATE GTest::gtest)
    target_compile_definitions(beeline_test_pch PRIVATE BEELINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_compile_options(beeline_test_pch PRIVATE -Winvalid-pch)
    target_precompile_headers(beeline_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM beeline_test_pch)
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# Every module the given ones build on, themselves included, each once.
function(_beeline_closure out)
  set(_seen "")
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _m)
    list(FIND _seen ${_m} _i)
    if(_i EQUAL -1)
      list(APPEND _seen ${_m})
      get_property(_d GLOBAL PROPERTY BEELINE_DEPS_${_m})
      list(APPEND _todo ${_d})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Links <target> with the given modules and every module they build on, each archive
# whole and once. Takes effect in beeline_finalize().
function(beeline_link_modules target)
  string(REPLACE ";" "," _mods "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "${target}=${_mods}")
endfunction()

# Records, for the include check only, a program that is not linked through
# beeline_link_modules (the fuzz targets compile their modules' sources anew):
# beeline_declare_program(<name> FILES <source-relative files> USES <modules>).
function(beeline_declare_program name)
  cmake_parse_arguments(P "" "" "FILES;USES" ${ARGN})
  string(REPLACE ";" "," _files "${P_FILES}")
  string(REPLACE ";" "," _uses "${P_USES}")
  set_property(GLOBAL APPEND PROPERTY BEELINE_DECLARED_PROGRAMS "${name}=${_files}=${_uses}")
endfunction()

# Every module that exists, for the game program, the tools and the end-to-end tests.
function(beeline_link_all_modules target)
  set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "${target}=*")
endfunction()

# Stops the configure step on a DEPS entry that names no module, or on a cycle, which
# it names in full (a -> b -> a). A depth-first walk; the path so far is the stack.
function(_beeline_check_graph)
  get_property(_all GLOBAL PROPERTY BEELINE_ALL_MODULES)
  foreach(_m ${_all})
    get_property(_d GLOBAL PROPERTY BEELINE_DEPS_${_m})
    get_property(_td GLOBAL PROPERTY BEELINE_TEST_DEPS_${_m})
    foreach(_x ${_d} ${_td})
      if(NOT _x IN_LIST _all)
        message(FATAL_ERROR "Module ${_m} declares ${_x} in its DEPS, but there is no module ${_x}")
      endif()
    endforeach()
  endforeach()
  set(_done "")
  foreach(_root ${_all})
    if(_root IN_LIST _done)
      continue()
    endif()
    # Each frame of the stack is "module:next dependency index".
    set(_path ${_root})
    set(_next 0)
    while(_path)
      list(GET _path -1 _m)
      list(GET _next -1 _i)
      get_property(_d GLOBAL PROPERTY BEELINE_DEPS_${_m})
      list(LENGTH _d _n)
      if(_i LESS _n)
        list(GET _d ${_i} _x)
        list(POP_BACK _next)
        math(EXPR _i "${_i} + 1")
        list(APPEND _next ${_i})
        if(_x IN_LIST _path)
          list(FIND _path ${_x} _at)
          list(SUBLIST _path ${_at} -1 _cycle)
          list(APPEND _cycle ${_x})
          string(REPLACE ";" " -> " _cycle "${_cycle}")
          message(FATAL_ERROR "The module graph has a cycle: ${_cycle}. "
                              "A module may only build on modules below it; see BEELINE_MODULE_ORDER.")
        endif()
        if(NOT _x IN_LIST _done)
          list(APPEND _path ${_x})
          list(APPEND _next 0)
        endif()
      else()
        list(APPEND _done ${_m})
        list(POP_BACK _path)
        list(POP_BACK _next)
      endif()
    endwhile()
  endforeach()
endfunction()

# Writes what the include check needs: each module's folders, DEPS and TEST_DEPS in
# layer order, and the modules each program declares, by its source files.
function(_beeline_write_graph)
  get_property(_all GLOBAL PROPERTY BEELINE_ALL_MODULES)
  set(_out "# Written by beeline_finalize(); read by cmake/check_includes.cmake.\n")
  string(APPEND _out "set(GRAPH_MODULES ${_all})\n")
  foreach(_m ${_all})
    get_property(_dirs GLOBAL PROPERTY BEELINE_DIRS_${_m})
    get_property(_d GLOBAL PROPERTY BEELINE_DEPS_${_m})
    get_property(_td GLOBAL PROPERTY BEELINE_TEST_DEPS_${_m})
    string(APPEND _out "set(GRAPH_DIRS_${_m} ${_dirs})\nset(GRAPH_DEPS_${_m} ${_d})\nset(GRAPH_TEST_DEPS_${_m} ${_td})\n")
  endforeach()
  get_property(_later GLOBAL PROPERTY BEELINE_LINK_LATER)
  set(_programs "")
  foreach(_entry ${_later})
    string(FIND "${_entry}" "=" _eq)
    string(SUBSTRING "${_entry}" 0 ${_eq} _target)
    if(_target MATCHES "^test_" AND NOT _target STREQUAL "test_e2e")
      continue()  # a module's tests, checked with the module
    endif()
    math(EXPR _from "${_eq} + 1")
    string(SUBSTRING "${_entry}" ${_from} -1 _mods)
    string(REPLACE "," ";" _mods "${_mods}")
    get_target_property(_srcs ${_target} SOURCES)
    get_target_property(_srcdir ${_target} SOURCE_DIR)
    set(_files "")
    foreach(_s ${_srcs})
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_srcdir}/${_s})
      endif()
      file(RELATIVE_PATH _s ${CMAKE_SOURCE_DIR} ${_s})
      list(APPEND _files ${_s})
    endforeach()
    list(APPEND _programs ${_target})
    string(APPEND _out "set(GRAPH_FILES_${_target} ${_files})\nset(GRAPH_USES_${_target} ${_mods})\n")
  endforeach()
  get_property(_declared GLOBAL PROPERTY BEELINE_DECLARED_PROGRAMS)
  foreach(_entry ${_declared})
    string(REPLACE "=" ";" _parts "${_entry}")
    list(GET _parts 0 _target)
    list(GET _parts 1 _files)
    list(GET _parts 2 _mods)
    string(REPLACE "," ";" _files "${_files}")
    string(REPLACE "," ";" _mods "${_mods}")
    list(APPEND _programs ${_target})
    string(APPEND _out "set(GRAPH_FILES_${_target} ${_files})\nset(GRAPH_USES_${_target} ${_mods})\n")
  endforeach()
  string(APPEND _out "set(GRAPH_PROGRAMS ${_programs})\n")
  file(WRITE ${CMAKE_BINARY_DIR}/module_graph.cmake "${_out}")
endfunction()

# Makes the include check a step of the build: it runs before anything of a module or a
# program compiles, and again whenever one of their sources or headers changes, so an
# include the check refuses fails the build itself.
function(_beeline_check_includes_in_build)
  get_property(_all GLOBAL PROPERTY BEELINE_ALL_MODULES)
  set(_globs "")
  foreach(_m ${_all})
    get_property(_dirs GLOBAL PROPERTY BEELINE_DIRS_${_m})
    foreach(_d ${_dirs})
      list(APPEND _globs ${CMAKE_SOURCE_DIR}/${_d}/*.h ${CMAKE_SOURCE_DIR}/${_d}/*.cpp
                         ${CMAKE_SOURCE_DIR}/tests/${_d}/*.h ${CMAKE_SOURCE_DIR}/tests/${_d}/*.cpp)
    endforeach()
  endforeach()
  file(GLOB _files CONFIGURE_DEPENDS ${_globs})
  set(_targets ${_all})
  get_property(_later GLOBAL PROPERTY BEELINE_LINK_LATER)
  get_property(_declared GLOBAL PROPERTY BEELINE_DECLARED_PROGRAMS)
  foreach(_entry ${_later} ${_declared})
    string(FIND "${_entry}" "=" _eq)
    string(SUBSTRING "${_entry}" 0 ${_eq} _target)
    list(APPEND _targets ${_target})
  endforeach()
  list(REMOVE_DUPLICATES _targets)
  foreach(_t ${_targets})
    if(TARGET ${_t} AND NOT _t IN_LIST _all)
      get_target_property(_srcs ${_t} SOURCES)
      get_target_property(_srcdir ${_t} SOURCE_DIR)
      foreach(_s ${_srcs})
        if(NOT IS_ABSOLUTE ${_s})
          set(_s ${_srcdir}/${_s})
        endif()
        get_filename_component(_sd ${_s} DIRECTORY)
        file(GLOB _h CONFIGURE_DEPENDS ${_sd}/*.h)
        list(APPEND _files ${_s} ${_h})
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _files)
  set(_stamp ${CMAKE_BINARY_DIR}/module_includes.checked)
  set(_check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_includes.cmake)
  add_custom_command(OUTPUT ${_stamp}
                     COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DGRAPH=${CMAKE_BINARY_DIR}/module_graph.cmake
                             -P ${_check}
                     COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
                     DEPENDS ${_files} ${CMAKE_BINARY_DIR}/module_graph.cmake ${_check}
                     COMMENT "Checking includes against the module graph"
                     VERBATIM)
  add_custom_target(module_includes_check ALL DEPENDS ${_stamp})
  foreach(_t ${_targets})
    if(TARGET ${_t})
      add_dependencies(${_t} module_includes_check)
    endif()
  endforeach()
endfunction()

function(beeline_finalize)
  _beeline_check_graph()
  get_property(_later GLOBAL PROPERTY BEELINE_LINK_LATER)
  get_property(_allmods GLOBAL PROPERTY BEELINE_ALL_MODULES)
  foreach(_entry ${_later})
    string(FIND "${_entry}" "=" _eq)
    string(SUBSTRING "${_entry}" 0 ${_eq} _target)
    math(EXPR _from "${_eq} + 1")
    string(SUBSTRING "${_entry}" ${_from} -1 _mods)
    if(_mods STREQUAL "*")
      set(_mods ${_allmods})
    else()
      string(REPLACE "," ";" _mods "${_mods}")
    endif()
    _beeline_closure(_all ${_mods})
    # Whole and once: an archive named twice inside --whole-archive would define
    # everything twice, and CMake repeats static libraries to satisfy their order. The
    # normal link below brings the external libraries and finds nothing left to take.
    set(_whole "")
    foreach(_m ${_all})
      list(APPEND _whole $<TARGET_FILE:${_m}>)
    endforeach()
    target_link_options(${_target} PRIVATE "LINKER:--whole-archive" ${_whole} "LINKER:--no-whole-archive")
    target_link_libraries(${_target} PRIVATE ${_all})
  endforeach()
  _beeline_write_graph()
  _beeline_check_includes_in_build()
  if(BEELINE_TESTS)
    add_test(NAME module_includes
             COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DGRAPH=${CMAKE_BINARY_DIR}/module_graph.cmake
                     -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
    # The two checks themselves, on small graphs that break the rules.
    add_test(NAME module_graph_refuses_a_cycle
             COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/tests/module_graph/cycle
                     -B ${CMAKE_BINARY_DIR}/module_graph_cycle)
    set_tests_properties(module_graph_refuses_a_cycle PROPERTIES
                         PASS_REGULAR_EXPRESSION "The module graph has a cycle: a -> b -> c -> a\\.")
    add_test(NAME module_graph_include_faults
             COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/tests/module_graph/run_include_check.cmake)
    add_test(NAME module_graph_refused_include_fails_the_build
             COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_BINARY_DIR}/module_graph_build
                     -P ${CMAKE_SOURCE_DIR}/tests/module_graph/run_build_check.cmake)
  endif()
endfunction()
