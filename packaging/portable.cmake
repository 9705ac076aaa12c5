# The portable build's package: a tarball to unpack anywhere on a glibc
# system, orvim-cli-<version>-linux-<machine>.tar.gz, holding the programs
# in bin/, libjotra in lib/ (where the programs' RUNPATH finds it), the
# manual pages and the completions. What only serves building against the
# support library stays out (portable_contents.cmake).
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME orvim-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME
  orvim-cli-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/portable_contents.cmake)
include(CPack)
