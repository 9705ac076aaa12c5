# Run by CPack on the staged tree of the portable tarball: removes the
# support library's development files (headers, static libraries, CMake
# package, pkg-config file, libjotra's unversioned link).
file(GLOB_RECURSE staged LIST_DIRECTORIES true
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(path MATCHES "/include$|/lib/cmake$|/lib/pkgconfig$|\\.a$|/libjotra\\.so$")
    file(REMOVE_RECURSE "${path}")
  endif()
endforeach()
