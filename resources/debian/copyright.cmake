# Writes the package's copyright file in the machine-readable format, with the
# licence text taken from LICENSE, so that the two never differ.
#   cmake -DLICENSE=... -DOUT=... -P copyright.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${LICENSE} licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${licence}")
set(notice "${CMAKE_MATCH_1}")
# The text proper follows the title and the copyright line; in the file each of
# its lines is indented by a space and a blank line is written " .".
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" text "${licence}")
string(STRIP "${text}" text)
string(REPLACE "\n" "\n " text " ${text}")
string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
file(WRITE ${OUT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Mirvane

Files: *
Copyright: ${notice}
License: Expat
${text}
")
