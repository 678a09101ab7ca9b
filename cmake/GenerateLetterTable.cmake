# Writes the code points of UnicodeData.txt whose general category is a letter
# (Lu, Ll, Lt, Lm, Lo) as ranges of the C++ initializer {first, last}, adjacent
# code points joined into one range; the range lines ("<CJK Ideograph, First>"
# to "..., Last>") give one range each.
#
#   cmake -DINPUT=UnicodeData.txt -DOUTPUT=LetterTable.inc -P GenerateLetterTable.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "Usage: cmake -DINPUT=UnicodeData.txt -DOUTPUT=LetterTable.inc -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(letter_line "^([0-9A-F]+);([^;]*);L[ultmo];")
file(STRINGS "${INPUT}" lines REGEX "${letter_line}")
if(NOT lines)
  message(FATAL_ERROR "${INPUT} holds no letters")
endif()

set(rows "")
set(range_first "")
set(range_last -2)

foreach(line IN LISTS lines)
  string(REGEX MATCH "${letter_line}" _ "${line}")
  math(EXPR code "0x${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES ", Last>$")
    set(range_last ${code})
    continue()
  endif()
  math(EXPR next "${range_last} + 1")
  if(code EQUAL next)
    set(range_last ${code})
    continue()
  endif()
  if(NOT range_first STREQUAL "")
    math(EXPR last_hex "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND rows "{${range_first_hex}, ${last_hex}},\n")
  endif()
  set(range_first ${code})
  math(EXPR range_first_hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
  set(range_last ${code})
endforeach()
math(EXPR last_hex "${range_last}" OUTPUT_FORMAT HEXADECIMAL)
string(APPEND rows "{${range_first_hex}, ${last_hex}},\n")

file(WRITE "${OUTPUT}.tmp"
     "// Generated from UnicodeData.txt by GenerateLetterTable.cmake; do not edit.\n${rows}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
