# The portable build (ORVIM_PORTABLE): the programs carry the gRPC stack,
# libstdc++, libuuid and libjpeg inside them, taken from the distribution's
# static archives, so that they run on any glibc system; they stay dynamic
# only against glibc and the project's own libjotra.
#
# orvim_portable_imports() makes every imported library of the calling
# directory link its static archive instead of its shared object: the
# archive that sits beside the shared object under the same name
# (libgrpc++.so.1.51.1 -> libgrpc++.a). Imported targets belong to the
# directory that found them, so each directory that calls find_package() or
# pkg_check_modules() for a library of the programs calls this afterwards.
# Outside the portable build it does nothing.
include_guard(GLOBAL)

option(ORVIM_PORTABLE
  "Link the programs statically against all but glibc and libjotra" OFF)

if(ORVIM_PORTABLE)
  if(ORVIM_SANITIZE OR ORVIM_FUZZ)
    message(FATAL_ERROR "ORVIM_PORTABLE does not combine with the sanitizers")
  endif()
  add_link_options(-static-libstdc++ -static-libgcc)
  # The tarball keeps libjotra in lib/, whatever the distribution's layout.
  set(CMAKE_INSTALL_LIBDIR lib)
endif()

# Returns in <out> the static archive of the link item <item> (a shared
# object's path, or "-l<name>"), or nothing when it has none.
function(_orvim_static_archive item out)
  set(archive "")
  if(item MATCHES "^(.*/lib[^/]+)\\.so(\\.[0-9.]+)?$")
    if(EXISTS "${CMAKE_MATCH_1}.a")
      set(archive "${CMAKE_MATCH_1}.a")
    endif()
  elseif(item MATCHES "^-l(.+)$")
    find_library(found NAMES lib${CMAKE_MATCH_1}.a NO_CACHE)
    if(found)
      set(archive "${found}")
    endif()
  endif()
  set(${out} "${archive}" PARENT_SCOPE)
endfunction()

function(orvim_portable_imports)
  if(NOT ORVIM_PORTABLE)
    return()
  endif()
  get_directory_property(targets IMPORTED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      # Libraries found with pkg-config name the shared object or "-l<name>".
      get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
      if(items)
        set(replaced "")
        foreach(item IN LISTS items)
          _orvim_static_archive("${item}" archive)
          if(archive)
            set(item "${archive}")
          endif()
          list(APPEND replaced "${item}")
        endforeach()
        set_target_properties(${target} PROPERTIES
          INTERFACE_LINK_LIBRARIES "${replaced}")
      endif()
    elseif(type MATCHES "^(SHARED|UNKNOWN)_LIBRARY$")
      foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_NONE
                       IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_DEBUG
                       IMPORTED_LOCATION_RELWITHDEBINFO)
        get_target_property(location ${target} ${property})
        if(location)
          _orvim_static_archive("${location}" archive)
          if(archive)
            set_target_properties(${target} PROPERTIES ${property} "${archive}")
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
