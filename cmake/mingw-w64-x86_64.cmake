# Cross-compiles for 64-bit Windows with MinGW-w64 (the posix-threads flavour of the compilers).
# Executables are linked statically: tovrank.exe needs no DLL beside it, and the test programs run
# under Wine without the compiler's runtime DLLs.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVRANK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVRANK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVRANK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVRANK_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TOVRANK_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOVRANK_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${TOVRANK_MINGW_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${TOVRANK_MINGW_PREFIX}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP ${TOVRANK_MINGW_PREFIX}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TOVRANK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# DWARF 4 rather than the compiler's default 5: Wine's dbghelp reads version 4, so crash reports of
# builds run under Wine name functions and source lines.
foreach(config DEBUG RELWITHDEBINFO)
  set(CMAKE_C_FLAGS_${config}_INIT "-gdwarf-4")
  set(CMAKE_CXX_FLAGS_${config}_INIT "-gdwarf-4")
endforeach()
