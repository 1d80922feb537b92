# Module helpers.
#
# A module is one folder of engine/ or game/. It is built as an OBJECT library so
# that the static registrations of its component types always reach the program
# (a static archive would drop object files nothing references). Because object
# libraries do not pass their objects on to whoever links them, programs link the
# transitive closure of their modules through beeline_link_modules().

# Module folders in dependency order. A folder missing from this list is added after
# the listed ones, in name order.
set(BEELINE_MODULE_ORDER
  engine/platform engine/serial engine/core engine/async engine/tween engine/spline
  engine/physics engine/input engine/ui engine/render engine/camera engine/services engine/app
  game/util game/core game/save game/scoring game/pool game/ui game/levels game/fx
  game/track game/player)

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

# beeline_module(<name> [DIRS <folder>...] [DEPS <module>...] [LIBS <external target>...]
#                [TEST_DEPS <module>...])
# Builds the .cpp files of the current folder (and of the extra DIRS, relative to the
# source root) into module <name>, and, when tests are on and tests/<folder>/ holds
# .cpp files, a test program test_<name> linked with the module's closure and GoogleTest
# (and with TEST_DEPS: modules above this one that only its tests use, such as the app
# layer's window for the renderer's pixel tests).
#
# Modules do not link each other as CMake targets, so two modules may need each other
# (the game manager and the save system do); DEPS only feeds the link closure of the
# programs, which beeline_finalize() computes once every module is known.
function(beeline_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;LIBS;TEST_DEPS" ${ARGN})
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
  set_property(GLOBAL PROPERTY BEELINE_LIBS_${name} ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY BEELINE_ALL_MODULES ${name})

  # Compile with the external libraries of everything this module builds on.
  _beeline_closure(_closure ${name})
  _beeline_libs_of(_libs ${_closure})
  add_library(${name} OBJECT ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${_libs})
  target_compile_definitions(${name} PUBLIC BEELINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

  if(BEELINE_TESTS AND _tests)
    add_executable(test_${name} ${_tests})
    target_link_libraries(test_${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    string(REPLACE ";" "," _testmods "${name};${M_TEST_DEPS}")
    string(REGEX REPLACE ",$" "" _testmods "${_testmods}")
    set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "test_${name}=${_testmods}")
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
  endif()
endfunction()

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

# The external libraries the given modules declared.
function(_beeline_libs_of out)
  set(_libs "")
  foreach(_m ${ARGN})
    get_property(_l GLOBAL PROPERTY BEELINE_LIBS_${_m})
    list(APPEND _libs ${_l})
  endforeach()
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()

# Links <target> with the given modules, every module they build on, and their
# external libraries. Takes effect in beeline_finalize().
function(beeline_link_modules target)
  string(REPLACE ";" "," _mods "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "${target}=${_mods}")
endfunction()

# Every module that exists, for the game program and the end-to-end tests.
function(beeline_link_all_modules target)
  set_property(GLOBAL APPEND PROPERTY BEELINE_LINK_LATER "${target}=*")
endfunction()

function(beeline_finalize)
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
    _beeline_libs_of(_libs ${_all})
    target_link_libraries(${_target} PRIVATE ${_all} ${_libs})
  endforeach()
endfunction()
