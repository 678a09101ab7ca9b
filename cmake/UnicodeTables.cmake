# Generates the tables that the core reads from UnicodeData.txt, at build time
# and for every target alike: the simple upper-case mappings and the ranges of
# letters, each sorted, into CODEWIZ_GENERATED_DIR; CODEWIZ_UNICODE_TABLES
# lists them.
set(CODEWIZ_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

if(NOT EXISTS ${CODEWIZ_UNICODE_DATA})
  message(FATAL_ERROR "${CODEWIZ_UNICODE_DATA} is missing: install the Debian package unicode-data "
                      "(scripts/install-deps does) or set CODEWIZ_UNICODE_DATA.")
endif()

# Writes ${CODEWIZ_GENERATED_DIR}/NAME.inc with the script GenerateNAME.cmake.
function(codewiz_unicode_table name description)
  set(table ${CODEWIZ_GENERATED_DIR}/${name}.inc)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Generate${name}.cmake)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CODEWIZ_UNICODE_DATA} -DOUTPUT=${table} -P ${generator}
    DEPENDS ${CODEWIZ_UNICODE_DATA} ${generator}
    COMMENT "Generating the ${description} from ${CODEWIZ_UNICODE_DATA}"
    VERBATIM)
  set_source_files_properties(${table} PROPERTIES HEADER_FILE_ONLY ON)
  set(CODEWIZ_UNICODE_TABLES ${CODEWIZ_UNICODE_TABLES} ${table} PARENT_SCOPE)
endfunction()

set(CODEWIZ_UNICODE_TABLES "")

codewiz_unicode_table(UpperCaseTable "upper-case table")
codewiz_unicode_table(LetterTable "letter table")
