# `cpack -G DEB` in the build tree: kovinta_<version>_<arch>.deb with what
# `cmake --install` lays out below /usr. The libraries it needs are found by
# dpkg-shlibdeps (Debian package dpkg-dev); the tools it runs are recommended,
# not required: each kind of link needs only its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kovinta")
set(CPACK_PACKAGE_CONTACT "${KOVINTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVINTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save RuTube videos copied from anywhere on the desktop")
# The control file's synopsis is the summary; this is the text below it.
set(CPACK_PACKAGE_DESCRIPTION
  "Kovinta lives in the tray and watches the clipboard (on X11, and on Wayland
desktops that offer clipboard data control). When a link of the video service
is copied, it puts the link into its window, proposes a file name from the
video's title and downloads the stream with GNU Wget, rtmpdump or ffmpeg.
`kovinta --download LINK` does the same without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-wayland: the window native on Wayland; without it Qt runs it through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wget, rtmpdump, ffmpeg, qt6-wayland")
include(CPack)
