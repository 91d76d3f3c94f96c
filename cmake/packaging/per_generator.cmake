# Read by cpack once per generator: the installer is named as users expect.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "Larkspan-${CPACK_PACKAGE_VERSION}-setup")
endif()
