# The same sources as a 64-bit Windows build: Audio.dll for 64-bit hosts and
# its own zip (audio-VERSION-win64.zip) with 64-bit encoder libraries. It
# also runs the Windows tests where 32-bit programs cannot run (a kernel
# without 32-bit user mode refuses the 32-bit wine loader).
set(AUDIO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(AUDIO_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
