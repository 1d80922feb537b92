# The browser build (emcmake): the Debian package lookups of the desktop build are replaced
# by targets of the same names, made from header-only Debian packages and from third-party
# sources that scripts/deps-web.sh keeps in build/web-deps/. Their wasm libraries live in
# the web build tree, so a rebuild compiles them once.
set(BEELINE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "Bullet and SQLite sources for the browser build")
enable_language(C)

# Header-only packages, through a folder of links: /usr/include itself must stay off the
# wasm include path (its C library headers are the desktop's).
set(_inc ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${_inc})
foreach(_h glm nlohmann)
  if(NOT EXISTS ${_inc}/${_h})
    file(CREATE_LINK /usr/include/${_h} ${_inc}/${_h} SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS ${_inc}/stb)
  file(CREATE_LINK /usr/include/stb ${_inc}/stb SYMBOLIC)
endif()

add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE ${_inc})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_inc})

add_library(beeline_web_stb STATIC ${CMAKE_SOURCE_DIR}/cmake/web/stb_impl.c)
target_include_directories(beeline_web_stb SYSTEM PUBLIC ${_inc}/stb)
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::STB INTERFACE beeline_web_stb)

# WebGL 2 is OpenGL ES 3.0.
add_library(PkgConfig::GLES INTERFACE IMPORTED GLOBAL)
target_link_options(PkgConfig::GLES INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# SQLite from its amalgamation: one thread, files in the browser's memory file system.
add_library(beeline_web_sqlite STATIC ${BEELINE_WEB_DEPS}/sqlite/sqlite3.c)
target_include_directories(beeline_web_sqlite SYSTEM PUBLIC ${BEELINE_WEB_DEPS}/sqlite)
target_compile_definitions(beeline_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0)
target_compile_options(beeline_web_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 INTERFACE IMPORTED GLOBAL)
target_link_libraries(SQLite::SQLite3 INTERFACE beeline_web_sqlite)

# Bullet: the three libraries the physics module uses.
set(_bt ${BEELINE_WEB_DEPS}/bullet/src)
file(GLOB_RECURSE _bt_src ${_bt}/LinearMath/*.cpp ${_bt}/BulletCollision/*.cpp ${_bt}/BulletDynamics/*.cpp)
add_library(beeline_web_bullet STATIC ${_bt_src})
target_include_directories(beeline_web_bullet SYSTEM PUBLIC ${_bt})
target_compile_options(beeline_web_bullet PRIVATE -w)
# Compiled a score of sources at a time: each emcc call costs a Python start-up on top of
# the compiler, and Bullet's sources share most of their headers.
set_target_properties(beeline_web_bullet PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 20)
add_library(Bullet::Bullet INTERFACE IMPORTED GLOBAL)
target_link_libraries(Bullet::Bullet INTERFACE beeline_web_bullet)

# No SDL in the browser: the app layer's web backend speaks to the page itself.
add_library(SDL2::SDL2 INTERFACE IMPORTED GLOBAL)

# The project's code: exceptions on (the game reports broken data through them), the
# coroutine names of cmake/web/include.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web/include)

# OpenAL: emscripten's own, on the browser's Web Audio (no download).
add_library(OpenAL::OpenAL INTERFACE IMPORTED GLOBAL)
target_link_options(OpenAL::OpenAL INTERFACE -lopenal)
