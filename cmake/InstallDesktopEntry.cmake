# Run by `cmake --install`: writes the desktop entry with the path the application is installed at, which is
# known only now (`--prefix` may differ from the configured prefix). Expects ZARVO_DESKTOP_TEMPLATE,
# ZARVO_INSTALL_BINDIR, ZARVO_INSTALL_DATADIR and ZARVO_PROGRAM_NAME; honours DESTDIR like every install rule.

set(program "${CMAKE_INSTALL_PREFIX}/${ZARVO_INSTALL_BINDIR}/${ZARVO_PROGRAM_NAME}")

# Exec holds a quoted argument: the value is first unescaped as a string (\\ is a backslash), then as a quoted
# argument (\" \` \$ \\), and % starts a field code. The backslash goes first, so the later escapes stay single.
set(quoted "${program}")
string(REPLACE "\\" "\\\\\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(ZARVO_DESKTOP_EXEC "\"${quoted}\"")
# TryExec is a plain string.
string(REPLACE "\\" "\\\\" ZARVO_DESKTOP_TRYEXEC "${program}")

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZARVO_INSTALL_DATADIR}/applications/${ZARVO_PROGRAM_NAME}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ZARVO_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
