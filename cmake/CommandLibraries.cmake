# nlohmann-json and CLI11, the header-only libraries of the core (describe
# files) and of the codewiz command, from their Debian packages. Their
# package files name the host's /usr/include, which must not reach a cross
# compiler (it would find the host's C library there): a Windows build takes
# the two libraries' own header directories only, linked into a directory of
# the build tree.
set(CODEWIZ_HOST_PREFIX /usr CACHE PATH
    "Where the host's nlohmann-json and CLI11 packages are (for the Windows builds)")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.11 REQUIRED CONFIG)
  find_package(CLI11 2.1 REQUIRED CONFIG)
  return()
endif()

find_package(nlohmann_json 3.11 REQUIRED CONFIG PATHS ${CODEWIZ_HOST_PREFIX}
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_package(CLI11 2.1 REQUIRED CONFIG PATHS ${CODEWIZ_HOST_PREFIX}
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

set(_codewiz_header_only_dir ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${_codewiz_header_only_dir})
foreach(target_and_directory IN ITEMS "nlohmann_json::nlohmann_json;nlohmann" "CLI11::CLI11;CLI")
  list(GET target_and_directory 0 target)
  list(GET target_and_directory 1 directory)
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(GET include_dirs 0 include_dir)
  file(CREATE_LINK ${include_dir}/${directory} ${_codewiz_header_only_dir}/${directory} SYMBOLIC)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                             ${_codewiz_header_only_dir})
endforeach()
