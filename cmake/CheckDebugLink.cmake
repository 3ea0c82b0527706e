# Fails unless every given program is stripped and its debug file beside it (PROGRAM.debug, named in
# the program's .gnu_debuglink section) resolves an address of the program to a function and a line.
#   cmake -DTOOL_PREFIX=x86_64-w64-mingw32- -P CheckDebugLink.cmake PROGRAM.exe...

if(NOT DEFINED TOOL_PREFIX)
  set(TOOL_PREFIX x86_64-w64-mingw32-)
endif()
set(objdump ${TOOL_PREFIX}objdump)
set(nm ${TOOL_PREFIX}nm)
set(addr2line ${TOOL_PREFIX}addr2line)

# The programs are the arguments after the script's name.
include(${CMAKE_CURRENT_LIST_DIR}/ScriptPrograms.cmake)
tovrank_script_programs(programs)

function(run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${errors}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

foreach(program IN LISTS programs)
  get_filename_component(file_name ${program} NAME)
  set(debug_file ${program}.debug)
  run_tool(sections ${objdump} -h ${program})
  if(sections MATCHES "\\.debug_info")
    message(FATAL_ERROR "${file_name} still carries its debug information")
  endif()
  if(NOT sections MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "${file_name} names no debug file (.gnu_debuglink)")
  endif()
  if(NOT EXISTS ${debug_file})
    message(FATAL_ERROR "${file_name}: no debug file ${debug_file}")
  endif()

  # The address of the program's `main`, read from the debug file's symbols, must resolve through the
  # stripped program, as an address from a crash report would.
  run_tool(symbols ${nm} ${debug_file})
  if(NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) T main\n")
    message(FATAL_ERROR "${file_name}.debug: no symbol `main`")
  endif()
  set(address 0x${CMAKE_MATCH_2})
  run_tool(resolved ${addr2line} -f -C -e ${program} ${address})
  string(REPLACE "\n" " " resolved "${resolved}")
  string(STRIP "${resolved}" resolved)
  if(NOT resolved MATCHES "^main [^ ]+\\.cpp:[0-9]+")
    message(FATAL_ERROR "${file_name}: ${address} resolves to \"${resolved}\", not to main in a source file")
  endif()
  file(SIZE ${program} program_size)
  file(SIZE ${debug_file} debug_size)
  message(STATUS "${file_name}: ${program_size} bytes, ${file_name}.debug ${debug_size} bytes; ${address} is ${resolved}")
endforeach()
