# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which std::thread and std::jthread need). Programs link statically, so
# they need no DLL beyond Windows' own, and run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BITLOOM_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${BITLOOM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BITLOOM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BITLOOM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BITLOOM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(BITLOOM_WINE NAMES wine64 wine)
if(BITLOOM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BITLOOM_WINE})
endif()
