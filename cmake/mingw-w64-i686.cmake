# Cross-build for 32-bit Windows (i686), the build that is shipped: the host
# is a 32-bit program, and a 32-bit plug-in runs on 32-bit Windows and sees
# the host's files as the host does (file virtualization beside a host under
# Program Files).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
