# What `cmake --install` of a Windows build puts into the Windows bundle
# (scripts/windows-bundle): the server of the build's bitness in x64\ or x86\;
# from the 64-bit build also codewiz.exe, register.cmd, README.txt (for the
# Windows user who unpacks the bundle) and the licence.
if(CODEWIZ_WINDOWS_BITS EQUAL 64)
  set(server_dir x64)
else()
  set(server_dir x86)
endif()
install(TARGETS Tessimcodewiz RUNTIME DESTINATION ${server_dir}
        ARCHIVE DESTINATION lib COMPONENT Development EXCLUDE_FROM_ALL)

if(CODEWIZ_WINDOWS_BITS EQUAL 64)
  # Notepad of older Windows shows a text file as one line unless its lines
  # end with CR LF.
  configure_file(src/server/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

  # cmd.exe reads its labels reliably only in files with CR LF line ends.
  configure_file(src/server/register.cmd ${CMAKE_BINARY_DIR}/register.cmd @ONLY
                 NEWLINE_STYLE CRLF)

  install(TARGETS codewiz RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
                ${CMAKE_BINARY_DIR}/register.cmd DESTINATION .)
endif()
