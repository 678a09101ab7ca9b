# Writes the simple upper-case mappings of UnicodeData.txt (field 12) as runs
# of the C++ initializer {first, last, delta, stride}: every stride-th code
# point from first to last maps to itself plus delta. Stride 2 covers the
# alternating upper/lower pairs of the Latin and Cyrillic extensions.
#
#   cmake -DINPUT=UnicodeData.txt -DOUTPUT=UpperCaseTable.inc -P GenerateUpperCaseTable.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "Usage: cmake -DINPUT=UnicodeData.txt -DOUTPUT=UpperCaseTable.inc -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(field "[^;]*;")
set(mapped_line "^([0-9A-F]+);(${field})${field}${field}${field}${field}${field}${field}${field}${field}${field}${field}([0-9A-F]+);")
# Only lines with an upper-case mapping are of interest; the range lines
# ("<CJK Ideograph, First>" and the like) have none and drop out here.
file(STRINGS "${INPUT}" lines REGEX "${mapped_line}")
if(NOT lines)
  message(FATAL_ERROR "${INPUT} holds no upper-case mappings")
endif()

set(rows "")
set(run_first "")
set(previous_code -1)

macro(append_run)
  # A run of one code point has no stride of its own yet; any serves it.
  if(run_stride EQUAL 0)
    set(run_stride 1)
  endif()
  string(APPEND rows "{0x${run_first_hex}, 0x${run_last_hex}, ${run_delta}, ${run_stride}},\n")
endmacro()

foreach(line IN LISTS lines)
  string(REGEX MATCH "${mapped_line}" _ "${line}")
  set(code_hex "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(upper_hex "${CMAKE_MATCH_3}")
  if(name MATCHES ", First>;$")
    message(FATAL_ERROR "${INPUT}: the range starting at ${code_hex} has a case mapping")
  endif()
  math(EXPR code "0x${code_hex}")
  math(EXPR delta "0x${upper_hex} - ${code}")
  if(code LESS_EQUAL previous_code)
    message(FATAL_ERROR "${INPUT} is not sorted at ${code_hex}")
  endif()
  set(previous_code ${code})

  if(NOT run_first STREQUAL "" AND delta EQUAL run_delta)
    math(EXPR gap "${code} - ${run_last}")
    if(run_stride EQUAL 0 AND gap LESS_EQUAL 2)
      set(run_stride ${gap})
    endif()
    if(gap EQUAL run_stride)
      set(run_last ${code})
      set(run_last_hex ${code_hex})
      continue()
    endif()
  endif()

  if(NOT run_first STREQUAL "")
    append_run()
  endif()
  set(run_first ${code})
  set(run_first_hex ${code_hex})
  set(run_last ${code})
  set(run_last_hex ${code_hex})
  set(run_delta ${delta})
  set(run_stride 0)
endforeach()
append_run()

file(WRITE "${OUTPUT}.tmp"
     "// Generated from UnicodeData.txt by GenerateUpperCaseTable.cmake; do not edit.\n${rows}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
