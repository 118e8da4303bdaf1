# Cross build of the 32-bit Windows DLL with mingw-w64; tests run under wine.
set(AUDIO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(AUDIO_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Windows promises a 32-bit function only 4-byte stack alignment at a call,
# and hosts built by other compilers call the exports so. The SSE code wants
# 16: every function that needs more realigns its own frame. (GCC turns this
# on with SSE for this target anyway; the build should not rest on that.)
set(CMAKE_C_FLAGS_INIT "-mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-mstackrealign")
