# Records the classes that a short run of the host loads into a class-data
# archive that run-host maps at every start, so that the JVM need not load
# and verify them again (a command line run spent about a third of its time
# on that). A run that fails leaves an empty archive, which the JVM ignores.
#   cmake -DJAVA=... -DOPTIONS=... -DJAR=... -DLIBRARY=... -DDATA=... -DARCHIVE=... -P make_class_archive.cmake
file(REMOVE_RECURSE ${DATA})
file(REMOVE ${ARCHIVE})
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(
  COMMAND ${JAVA} ${options} -XX:ArchiveClassesAtExit=${ARCHIVE} -Dzorvovm.library=${LIBRARY} -cp ${JAR}
    de.zorvo.zorvovm.Main --data ${DATA} --get Bedienercode --list Language
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result TIMEOUT 120)
file(REMOVE_RECURSE ${DATA})
if(NOT EXISTS ${ARCHIVE})
  file(WRITE ${ARCHIVE} "")
endif()
