# 64-bit Windows with Debian's mingw-w64 cross compilers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CODEWIZ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CODEWIZ_WINDOWS_BITS 64)
set(CODEWIZ_DLL_LINKER_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
