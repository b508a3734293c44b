# Every target of the project links kovinta_options: language level, warnings and
# the Qt strictness defines live here and nowhere else.
option(KOVINTA_WERROR "Treat compiler warnings as errors" OFF)
option(KOVINTA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KOVINTA_FUZZ "Build the libFuzzer targets (Clang only)" OFF)

add_library(kovinta_options INTERFACE)
# Every include names its folder below src/ ("core/messages.h"); generated headers
# (core/version.h) sit in the same tree below the build folder.
target_include_directories(kovinta_options INTERFACE
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
target_compile_features(kovinta_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(kovinta_options INTERFACE -Wall -Wextra
  $<$<BOOL:${KOVINTA_WERROR}>:-Werror>)
target_compile_definitions(kovinta_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER)
if(KOVINTA_SANITIZE)
  target_compile_options(kovinta_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kovinta_options INTERFACE -fsanitize=address,undefined)
endif()
# A fuzz build instruments the whole of every library, so a fuzz target links the
# library that holds its parser and sees the coverage of all it calls; only the
# targets themselves link libFuzzer's main (tests/fuzz). Undefined behaviour stops
# the run, as the sanitizer build does.
if(KOVINTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOVINTA_FUZZ needs Clang with libFuzzer (-DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  target_compile_options(kovinta_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kovinta_options INTERFACE -fsanitize=address,undefined)
endif()

# The person or team behind the Debian package: its Maintainer field, the
# changelog's sign-off and the copyright file's contact. A packager sets their
# own ("-DKOVINTA_MAINTAINER=Name <mail@example.org>").
set(KOVINTA_MAINTAINER "Kovinta developers <kovinta@users.noreply.github.com>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
# Debian's checker refuses a local or malformed address; say so at configure time.
if(NOT KOVINTA_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ .]+>$"
   OR KOVINTA_MAINTAINER MATCHES "@(localhost|localdomain)")
  message(FATAL_ERROR "KOVINTA_MAINTAINER must read \"Name <user@host.domain>\" with a real mail host, "
    "not \"${KOVINTA_MAINTAINER}\"")
endif()
