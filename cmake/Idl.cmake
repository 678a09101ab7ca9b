# Type libraries and COM headers with widl, for the Windows builds only.
#
#   codewiz_add_idl(<name> <file.idl>)
#
# Runs widl for the bitness of the build (the toolchain file's
# CODEWIZ_WINDOWS_BITS) into ${CMAKE_CURRENT_BINARY_DIR}/idl and sets, in the
# caller's scope:
#   <name>_INCLUDE_DIR  the directory of <name>.h, the C/C++ declarations; add
#                       it as a SYSTEM include directory (COM interfaces have
#                       no virtual destructors, which -Wnon-virtual-dtor flags)
#   <name>_IID_SOURCE   <name>_i.c, the interface and class identifiers, to be
#                       compiled (as C++) into the targets that use them
#   <name>_TYPELIB      <name>.tlb
#   <name>_TYPELIB_RC   a resource script that embeds <name>.tlb as TYPELIB 1,
#                       which LoadTypeLib and RegisterTypeLib find in the DLL
# The IDL file imports the standard IDL files ("oaidl.idl", "ocidl.idl") from
# libwine-dev and importlib("stdole2.tlb") from wine's own type library.
include_guard(GLOBAL)
enable_language(RC)

set(CODEWIZ_IDL_INCLUDE_DIR /usr/include/wine/wine/windows CACHE PATH
    "The standard IDL files (Debian package libwine-dev)")
if(CODEWIZ_WINDOWS_BITS EQUAL 64)
  set(_codewiz_stdole_dir /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(_codewiz_stdole_dir /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()
set(CODEWIZ_IDL_TYPELIB_DIR ${_codewiz_stdole_dir} CACHE PATH
    "Where widl finds stdole2.tlb for importlib (Debian package libwine)")

function(codewiz_add_idl name idl)
  if(NOT CODEWIZ_WIDL OR NOT CODEWIZ_WINDOWS_BITS)
    message(FATAL_ERROR "codewiz_add_idl: configure with a toolchain file of cmake/toolchains")
  endif()
  if(NOT EXISTS ${CODEWIZ_IDL_INCLUDE_DIR}/oaidl.idl)
    message(FATAL_ERROR "codewiz_add_idl: ${CODEWIZ_IDL_INCLUDE_DIR}/oaidl.idl is missing: "
                        "install libwine-dev (scripts/install-deps does)")
  endif()
  cmake_path(ABSOLUTE_PATH idl BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/idl)
  set(header ${dir}/${name}.h)
  set(iid ${dir}/${name}_i.c)
  set(tlb ${dir}/${name}.tlb)
  set(rc ${dir}/${name}_typelib.rc)
  set(widl ${CODEWIZ_WIDL} --win${CODEWIZ_WINDOWS_BITS} -I${CODEWIZ_IDL_INCLUDE_DIR}
           -L${CODEWIZ_IDL_TYPELIB_DIR})
  add_custom_command(
    OUTPUT ${header} ${iid} ${tlb}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${widl} -h -o ${header} ${idl}
    COMMAND ${widl} -u -o ${iid} ${idl}
    COMMAND ${widl} -t -o ${tlb} ${idl}
    DEPENDS ${idl}
    COMMENT "Compiling ${name} with widl (Win${CODEWIZ_WINDOWS_BITS})"
    VERBATIM)
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 TYPELIB \"${tlb}\"\n")
  set_source_files_properties(${iid} PROPERTIES LANGUAGE CXX GENERATED ON)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${tlb})
  set(${name}_INCLUDE_DIR ${dir} PARENT_SCOPE)
  set(${name}_IID_SOURCE ${iid} PARENT_SCOPE)
  set(${name}_TYPELIB ${tlb} PARENT_SCOPE)
  set(${name}_TYPELIB_RC ${rc} PARENT_SCOPE)
endfunction()
