# Warnings, floating-point settings and link options shared by every target.

if(WIN32)
  set(AUDIO_PLATFORM_LIBS)
else()
  set(AUDIO_PLATFORM_LIBS ${CMAKE_DL_LIBS})
endif()

# Shared libraries refuse undefined symbols, so that a missing one shows at
# link time rather than when a host loads the library. Not with sanitizers:
# their runtimes are linked into programs only, and a shared library leaves
# their symbols to the program that loads it.
if(AUDIO_SANITIZE OR AUDIO_BUILD_FUZZ)
  set(AUDIO_NO_UNDEFINED)
else()
  set(AUDIO_NO_UNDEFINED -Wl,--no-undefined)
endif()

function(audio_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wno-unused-parameter -ffp-contract=off)
  # The optimised build with debug information is the one we ship and
  # profile: at -O3 the filter banks and dot products are unrolled and
  # vectorised, about a sixth less time for an MP3 decode. Without
  # -ffast-math the compiler keeps every sum in its written order, so the
  # output bytes are those of -O2.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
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
    audio_add_version_resource(${target})
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  else()
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
    # The static area libraries are built with default visibility; only a
    # version script keeps their symbols out of the dynamic table. It is made
    # from the module definition so that both builds export the same names.
    set(map ${CMAKE_BINARY_DIR}/Audio.map)
    audio_write_version_script(${PROJECT_SOURCE_DIR}/api/Audio.def ${map})
    target_link_options(${target} PRIVATE ${AUDIO_NO_UNDEFINED} -Wl,--version-script=${map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()

# Writes a linker version script that exports the names of a .def file.
function(audio_write_version_script def_file map_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  file(STRINGS ${def_file} lines)
  set(names)
  set(in_exports OFF)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
      set(in_exports ON)
    elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
      string(APPEND names "    ${CMAKE_MATCH_1};\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${map_file} CONTENT "{\n  global:\n${names}  local:\n    *;\n};\n")
endfunction()

# Gives the DLL a VERSIONINFO resource with the project's version, so that
# Windows shows the same version as audioconv --version.
function(audio_add_version_resource target)
  set(fields)
  foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
    set(value "${PROJECT_VERSION_${part}}")
    if(value STREQUAL "")
      set(value 0)
    endif()
    list(APPEND fields ${value})
  endforeach()
  list(JOIN fields "," AUDIO_VERSION_FIELDS)
  set(AUDIO_VERSION_TEXT "${PROJECT_VERSION}")
  set(rc ${CMAKE_BINARY_DIR}/Audio.rc)
  configure_file(${PROJECT_SOURCE_DIR}/api/Audio.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
