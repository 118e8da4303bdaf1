# Shared by the mingw-w64 toolchain files, which set AUDIO_MINGW_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR and AUDIO_WINE_ARCH first.
set(CMAKE_SYSTEM_NAME Windows)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model
# of GCC 12 lacks. Linked statically, it adds no DLL to the imports.
set(CMAKE_C_COMPILER ${AUDIO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AUDIO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${AUDIO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${AUDIO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run under wine, headless, in a prefix of this build tree that
# the runner creates on first use.
get_filename_component(_audio_wine_run ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${_audio_wine_run} --prefix ${CMAKE_BINARY_DIR}/wine-prefix --arch ${AUDIO_WINE_ARCH})
