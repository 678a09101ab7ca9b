# Generates the ranges of letters of UnicodeData.txt into a sorted table, at
# build time, for every target alike (after UpperCaseTable.cmake, which checks
# that the file is there).
set(CODEWIZ_LETTER_TABLE ${CODEWIZ_GENERATED_DIR}/LetterTable.inc)

add_custom_command(
  OUTPUT ${CODEWIZ_LETTER_TABLE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CODEWIZ_UNICODE_DATA} -DOUTPUT=${CODEWIZ_LETTER_TABLE}
          -P ${CMAKE_CURRENT_LIST_DIR}/GenerateLetterTable.cmake
  DEPENDS ${CODEWIZ_UNICODE_DATA} ${CMAKE_CURRENT_LIST_DIR}/GenerateLetterTable.cmake
  COMMENT "Generating the letter table from ${CODEWIZ_UNICODE_DATA}"
  VERBATIM)
set_source_files_properties(${CODEWIZ_LETTER_TABLE} PROPERTIES HEADER_FILE_ONLY ON)
