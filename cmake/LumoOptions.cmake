# One INTERFACE target carries the compile options every Lumo target shares.
add_library(lumo_options INTERFACE)
target_compile_options(lumo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(LUMO_WERROR)
    target_compile_options(lumo_options INTERFACE -Werror)
endif()
# GCC 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot happen
# (GCC bug 105329); the warning stays on for every other compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(lumo_options INTERFACE -Wno-restrict)
endif()
if(LUMO_SANITIZE)
    target_compile_options(lumo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(lumo_options INTERFACE -fsanitize=address,undefined)
endif()
# Source root on the include path so that includes name the subsystem: "thesaurus/EurovocTree.h".
target_include_directories(lumo_options INTERFACE ${PROJECT_SOURCE_DIR})

# The version for the code that shows it (--version, the about box).
add_library(lumo_version INTERFACE)
target_compile_definitions(lumo_version INTERFACE LUMO_VERSION="${PROJECT_VERSION}")

# UI targets: every string conversion explicit (the windows show CP1250 text).
add_library(lumo_ui_options INTERFACE)
target_link_libraries(lumo_ui_options INTERFACE lumo_options)
target_compile_definitions(lumo_ui_options INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Fuzzing build: every library gets coverage instrumentation and the sanitizers; the fuzz
# targets link libFuzzer's main.
if(LUMO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LUMO_BUILD_FUZZ needs clang (CXX=clang++-14)")
    endif()
    target_compile_options(lumo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined -gline-tables-only)
    target_link_options(lumo_options INTERFACE -fsanitize=address,undefined)
endif()

# lumo_add_library(NAME [SOURCES file...] [EXCLUDE file...])
# One STATIC library per folder: the folder's *.cpp and *.h (or just SOURCES), built with
# lumo_options like every other Lumo target.
function(lumo_add_library name)
    cmake_parse_arguments(L "" "" "SOURCES;EXCLUDE" ${ARGN})
    if(NOT L_SOURCES)
        file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    foreach(file ${L_EXCLUDE})
        list(REMOVE_ITEM L_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    add_library(${name} STATIC ${L_SOURCES})
    target_link_libraries(${name} PUBLIC lumo_options)
endfunction()
