# 64-bit Windows x86-64: the same sources, for running the tests under wine64
# on machines that cannot execute 32-bit x86 code (see scripts/arch.sh).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
