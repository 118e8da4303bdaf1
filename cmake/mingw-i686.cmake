# Cross build of the 32-bit Windows DLL with mingw-w64; tests run under wine.
set(AUDIO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(AUDIO_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
