# Records the classes that short runs of the host load into a class-data
# archive that run-host maps at every start, so that the JVM need not load
# and verify them again (a command line run spent about a third of its time
# on that). The runs are a console session in held time that uses the value
# commands, the clock, the screen and the card, first on a new data directory
# and then on the one it left (a start on a directory that exists takes other
# paths: its files' stamps, the lambdas that read them), and a value command
# on the command line. Their class lists make one archive of the JDK's classes
# and the host's, lambdas included: an archive recorded at the end of one run
# holds only what that run loaded, and a start that found a lambda missing
# spun its class anew (some 25 ms of a core for a start on an existing
# directory). A run that fails leaves an empty archive, which the JVM ignores.
#   cmake -DJAVA=... -DOPTIONS=... -DJAR=... -DLIBRARY=... -DDATA=... -DARCHIVE=... -P make_class_archive.cmake
file(REMOVE_RECURSE ${DATA})
file(REMOVE ${ARCHIVE})
file(MAKE_DIRECTORY ${DATA})
set(session ${DATA}/session.txt)
file(WRITE ${session} "get Bedienercode\nlist Language\nset Urlaubsfunktion_Tage=3\nadvance 2s\nsleep 1s
wait until Urlaubsfunktion_Tage = 3 within 2s\nscreen\ntap OK\ncard\nquit\n")
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
set(lists)
set(failed FALSE)
foreach(run new existing command)
  if(run STREQUAL "command")
    set(arguments --get Bedienercode)
    set(input /dev/null)
  else()
    set(arguments --headless --speed 0)
    set(input ${session})
  endif()
  execute_process(
    COMMAND ${JAVA} ${options} -XX:DumpLoadedClassList=${DATA}/${run}.classes -Dzorvovm.library=${LIBRARY}
      -cp ${JAR} de.zorvo.zorvovm.Main --data ${DATA}/data ${arguments}
    INPUT_FILE ${input} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0 OR NOT EXISTS ${DATA}/${run}.classes)
    set(failed TRUE)
  endif()
  list(APPEND lists ${DATA}/${run}.classes)
endforeach()
if(NOT failed)
  # Each class once, in the order first seen (a lambda listed twice would be archived twice).
  execute_process(COMMAND awk "!seen[$0]++" ${lists} OUTPUT_FILE ${DATA}/classes RESULT_VARIABLE result)
  if(result EQUAL 0)
    execute_process(
      COMMAND ${JAVA} ${options} -Xshare:dump -XX:SharedClassListFile=${DATA}/classes
        -XX:SharedArchiveFile=${ARCHIVE} -cp ${JAR}
      OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result TIMEOUT 120)
    if(NOT result EQUAL 0)
      file(REMOVE ${ARCHIVE})
    endif()
  endif()
endif()
file(REMOVE_RECURSE ${DATA})
if(NOT EXISTS ${ARCHIVE})
  file(WRITE ${ARCHIVE} "")
endif()
