# orvim_add_program(<name> <entry source> <libraries>... [DESTINATION <dir>]):
# one of the project's programs, linked with the frame of its run (memory
# policy, log), installed into <dir> under the prefix (bin/ unless given)
# with the RUNPATH that finds the project's libraries from there; in
# sanitizer builds, with the leak check's view of third-party leaks.
function(orvim_add_program name entry)
  cmake_parse_arguments(PARSE_ARGV 2 program "" DESTINATION "")
  if(NOT program_DESTINATION)
    set(program_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  file(RELATIVE_PATH libdir "${CMAKE_INSTALL_PREFIX}/${program_DESTINATION}"
    "${CMAKE_INSTALL_FULL_LIBDIR}")
  add_executable(${name} ${entry})
  target_link_libraries(${name}
    PRIVATE ${program_UNPARSED_ARGUMENTS} orvim_program_frame orvim_warnings)
  set_target_properties(${name} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${libdir}")
  install(TARGETS ${name} RUNTIME DESTINATION ${program_DESTINATION})
  if(ORVIM_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/leak_suppressions.cc)
  endif()
endfunction()
