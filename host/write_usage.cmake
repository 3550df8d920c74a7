# Writes the host's help (--help) as the host prints it: USAGE in UTF-8, and beside it
# usage-ascii.txt as --ascii or a caller's locale without UTF-8 prints it (made as the latter:
# "--ascii --help" is --ascii's own help). The launcher prints one
# of them itself where a memory limit leaves the JVM too little to start (--help needs no
# controller); the default data directory in it is the launcher's.
#   cmake -DJAVA=... -DJAR=... -DDATA=... -DLOCALE=... -DUSAGE=... -P write_usage.cmake
if(LOCALE)
  # The data directory's name as the launcher's locale reads it.
  set(ENV{LC_ALL} ${LOCALE})
endif()
get_filename_component(folder ${USAGE} DIRECTORY)
foreach(kind utf8 ascii)
  if(kind STREQUAL "utf8")
    set(file ${USAGE})
    set(encoding UTF-8)
  else()
    set(file ${folder}/usage-ascii.txt)
    set(encoding US-ASCII)
  endif()
  execute_process(
    COMMAND ${JAVA} -Dsun.stdout.encoding=${encoding} -Dzorvovm.data.default=${DATA} -cp ${JAR} de.zorvo.zorvovm.Main
      --help
    OUTPUT_FILE ${file}.tmp RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    file(REMOVE ${file}.tmp)
    message(FATAL_ERROR "The host's help could not be written: ${JAVA} ended with ${result}")
  endif()
  file(RENAME ${file}.tmp ${file})
endforeach()
