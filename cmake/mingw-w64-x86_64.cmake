# Cross-build for 64-bit Windows (x86_64): not shipped, built on request only
# (MIMOZABS_WINDOWS_ARCH=x86_64 scripts/build-windows.sh).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
