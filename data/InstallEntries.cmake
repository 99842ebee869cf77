# Run by `cmake --install`: writes the desktop entry and the session bus's
# service file for the prefix being installed to (also one given with
# --prefix), so that their Exec lines name the installed launcher. Expects
# QUORVEL_DATA_SOURCE, QUORVEL_DATA_BINARY, QUORVEL_BINDIR and QUORVEL_DATADIR.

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
set(program "${BINDIR}/quorvel-brenlix")
set(exec "${program}")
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

# The bus splits its Exec line the way a shell does, after reading the
# backslashes of the file itself: a path with anything but plain characters
# goes in double quotes, and one that would need a backslash is refused.
set(QUORVEL_BRENLIX_INSTALLED_PROGRAM "${program}")
if(NOT program MATCHES "^[A-Za-z0-9/._+-]+$")
  if(program MATCHES "[\"\\$`\n]")
    message(FATAL_ERROR "The session bus's service file cannot name ${program}: "
                        "choose an install prefix without \" \\ $ ` or line breaks.")
  endif()
  set(QUORVEL_BRENLIX_INSTALLED_PROGRAM "\"${program}\"")
endif()

# Staged per prefix, so that installs into two prefixes at once do not share a file.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged "${QUORVEL_DATA_BINARY}/install-${stage}")
configure_file("${QUORVEL_DATA_SOURCE}/com.quorvel.brenlix.desktop.in" "${staged}/com.quorvel.brenlix.desktop" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES "${staged}/com.quorvel.brenlix.desktop")
configure_file("${QUORVEL_DATA_SOURCE}/com.quorvel.brenlix.service.in" "${staged}/com.quorvel.brenlix.service" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/dbus-1/services" TYPE FILE FILES "${staged}/com.quorvel.brenlix.service")
