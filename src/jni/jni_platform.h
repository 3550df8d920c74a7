// The platform object's methods as the JNI binding looked them up, for the
// host components that register themselves with the platform object.
#pragma once

#include <jni.h>

// addPlatformComponent "(Lde/zorvo/zorvovm/platform/PlatformComponent;)V";
// null before the platform start looked it up.
jmethodID Platform_GetAddPlatformComponentMethod();
