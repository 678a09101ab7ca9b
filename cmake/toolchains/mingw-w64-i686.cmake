# 32-bit Windows with Debian's mingw-w64 cross compilers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CODEWIZ_MINGW_TRIPLET i686-w64-mingw32)
set(CODEWIZ_WINDOWS_BITS 32)
# A .def file names the exports as Windows knows them (DllRegisterServer);
# the linker matches them to their __stdcall symbols (_DllRegisterServer@0).
set(CODEWIZ_DLL_LINKER_FLAGS "-Wl,--enable-stdcall-fixup")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
