# Fails unless every given Windows program imports only DLLs that come with Windows itself, so that
# the program runs without any DLL beside it.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -P CheckWindowsImports.cmake PROGRAM.exe...

# System DLLs (lower case, without ".dll"); "api-ms-win-*" are the Universal CRT's API sets.
set(system_dlls
  advapi32 bcrypt cfgmgr32 comctl32 comdlg32 d3d9 d3d11 dbghelp dinput8 dwmapi dxgi gdi32 hid imm32
  kernel32 msvcrt ole32 oleaut32 setupapi shell32 shlwapi ucrtbase user32 uxtheme version winmm ws2_32)

if(NOT OBJDUMP)
  set(OBJDUMP x86_64-w64-mingw32-objdump)
endif()

# The programs are the arguments after the script's name.
include(${CMAKE_CURRENT_LIST_DIR}/ScriptPrograms.cmake)
tovrank_script_programs(programs)

set(failed FALSE)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" entries "${dump}")
  if(NOT entries)
    message(FATAL_ERROR "${program}: no imported DLL found (not a Windows program?)")
  endif()
  set(names)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^DLL Name: *" "" name "${entry}")
    string(STRIP "${name}" name)
    list(APPEND names ${name})
    string(TOLOWER "${name}" key)
    string(REGEX REPLACE "\\.dll$" "" key "${key}")
    list(FIND system_dlls "${key}" found)
    if(found EQUAL -1 AND NOT key MATCHES "^api-ms-win-")
      message(SEND_ERROR "${program} imports ${name}, which is not part of Windows")
      set(failed TRUE)
    endif()
  endforeach()
  get_filename_component(file_name ${program} NAME)
  list(JOIN names ", " joined)
  message(STATUS "${file_name}: ${joined}")
endforeach()
if(failed)
  message(FATAL_ERROR "a program needs DLLs beside it: link it statically")
endif()
