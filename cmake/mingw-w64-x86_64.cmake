# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, posix-threads
# variant (the win32 variant lacks std::thread). scripts/build-windows builds
# the libraries Debian has no Windows package for into LARKSPAN_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

if(NOT LARKSPAN_WINDOWS_DEPS AND DEFINED ENV{LARKSPAN_WINDOWS_DEPS})
  set(LARKSPAN_WINDOWS_DEPS $ENV{LARKSPAN_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARKSPAN_WINDOWS_DEPS)
# The Qt cross-built by scripts/build-qt-windows (cached outside the checkout).
if(NOT LARKSPAN_WINDOWS_QT AND DEFINED ENV{LARKSPAN_WINDOWS_QT})
  set(LARKSPAN_WINDOWS_QT $ENV{LARKSPAN_WINDOWS_QT})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARKSPAN_WINDOWS_QT)

# Look for libraries and headers only in the MinGW sysroot and our own
# prefix: the host's /usr/include would shadow the Windows headers.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${LARKSPAN_WINDOWS_DEPS} ${LARKSPAN_WINDOWS_QT})
if(LARKSPAN_WINDOWS_QT)
  # moc, rcc and uic of the same Qt version, from the host.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/mingw)
if(LARKSPAN_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${LARKSPAN_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Static C, C++ and thread runtimes: the programs run without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests (and their discovery) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
