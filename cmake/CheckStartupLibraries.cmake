# Fails when a Linux program names one of the given libraries among those the loader opens at start
# (its NEEDED entries): those are opened later, when the program needs them. With HEADLESS_GAME, also
# plays that game headless for one frame (a screenshot into WORK_FOLDER) and fails when the run
# opened any of the libraries or the module LAZY_MODULE.
#   cmake -DREADELF=readelf -DLAZY_LIBRARIES=libcups,libSDL2 [-DLAZY_MODULE=name.so -DHEADLESS_GAME=folder
#         -DWORK_FOLDER=folder] -P CheckStartupLibraries.cmake PROGRAM...

if(NOT READELF)
  set(READELF readelf)
endif()
if(NOT LAZY_LIBRARIES)
  message(FATAL_ERROR "LAZY_LIBRARIES names no library")
endif()
string(REPLACE "," ";" lazy_libraries "${LAZY_LIBRARIES}")

# The programs are the arguments after the script's name.
include(${CMAKE_CURRENT_LIST_DIR}/ScriptPrograms.cmake)
tovrank_script_programs(programs)

set(failed FALSE)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${program} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dump}")
  if(NOT entries)
    message(FATAL_ERROR "${program}: no NEEDED entry found (not a dynamically linked program?)")
  endif()
  set(names)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" name "${entry}")
    list(APPEND names ${name})
    foreach(lazy IN LISTS lazy_libraries)
      if(name MATCHES "^${lazy}[.-]")
        message(SEND_ERROR "${program} loads ${name} at start")
        set(failed TRUE)
      endif()
    endforeach()
  endforeach()
  message(STATUS "${program}: ${names}")

  if(HEADLESS_GAME)
    # The loader names every file it opens when LD_DEBUG=files.
    file(REMOVE_RECURSE ${WORK_FOLDER})
    file(MAKE_DIRECTORY ${WORK_FOLDER})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files XDG_DATA_HOME=${WORK_FOLDER}/data
              XDG_CACHE_HOME=${WORK_FOLDER}/cache ${program} --shot 0 ${WORK_FOLDER}/shot.bmp ${HEADLESS_GAME}
      OUTPUT_QUIET ERROR_VARIABLE loaderLog RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_FOLDER}/shot.bmp)
      message(FATAL_ERROR "${program}: the headless run failed (${status})")
    endif()
    string(REGEX MATCHALL "file=[^ \n]+" opened "${loaderLog}")
    list(REMOVE_DUPLICATES opened)
    foreach(entry IN LISTS opened)
      string(REGEX REPLACE "^file=" "" path "${entry}")
      get_filename_component(name ${path} NAME)
      foreach(lazy IN LISTS lazy_libraries LAZY_MODULE)
        if(name MATCHES "^${lazy}([.-]|$)")
          message(SEND_ERROR "${program} opened ${path} in a headless run")
          set(failed TRUE)
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "a library meant to be opened on first use is loaded at start")
endif()
