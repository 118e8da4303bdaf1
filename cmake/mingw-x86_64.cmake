# The same sources as a 64-bit Windows build. It exists to run the Windows
# tests where 32-bit programs cannot run (a kernel without 32-bit user mode
# refuses the 32-bit wine loader); the product is the 32-bit DLL.
set(AUDIO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(AUDIO_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
