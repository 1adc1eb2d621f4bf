# Writes the AppStream metainfo file from mirvane.metainfo.xml.in.
#   cmake -DIN=... -DOUT=... -DAPP_ID=... -DVERSION=... [-DHOME_URL=...]
#         [-DSCREENSHOT_URL=...] -P metainfo.cmake
# A home page and a screenshot are listed only when their web address is given:
# AppStream takes a screenshot by web address alone, and the program has no address
# of its own until whoever publishes it names one.
cmake_minimum_required(VERSION 3.25)
set(HOMEPAGE "")
if(HOME_URL)
  set(HOMEPAGE "  <url type=\"homepage\">${HOME_URL}</url>\n")
endif()
set(SCREENSHOTS "")
if(SCREENSHOT_URL)
  string(CONCAT SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>A spiral drawn over the start picture</caption>\n"
    "      <caption xml:lang=\"ja\">最初の絵の上に描いた渦巻き</caption>\n"
    "      <image>${SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${IN} ${OUT} @ONLY)
