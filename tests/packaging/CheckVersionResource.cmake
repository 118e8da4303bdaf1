# Checks that the DLL carries a version resource with VERSION, both in the
# fixed part (the numbers Windows compares) and in the strings it shows.
#   cmake -DDLL=Audio.dll -DVERSION=X.Y[.Z[.W]] -P CheckVersionResource.cmake
file(READ "${DLL}" image HEX)

# The UTF-16LE bytes of an ASCII text, as lower-case hex.
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# A 16-bit little-endian number as hex.
function(le16_hex value out)
  math(EXPR low "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR high "${value} >> 8" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" low "${low}")
  string(REGEX REPLACE "^0x" "" high "${high}")
  string(LENGTH "${low}" length)
  if(length EQUAL 1)
    set(low "0${low}")
  endif()
  string(LENGTH "${high}" length)
  if(length EQUAL 1)
    set(high "0${high}")
  endif()
  set(${out} "${low}${high}" PARENT_SCOPE)
endfunction()

string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
while(count LESS 4)
  list(APPEND parts 0)
  math(EXPR count "${count} + 1")
endwhile()
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
list(GET parts 3 tweak)
le16_hex(${major} major_hex)
le16_hex(${minor} minor_hex)
le16_hex(${patch} patch_hex)
le16_hex(${tweak} tweak_hex)
set(numbers "${minor_hex}${major_hex}${tweak_hex}${patch_hex}")

set(failures 0)
# VS_FIXEDFILEINFO: signature, structure version, then the file version and
# the product version, each as two 32-bit halves.
string(FIND "${image}" "bd04effe00000100${numbers}${numbers}" at)
if(at EQUAL -1)
  message(SEND_ERROR "no fixed version ${VERSION} (${numbers}) in ${DLL}")
  math(EXPR failures "${failures} + 1")
else()
  message(STATUS "ok: fixed file and product version ${VERSION}")
endif()

utf16_hex("${VERSION}" value)
foreach(key IN ITEMS FileVersion ProductVersion)
  utf16_hex("${key}" name)
  # The key, its terminator, padding to 32 bits, the value and its terminator.
  if(NOT image MATCHES "${name}0000(0000)?${value}0000")
    message(SEND_ERROR "no ${key} \"${VERSION}\" in ${DLL}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "ok: ${key} \"${VERSION}\"")
  endif()
endforeach()
