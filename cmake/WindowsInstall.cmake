# What `cmake --install` of a Windows build puts into the Windows bundle
# (scripts/windows-bundle): the server of the build's bitness in x64\ or x86\;
# from the 64-bit build also codewiz.exe, register.cmd and README.txt, the
# README's part about Windows.
if(CODEWIZ_WINDOWS_BITS EQUAL 64)
  set(server_dir x64)
else()
  set(server_dir x86)
endif()
install(TARGETS Tessimcodewiz RUNTIME DESTINATION ${server_dir}
        ARCHIVE DESTINATION lib COMPONENT Development EXCLUDE_FROM_ALL)

if(CODEWIZ_WINDOWS_BITS EQUAL 64)
  set(readme_txt ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(
    OUTPUT ${readme_txt}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md "-DHEADING=## On Windows"
            -DOUTPUT=${readme_txt} -P ${PROJECT_SOURCE_DIR}/cmake/TextSection.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/TextSection.cmake
    COMMENT "Writing README.txt, the README's part about Windows"
    VERBATIM)
  add_custom_target(codewiz_windows_readme ALL DEPENDS ${readme_txt})

  # cmd.exe reads its labels reliably only in files with CR LF line ends.
  configure_file(src/server/register.cmd ${CMAKE_BINARY_DIR}/register.cmd @ONLY
                 NEWLINE_STYLE CRLF)

  install(TARGETS codewiz RUNTIME DESTINATION .)
  install(FILES ${readme_txt} ${CMAKE_BINARY_DIR}/register.cmd DESTINATION .)
endif()
