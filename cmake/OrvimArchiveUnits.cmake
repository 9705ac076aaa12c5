# orvim_archive_units(<dir> <program>): the systemd units of orvim-archive,
# made in <dir>: orvim-archive@.service and orvim-archive-import@.service,
# each from its template and the part they share
# (packaging/systemd/orvim-archive-common.inc), running <program>, and
# orvim-archive@.timer. The installation makes them with the installed
# program's path, the tests with the built one's.
function(orvim_archive_units dir program)
  set(source ${PROJECT_SOURCE_DIR}/packaging/systemd)
  set(common ${source}/orvim-archive-common.inc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${common})
  set(ORVIM_ARCHIVE_PROGRAM ${program})
  set(ORVIM_ARCHIVE_ENV_EXAMPLE
    ${CMAKE_INSTALL_FULL_DOCDIR}/examples/orvim-archive-station.env)
  file(READ ${common} text)
  string(STRIP "${text}" text)
  string(CONFIGURE "${text}" ORVIM_ARCHIVE_SERVICE_COMMON @ONLY)
  foreach(unit orvim-archive@.service orvim-archive-import@.service)
    configure_file(${source}/${unit}.in ${dir}/${unit} @ONLY)
  endforeach()
  configure_file(${source}/orvim-archive@.timer ${dir}/orvim-archive@.timer
    COPYONLY)
endfunction()
