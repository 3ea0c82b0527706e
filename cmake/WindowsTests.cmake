# Tests of the Windows cross build: the test programs run under Wine, one Wine start per program,
# all of them served by one wineserver that lives from the first test to the last; and the shipped
# programs are checked to need no DLL beside them and to be stripped, with a debug file beside them
# that reads their addresses.

set(TOVRANK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Throw-away Wine prefix of the test run")
set(tovrank_wine ${PROJECT_SOURCE_DIR}/cmake/wine.sh ${TOVRANK_WINE_PREFIX})
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${tovrank_wine} run)
endif()

add_test(NAME wine_start COMMAND ${tovrank_wine} start)
add_test(NAME wine_stop COMMAND ${tovrank_wine} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
set(TOVRANK_EMULATOR_FIXTURE wine)

add_test(NAME windows_imports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/CheckWindowsImports.cmake
          $<TARGET_FILE:tovrank> $<TARGET_FILE:tovrank-inspect>)
add_test(NAME windows_debug_files
  COMMAND ${CMAKE_COMMAND} -DTOOL_PREFIX=${TOVRANK_MINGW_PREFIX}- -P ${PROJECT_SOURCE_DIR}/cmake/CheckDebugLink.cmake
          $<TARGET_FILE:tovrank> $<TARGET_FILE:tovrank-inspect>)
