# Run by `cmake --install`: writes the desktop entry for the prefix being
# installed to (also one given with --prefix), so that its Exec line names
# the installed launcher. Expects QUORVEL_DATA_SOURCE, QUORVEL_DATA_BINARY,
# QUORVEL_BINDIR and QUORVEL_DATADIR.

foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${QUORVEL_${dir}}")
    set(${dir} "${QUORVEL_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${QUORVEL_${dir}}")
  endif()
endforeach()

# The Exec value: a program path with a reserved character is quoted, with
# " ` $ \ escaped inside the quotes; "%" is doubled; then the backslashes of
# the whole value are escaped once more, as in every string value.
set(exec "${BINDIR}/quorvel-brenlix")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
  string(REPLACE [[\]] [[\\]] exec "${exec}")
  string(REPLACE [["]] [[\"]] exec "${exec}")
  string(REPLACE [[`]] [[\`]] exec "${exec}")
  string(REPLACE [[$]] [[\$]] exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE [[\]] [[\\]] exec "${exec}")
endif()
set(QUORVEL_BRENLIX_DESKTOP_EXEC "${exec}")

# Staged per prefix, so that installs into two prefixes at once do not share a file.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${QUORVEL_DATA_BINARY}/install-${stage}/com.quorvel.brenlix.desktop")
configure_file("${QUORVEL_DATA_SOURCE}/com.quorvel.brenlix.desktop.in" "${entry}" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES "${entry}")
