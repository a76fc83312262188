# Cross-building the Windows programs with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix):
# the posix thread model, so std::thread works; tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CHAT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CHAT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CHAT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CHAT_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CHAT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program that runs from a USB stick: the C++ runtime and winpthreads inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

find_program(CHAT_WINE NAMES wine wine64)
if(CHAT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CHAT_WINE})
endif()
