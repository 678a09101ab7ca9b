# Writes one section of a Markdown file as a text file with CR LF line ends:
# from the line that starts with HEADING to the next heading of the same
# level.
#
#   cmake -DINPUT=README.md -DHEADING="## The Windows" -DOUTPUT=README.txt -P TextSection.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" text)
string(FIND "${text}" "\n${HEADING}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${INPUT} has no section '${HEADING}'")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${text}" ${start} -1 section)
string(REGEX MATCH "^[#]+ " level "${HEADING}")
string(LENGTH "${HEADING}" heading_length)
string(SUBSTRING "${section}" ${heading_length} -1 rest)
string(FIND "${rest}" "\n${level}" end)
if(NOT end EQUAL -1)
  math(EXPR end "${end} + ${heading_length} + 1")
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REPLACE "\n" "\r\n" section "${section}")
file(WRITE "${OUTPUT}.tmp" "${section}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
