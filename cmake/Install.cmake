# What `cmake --install` puts under the prefix: the library with its header,
# audioconv, the encoder libraries beside the library, a pkg-config file and
# a CMake package. Every path inside the tree is relative, so an installed
# tree still works after it is copied or moved.
#
# Each file belongs to one of the components, the Debian packages
# (Packaging.cmake): Runtime (the libraries a program loads), Development
# (what a build needs: header, link name, pkg-config, CMake package), Tool
# (audioconv with its manual page and completion) and, on Linux, Python (the
# audioconv module for the system's Python 3).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS Audio EXPORT AudioTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
          NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/Audio.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)

install(TARGETS audioconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tool)

# The Python module, pure Python over the library: in the folder Debian's
# Python 3 searches for every version, where it loads libAudio.so.1 from the
# system's library folder. Only its sources: Python compiles them itself.
if(NOT WIN32)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/audioconv DESTINATION lib/python3/dist-packages
          COMPONENT Python FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
endif()

# The library looks for the encoder libraries in its own directory first.
foreach(encoder IN ITEMS audio_lame_enc audio_bladeenc audio_toolame)
  if(TARGET ${encoder})
    install(TARGETS ${encoder} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
            NAMELINK_COMPONENT Development)
  endif()
endforeach()

# Windows: the encoder DLLs beside Audio.dll and audioconv.exe, where
# LoadLibrary looks first for the programs in bin/, with their licence texts
# and the note on their sources and versions.
if(WIN32 AND TARGET audio_toolame_windows)
  install(FILES ${AUDIO_ENCODER_DLL_DIR}/LAME_ENC.DLL DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT Runtime)
  install(TARGETS audio_toolame_windows LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT Runtime)
  install(DIRECTORY ${AUDIO_ENCODER_DOC_DIR}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/encoders
          COMPONENT Runtime)
endif()

if(NOT WIN32)
  # audioconv carries the conversion code itself and loads only the encoder
  # libraries; it finds them through a run path relative to its own place.
  file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_property(TARGET audioconv PROPERTY INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
endif()

# pkg-config: a tree installed under a system prefix (a package's /usr)
# names its folders plainly, so that pkg-config recognises the system's
# include and library folders; any other tree finds its prefix from the .pc
# file's own place, so that it still works after it is moved. The prefix is
# known only when installing (cpack installs into /usr).
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pc_to_prefix /${pkgconfig_dir} /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
set(AUDIO_PC_PREFIX "@AUDIO_PC_PREFIX@")
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(AUDIO_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(AUDIO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/audio.pc.in ${CMAKE_BINARY_DIR}/audio.pc.in @ONLY)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(AUDIO_PC_PREFIX /usr)
  else()
    set(AUDIO_PC_PREFIX \"\\\${pcfiledir}/${pc_to_prefix}\")
  endif()
  configure_file(\"${CMAKE_BINARY_DIR}/audio.pc.in\" \"${CMAKE_BINARY_DIR}/audio.pc\" @ONLY)
" COMPONENT Development)
install(FILES ${CMAKE_BINARY_DIR}/audio.pc DESTINATION ${pkgconfig_dir} COMPONENT Development)

# find_package(Audio) gives the imported target Audio::Audio.
set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Audio)
install(EXPORT AudioTargets NAMESPACE Audio:: DESTINATION ${cmake_package_dir}
        COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/AudioConfig.cmake.in
  ${CMAKE_BINARY_DIR}/AudioConfig.cmake INSTALL_DESTINATION ${cmake_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/AudioConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/AudioConfig.cmake ${CMAKE_BINARY_DIR}/AudioConfigVersion.cmake
  DESTINATION ${cmake_package_dir} COMPONENT Development)
