# Records the classes that a short run of the host loads into a class-data
# archive that run-host maps at every start, so that the JVM need not load
# and verify them again (a command line run spent about a third of its time
# on that). The run is a console session in held time that uses the value
# commands, the clock, the screen and the card: a console start loads some 280
# classes more than a value command (the console's, the screen's drawing and
# the card's), and from the archive it starts in some 30 ms less of a core;
# a value command on the command line finds its classes there as well. A run
# that fails leaves an empty archive, which the JVM ignores.
#   cmake -DJAVA=... -DOPTIONS=... -DJAR=... -DLIBRARY=... -DDATA=... -DARCHIVE=... -P make_class_archive.cmake
file(REMOVE_RECURSE ${DATA})
file(REMOVE ${ARCHIVE})
file(MAKE_DIRECTORY ${DATA})
set(session ${DATA}/session.txt)
file(WRITE ${session} "get Bedienercode\nlist Language\nset Urlaubsfunktion_Tage=3\nadvance 2s\nsleep 1s
wait until Urlaubsfunktion_Tage = 3 within 2s\nscreen\ntap OK\ncard\nquit\n")
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(
  COMMAND ${JAVA} ${options} -XX:ArchiveClassesAtExit=${ARCHIVE} -Dzorvovm.library=${LIBRARY} -cp ${JAR}
    de.zorvo.zorvovm.Main --headless --speed 0 --data ${DATA}/data
  INPUT_FILE ${session} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result TIMEOUT 120)
file(REMOVE_RECURSE ${DATA})
if(NOT EXISTS ${ARCHIVE})
  file(WRITE ${ARCHIVE} "")
endif()
