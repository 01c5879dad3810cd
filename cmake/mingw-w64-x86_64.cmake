# Cross build for Windows x86-64 with Debian's mingw-w64 compilers (the POSIX-threads variant,
# which std::thread and friends need). Use with:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(golden_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${golden_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${golden_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${golden_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${golden_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static libgcc, libstdc++ and winpthread: the executables run without any mingw DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
