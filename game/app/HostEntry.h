// The host entry: called once by the host when the native library starts, before the engine
// runs. It makes the application object; the host then drives it through eng::Application.
#pragma once

#include <jni.h>

void tattooStudioHostEntry(JNIEnv* env);
// Destroys the application object (hosts call it at exit; a new entry replaces it too).
void tattooStudioHostExit();
