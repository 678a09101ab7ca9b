# Generates the simple upper-case mappings of UnicodeData.txt into a sorted
# table, at build time, for every target alike.
set(CODEWIZ_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(CODEWIZ_UPPER_CASE_TABLE ${CODEWIZ_GENERATED_DIR}/UpperCaseTable.inc)

if(NOT EXISTS ${CODEWIZ_UNICODE_DATA})
  message(FATAL_ERROR "${CODEWIZ_UNICODE_DATA} is missing: install the Debian package unicode-data "
                      "(scripts/install-deps does) or set CODEWIZ_UNICODE_DATA.")
endif()

add_custom_command(
  OUTPUT ${CODEWIZ_UPPER_CASE_TABLE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CODEWIZ_UNICODE_DATA} -DOUTPUT=${CODEWIZ_UPPER_CASE_TABLE}
          -P ${CMAKE_CURRENT_LIST_DIR}/GenerateUpperCaseTable.cmake
  DEPENDS ${CODEWIZ_UNICODE_DATA} ${CMAKE_CURRENT_LIST_DIR}/GenerateUpperCaseTable.cmake
  COMMENT "Generating the upper-case table from ${CODEWIZ_UNICODE_DATA}"
  VERBATIM)
set_source_files_properties(${CODEWIZ_UPPER_CASE_TABLE} PROPERTIES HEADER_FILE_ONLY ON)
