# Makes the zip of the Windows build with cpack and checks what it holds.
#   cmake -DCPACK=cpack -DBUILD=DIR -DWORK=DIR [-DENCODERS=ON] -P CheckZip.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CPACK}" --config "${BUILD}/CPackConfig.cmake" -B "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB zips "${WORK}/audio-*.zip")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one audio-*.zip in ${WORK}, found: ${zips}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${zips}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${zips}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(expected_files bin/Audio.dll lib/libAudio.dll.a include/Audio.h bin/audioconv.exe
                   lib/pkgconfig/audio.pc lib/cmake/Audio/AudioConfig.cmake)
if(ENCODERS)
  # The encoder libraries beside the programs, with their licences and note.
  list(APPEND expected_files bin/LAME_ENC.DLL bin/tooLameF.dll
       share/doc/Audio/encoders/README.txt share/doc/Audio/encoders/LAME-COPYING.txt
       share/doc/Audio/encoders/twolame-COPYING.txt)
endif()
foreach(expected IN LISTS expected_files)
  set(found OFF)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^[^/]+/${expected}$")
      set(found ON)
    endif()
  endforeach()
  if(found)
    message(STATUS "ok: the zip holds ${expected}")
  else()
    message(SEND_ERROR "the zip lacks ${expected}:\n${listing}")
  endif()
endforeach()
