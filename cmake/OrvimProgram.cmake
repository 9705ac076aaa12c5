# orvim_add_program(<name> <entry source> <libraries>...): one of the
# project's programs, linked with the frame of its run (memory policy, log),
# installed into bin/ with the RUNPATH that finds the project's libraries;
# in sanitizer builds, with the leak check's view of third-party leaks.
function(orvim_add_program name entry)
  add_executable(${name} ${entry})
  target_link_libraries(${name}
    PRIVATE ${ARGN} orvim_program_frame orvim_warnings)
  set_target_properties(${name} PROPERTIES
    INSTALL_RPATH "${ORVIM_INSTALL_RPATH}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ORVIM_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/leak_suppressions.cc)
  endif()
endfunction()
