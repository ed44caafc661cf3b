// An in-process Java for hosts without a JVM (headless, desktop, browser, tests). It hands out a
// real JavaVM and real JNIEnv function tables, so bridge code written against <jni.h> runs
// unchanged; the "Java side" is a table of static methods registered by class, name and signature
// and served by C++ handlers.
//
// What it models: classes that have registered methods, their static methods, java.lang.String,
// thrown exceptions, and local, global and weak global references (with local frames). Every other
// JNI function fails the way a VM reports failure (null, 0, JNI_ERR) and is noted in problems();
// no slot of either function table is null, so a stray call cannot crash.
//
// Threads: the thread that constructs the stand-in is attached, like the thread that creates a JVM;
// others attach through the VM (eng::jni::currentEnv does it) and get their own JNIEnv with its own
// pending exception and local references. Handlers and the observer run on the calling thread,
// outside the stand-in's lock, so they may call back into JNI.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace eng::jni {

class JavaStandIn {
 public:
  // A Java value as handlers see it. Arguments: Z → bool; B, C, S, I → int32_t; J → int64_t; F, D →
  // double; a java.lang.String → std::string (UTF-8); a null reference → nullptr; any other object
  // → std::monostate. Results are converted to the method's return type: numbers and bool to any
  // primitive type; std::string to a new Java string for an object return; nullptr or monostate to
  // null. A result that does not fit the return type gives 0/null and is noted in problems().
  using Value =
      std::variant<std::monostate, int32_t, int64_t, double, bool, std::string, std::nullptr_t>;
  using Handler = std::function<Value(const std::vector<Value>& args)>;
  using CallObserver =
      std::function<void(const std::string& className, const std::string& name,
                         const std::string& signature, const std::vector<Value>& args)>;

  // Counts of what the stand-in holds, for leak checks.
  struct Stats {
    size_t localRefs = 0;      // over all threads
    size_t globalRefs = 0;     // global and weak global
    size_t pinnedStrings = 0;  // Get*Chars / GetStringCritical not yet released
    size_t attachedThreads = 0;
  };

  // Attaches the constructing thread. Does not register itself with setJavaVM; the owner does, and
  // the destructor unsets it if it is still the VM set.
  JavaStandIn();
  ~JavaStandIn();
  JavaStandIn(const JavaStandIn&) = delete;
  JavaStandIn& operator=(const JavaStandIn&) = delete;

  // Serves the static method `name` with JNI `signature` on class `className` (JNI form,
  // "com/sdk/promolux/PromoluxVantri"); the class exists from its first method on. Registering the
  // same class, name and signature again replaces the handler; method ids already handed out stay
  // valid. Returns false, registering nothing, for a malformed signature or an empty name.
  bool registerStaticMethod(std::string className, std::string name, std::string signature,
                            Handler handler);

  // Called from inside a handler: when the handler returns, the call ends with a pending Java
  // exception of class `className` (JNI form) carrying `message`, and the handler's result is
  // dropped. A handler that throws a C++ exception gets the same, with its what() as the message.
  // Returns false, doing nothing, when not called from a handler of this stand-in.
  bool throwJavaException(std::string message,
                          std::string className = "java/lang/RuntimeException");

  // Called for every static call that reaches a registered method, before its handler runs. Pass an
  // empty function to stop observing.
  void setCallObserver(CallObserver observer);

  // The VM; valid for the stand-in's lifetime.
  JavaVM* vm();
  // The calling thread's environment if it is attached, otherwise nullptr.
  JNIEnv* env();

  Stats stats() const;
  // Misuses seen since construction (or the last clearProblems), one line each: unsupported JNI
  // functions, stale or wrong-kind references, a call with an exception pending, a call whose
  // Call<Type> form does not match the signature, an env used on another thread. Keeps the first
  // 1000.
  std::vector<std::string> problems() const;
  void clearProblems();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::jni
