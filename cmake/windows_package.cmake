# The Windows desktop program as users get it: the Qt and MinGW runtime DLLs
# and the two Qt plugins the window loads beside the program (in the build
# tree, where tests and the window run, and in the installed folder), and
# CPack's zip and per-user NSIS installer of that folder.

# Qt's imported targets (its plugins among them) are seen where Qt is found.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(_runtime_dlls)
foreach(qt_module Core Gui Widgets)
  list(APPEND _runtime_dlls $<TARGET_FILE:Qt6::${qt_module}>)
endforeach()
# Qt's DLLs are built against MinGW's shared C++ runtime, which Debian ships
# with its symbols: stripped copies go beside the program.
set(_mingw_dlls)
set(_mingw_copies)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_path "${_path}" ABSOLUTE)
  if(NOT EXISTS "${_path}")
    message(FATAL_ERROR "MinGW runtime ${dll} not found")
  endif()
  list(APPEND _mingw_dlls "${_path}")
  list(APPEND _mingw_copies "${PROJECT_BINARY_DIR}/bin/${dll}")
endforeach()
set(_platform_plugin $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
set(_style_plugin $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

set(_bin ${PROJECT_BINARY_DIR}/bin)
add_custom_target(larkspan_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_bin}/platforms ${_bin}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_runtime_dlls} ${_mingw_dlls} ${_bin}
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${_mingw_copies}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_platform_plugin} ${_bin}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_style_plugin} ${_bin}/styles
  VERBATIM)
add_dependencies(larkspan larkspan_windows_runtime)

install(FILES ${_runtime_dlls} ${_mingw_copies} DESTINATION ${LARKSPAN_INSTALL_BIN})
install(FILES ${_platform_plugin} DESTINATION ${LARKSPAN_INSTALL_BIN}/platforms)
install(FILES ${_style_plugin} DESTINATION ${LARKSPAN_INSTALL_BIN}/styles)
# The reports' folder, present from the start.
install(DIRECTORY DESTINATION ${LARKSPAN_INSTALL_BIN}/web)

set(CPACK_PACKAGE_NAME Larkspan)
set(CPACK_PACKAGE_VENDOR Brackwater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Larkspan-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Larkspan)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps Tycho Tracker's CUSTOM.ORB current with the NEOCP/PCCP orbits")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_NSIS_PACKAGE_NAME "Larkspan ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Larkspan ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/larkspan.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/larkspan.ico)
# The installer's own script (cmake/packaging/NSIS.template.in): per user.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/packaging)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging/per_generator.cmake)
include(CPack)
