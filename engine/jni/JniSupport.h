// The engine's bridge to Java: the process's Java VM, the current thread's JNI environment, static
// method lookup and Java string conversion. Everything is written against the JDK's <jni.h> only,
// so the same calls run against a real JVM and against JavaStandIn (engine/jni/JavaStandIn.h).
//
// Contract shared by every function here: none of them returns with a Java exception pending on the
// environment it used, so a caller never has to clean up after a helper.
#pragma once

#include <jni.h>

#include <string>

namespace eng::jni {

// Sets the Java VM that currentEnv() attaches to. Not owned: the VM (a real JVM or a stand-in) must
// outlive every use, or be unset with setJavaVM(nullptr) before it goes away. Thread-safe.
void setJavaVM(JavaVM* vm);
// The VM last set, or nullptr.
JavaVM* javaVM();

// The calling thread's JNI environment, valid on this thread only. A thread the VM does not know
// yet is attached on first use and detached again when it ends (threads attached by someone else
// are left alone). Returns nullptr when no VM is set or the VM refuses the thread.
JNIEnv* currentEnv();

// A resolved static method. `classID` is a local reference owned by the caller, who deletes it with
// env->DeleteLocalRef(classID) after the call; `env` belongs to the thread that did the lookup.
struct StaticMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
};

// Finds the static method `methodName` with JNI `signature` (e.g. "(I)V") on the class `className`
// in JNI form ("com/sdk/promolux/PromoluxVantri"), using the current thread's environment. On
// success fills `info` and returns true. On failure returns false with `info` reset to all-null: no
// local reference is left behind and no exception is pending (a lookup error is cleared, not
// reported).
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature);

// The UTF-8 text of a Java string (supplementary characters as 4-byte sequences, an unpaired
// surrogate as U+FFFD). Empty for a null string, a null env or an unreadable string. Does not
// delete the reference `s`.
std::string jstringToUtf8(JNIEnv* env, jstring s);

// Clears a pending Java exception on `env`. Returns true if one was pending.
bool clearPendingException(JNIEnv* env);

}  // namespace eng::jni
