# Runs one JVM test program under -Xcheck:jni and fails on a non-zero exit,
# on any JNI warning in its output, or when EXPECT (a regular expression) is
# not found in it.
#   cmake -DJAVA=<java> -DOPTIONS=<JVM options> -DCLASSPATH=<a:b> -DMAIN=<class> [-DLIBRARY=<.so>]
#         [-DDATA=<data directory>] [-DARGS=<argument>] [-DEXPECT=<regex>] [-DARCHIVE=<class archive>]
#         -P run_jvm_test.cmake
# With the host launcher's options (OPTIONS: C1 only, the serial collector, ...):
# a test program is a short run; the hosts it starts take them too.
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
set(command ${JAVA} -Xcheck:jni ${options} "-Dzvm.test.jvm.options=${OPTIONS}")
if(DATA)
  list(APPEND command -Dzorvovm.data=${DATA})
endif()
if(LIBRARY)
  list(APPEND command -Dzvm.test.library=${LIBRARY})
endif()
if(ARCHIVE)
  # The program's own start, not the hosts it starts (they map it as the launcher does).
  list(APPEND command -XX:SharedArchiveFile=${ARCHIVE} -Xlog:cds=off -Xlog:cds+dynamic=off)
endif()
list(APPEND command -cp ${CLASSPATH} ${MAIN})
if(DEFINED ARGS)
  list(APPEND command ${ARGS})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output
  TIMEOUT 300)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MAIN} ended with ${result}")
endif()
if(output MATCHES "WARNING in native method|FATAL ERROR in native method|WARNING: JNI|JNI local refs")
  message(FATAL_ERROR "${MAIN}: JNI warning in the output")
endif()
if(DEFINED EXPECT AND NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "${MAIN}: the output lacks \"${EXPECT}\"")
endif()
