# One interface target carries the language level and the warnings for every target of the project.
add_library(kalmo_options INTERFACE)
target_compile_features(kalmo_options INTERFACE cxx_std_20)
target_compile_options(kalmo_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
    -Wimplicit-fallthrough)
target_include_directories(kalmo_options INTERFACE ${PROJECT_SOURCE_DIR})

if(WIN32)
    # The narrow (ANSI) forms of the system calls are named explicitly; windows.h brings no min/max macros.
    target_compile_definitions(kalmo_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
    # Linked statically, the programs and RAPI.DLL import only the system's own DLLs: nothing of the compiler's
    # runtime needs to be copied beside them.
    add_link_options(-static)
endif()

option(KALMO_WERROR "Treat warnings as errors" OFF)
if(KALMO_WERROR)
    target_compile_options(kalmo_options INTERFACE -Werror)
endif()

set(KALMO_SANITIZE "" CACHE STRING "Sanitizers for every target: address, thread, or empty")
if(KALMO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(KALMO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KALMO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KALMO_SANITIZE must be address, thread or empty")
endif()
