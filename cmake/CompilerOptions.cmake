# Warnings, floating-point settings and link options shared by every target.

if(WIN32)
  set(AUDIO_PLATFORM_LIBS)
else()
  set(AUDIO_PLATFORM_LIBS ${CMAKE_DL_LIBS})
endif()

function(audio_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wno-unused-parameter -ffp-contract=off)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86" OR (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4))
    # SSE2 arithmetic so that the 32-bit build computes the same values as
    # the 64-bit one (no x87 extended precision).
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()

function(audio_shared_library_options target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "Audio")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/api/Audio.def)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  else()
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
