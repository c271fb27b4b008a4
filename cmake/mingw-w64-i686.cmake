# The 32-bit Windows program (package g++-mingw-w64-i686-posix), tested under 32-bit
# Wine (wine32 from the i386 architecture).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
set(WINE_LOADER_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# Doubles in SSE2 registers, as on x86-64: with the x87 unit's 80-bit intermediates
# some numbers read from fields, and so some prices, come out one unit in the last
# place off the 64-bit program's. Every processor that runs 32-bit Windows 10 has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
