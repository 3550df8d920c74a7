# Fails when the library exports any symbol but the JNI entry points and the
# stand-in of libX11's XSetIOErrorHandler (the library joins the process's
# global symbol scope when a window opens, so every export stands in for any
# library's symbol of its name), or lacks one the host needs beyond those the
# JVM tests call.
#   cmake -DNM=<nm> -DLIBRARY=<.so> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^.* " "" name "${line}")
  if(NOT name MATCHES "^Java_de_zorvo_zorvovm_" AND NOT name STREQUAL "JNI_OnLoad"
      AND NOT name STREQUAL "XSetIOErrorHandler")
    message(SEND_ERROR "exported: ${name}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
# The storage natives the host's save monitor waits with.
foreach(required Java_de_zorvo_zorvovm_Controller_nativeRequestSave Java_de_zorvo_zorvovm_Controller_nativeGetSaveStatus)
  if(NOT output MATCHES " ${required}\n")
    message(SEND_ERROR "not exported: ${required}")
  endif()
endforeach()
# The watch of the window's display and of the window (a lost one stops the host instead of ending
# it unsaved, or of leaving it without a window).
foreach(method nativePrepare nativeWatch nativeBroken nativeAwaitLoss nativeWatchWindow nativeAwaitGone)
  if(NOT output MATCHES "Java_de_zorvo_zorvovm_DisplayLoss_${method}\n")
    message(SEND_ERROR "not exported: Java_de_zorvo_zorvovm_DisplayLoss_${method}")
  endif()
endforeach()
if(NOT output MATCHES " XSetIOErrorHandler\n")
  message(SEND_ERROR "not exported: XSetIOErrorHandler (AWT's handler would replace the display's watch)")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
# The host's value functions that its command line and window call.
foreach(method nativeGetValuesById nativeSetValuesById nativeStorageToBuffer nativeBufferToStorage
    nativeDescribeValue nativeFormatValue nativeSetValueChecked nativeCheckRawWrite nativeSurveySettings
    nativeImportSettings nativeCheckImportValues nativeSensorResistance nativeIsPlantKnown)
  if(NOT output MATCHES "Java_de_zorvo_zorvovm_Controller_${method}\n")
    message(SEND_ERROR "not exported: Java_de_zorvo_zorvovm_Controller_${method}")
  endif()
endforeach()
message("${count} exports, all JNI entry points but the stand-in of XSetIOErrorHandler")
