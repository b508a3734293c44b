find_package(GTest REQUIRED)
include(GoogleTest)

# kovinta_add_gtest(NAME n SOURCES ... LIBS ... LABELS unit|gui|e2e [GUI])
# A GoogleTest executable with our own main (private HOME and XDG folders, a Qt
# application object); every test of it is registered with CTest.
function(kovinta_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE kovinta_gui_test_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE kovinta_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kovinta_options GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
