# Cross-building for Windows x86-64 with Debian's MinGW-w64 (posix threads: std::thread works).
# MRGT_WINDOWS_QT names the Qt built for Windows (scripts/windows-toolchain.sh makes it);
# it joins the find root, since the root otherwise hides every package outside the
# MinGW sysroot. moc, rcc, uic and lrelease come from the host's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MRGT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/${MRGT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${MRGT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${MRGT_MINGW}-windres)
set(CMAKE_AR           /usr/bin/${MRGT_MINGW}-ar)
set(CMAKE_RANLIB       /usr/bin/${MRGT_MINGW}-ranlib)

if(NOT MRGT_WINDOWS_QT AND DEFINED ENV{MRGT_WINDOWS_QT})
    set(MRGT_WINDOWS_QT $ENV{MRGT_WINDOWS_QT})
endif()
if(NOT MRGT_WINDOWS_QT OR NOT EXISTS ${MRGT_WINDOWS_QT}/lib/cmake/Qt6)
    message(FATAL_ERROR "No Qt for Windows at '${MRGT_WINDOWS_QT}': run `make windows-toolchain`, "
                        "and pass -DMRGT_WINDOWS_QT=<its folder>")
endif()
# Passed on to the test projects try_compile makes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MRGT_WINDOWS_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${MRGT_MINGW} ${MRGT_WINDOWS_QT})
set(CMAKE_PREFIX_PATH ${MRGT_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt tools.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
