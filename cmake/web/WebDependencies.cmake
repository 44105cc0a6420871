# The web build's libraries, built from source by scripts/web_deps.sh into WORKSHOP_WEB_DEPS, given the
# same target names the desktop build gets from find_package, so every module links unchanged.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "WORKSHOP_WEB needs emscripten's toolchain file (use scripts/web.sh)")
endif()
set(WORKSHOP_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Prefix of the web build's libraries")
if(NOT EXISTS "${WORKSHOP_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "the web libraries are missing from ${WORKSHOP_WEB_DEPS}; run scripts/web_deps.sh")
endif()

# Files the web build replaces with its own under engine/platform/web/.
set(WORKSHOP_WEB_REPLACED "engine/platform/web_request.cpp")

# C++ exceptions are used for error results inside some libraries (nlohmann-json's parse errors, the
# filesystem library); emscripten turns them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(_inc "${WORKSHOP_WEB_DEPS}/include")
set(_lib "${WORKSHOP_WEB_DEPS}/lib")
# The desktop finds header-only libraries (glm, nlohmann-json) in /usr/include without naming them;
# the web build has them, and the built libraries' headers, in one folder of its own.
include_directories(SYSTEM "${_inc}")
# emscripten puts its own SDL 1 headers on the system include path; our SDL 2's must come first, so
# the imported libraries' folders are given as plain -I folders.
set(CMAKE_NO_SYSTEM_FROM_IMPORTED ON)

function(_web_lib target)
  cmake_parse_arguments(A "" "" "LIBS;INCLUDES;DEPS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(l IN LISTS A_LIBS)
    list(APPEND libs "${_lib}/${l}")
  endforeach()
  list(APPEND libs ${A_DEPS})
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

_web_lib(ZLIB::ZLIB LIBS libz.a INCLUDES "${_inc}")
_web_lib(PNG::PNG LIBS libpng16.a INCLUDES "${_inc}" DEPS ZLIB::ZLIB)
_web_lib(SQLite::SQLite3 LIBS libsqlite3.a INCLUDES "${_inc}")
_web_lib(OpenSSL::Crypto LIBS libcrypto.a INCLUDES "${_inc}")
_web_lib(OpenSSL::SSL DEPS OpenSSL::Crypto)
# Web requests go through the browser's fetch (engine/platform/web/); nothing links libcurl.
_web_lib(CURL::libcurl)
_web_lib(nlohmann_json::nlohmann_json INCLUDES "${_inc}")
_web_lib(glm::glm INCLUDES "${_inc}")
_web_lib(Freetype::Freetype LIBS libfreetype.a INCLUDES "${_inc}/freetype2")
# SDL's audio code calls JavaScript helpers that emscripten's own SDL port asks for (named in a file: the
# names start with "$", which no shell should see).
_web_lib(SDL2::SDL2 LIBS libSDL2.a INCLUDES "${_inc}/SDL2"
         DEPS "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl_js_functions.json")
_web_lib(PkgConfig::SDL2_MIXER LIBS libSDL2_mixer.a INCLUDES "${_inc}/SDL2" DEPS SDL2::SDL2)
# OpenGL ES 3 is WebGL 2, provided by emscripten's GL library.
_web_lib(PkgConfig::GLESV2 DEPS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
_web_lib(PkgConfig::BULLET LIBS "libBulletCollision.a;libLinearMath.a" INCLUDES "${_inc}/bullet")
# giflib, for the films of the share cards (a build without it writes the cards alone).
if(EXISTS "${_lib}/libgif.a")
  _web_lib(GIF::GIF LIBS libgif.a INCLUDES "${_inc}")
endif()
_web_lib(Threads::Threads)
_web_lib(GTest::gtest LIBS libgtest.a INCLUDES "${_inc}")
_web_lib(GTest::gtest_main LIBS libgtest_main.a DEPS GTest::gtest)
_web_lib(GTest::gmock LIBS libgmock.a DEPS GTest::gtest)
