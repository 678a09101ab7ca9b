# What both Windows toolchains share; each sets CMAKE_SYSTEM_PROCESSOR,
# CODEWIZ_MINGW_TRIPLET, CODEWIZ_WINDOWS_BITS and CODEWIZ_DLL_LINKER_FLAGS
# first. Programs run under wine. The posix-threads compilers: the win32 ones
# of GCC 12 have no std::thread, std::mutex or thread_local support worth the
# name.
set(CMAKE_SYSTEM_NAME Windows)

get_filename_component(_codewiz_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

# The cross compilers and wine are the Windows builds' own Debian packages:
# checked (and, as root, installed) here rather than for every build. Once
# per CMake run: the toolchain file is read again for each compiler check.
if(NOT DEFINED ENV{CODEWIZ_WINDOWS_PACKAGES_CHECKED})
  set(ENV{CODEWIZ_WINDOWS_PACKAGES_CHECKED} 1)
  execute_process(COMMAND "${_codewiz_source_dir}/scripts/install-deps" windows
                  RESULT_VARIABLE _codewiz_install_deps)
  if(NOT _codewiz_install_deps EQUAL 0)
    message(FATAL_ERROR "The Windows builds need the Debian packages above")
  endif()
endif()

set(CMAKE_C_COMPILER ${CODEWIZ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CODEWIZ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CODEWIZ_MINGW_TRIPLET}-windres)
set(CODEWIZ_WIDL ${CODEWIZ_MINGW_TRIPLET}-widl)
set(CODEWIZ_OBJDUMP ${CODEWIZ_MINGW_TRIPLET}-objdump)

# Only the target's own headers and libraries; nothing of the Linux host's
# /usr/include or /usr/lib. Programs (cmake, the generators) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CODEWIZ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so that an EXE or DLL imports
# only Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static ${CODEWIZ_DLL_LINKER_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static ${CODEWIZ_DLL_LINKER_FLAGS}")

# Test programs run in a prefix of their own under the build tree (see
# scripts/wine-run), with the launcher of the target's bitness.
set(CODEWIZ_WINE_RUN "${_codewiz_source_dir}/scripts/wine-run")
set(CODEWIZ_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CODEWIZ_WINE_RUN};--win${CODEWIZ_WINDOWS_BITS};--prefix;${CODEWIZ_WINE_PREFIX}")
