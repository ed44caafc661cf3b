#include "engine/jni/JniSupport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/base/Utf8.h"

namespace eng::jni {
namespace {

// The generation changes with every setJavaVM, so a thread that attached itself to one VM never
// detaches from a later VM that happens to reuse the same address (stand-ins in tests do).
std::mutex gVmMutex;
std::atomic<JavaVM*> gVm{nullptr};
uint64_t gVmGeneration = 0;

// Detaches the thread at its end from the VM that currentEnv() attached it to, if that VM is still
// the one set: a VM that was unset may already be gone.
struct AttachGuard {
  JavaVM* vm = nullptr;
  uint64_t generation = 0;

  ~AttachGuard() {
    if (vm == nullptr) return;
    std::lock_guard lock(gVmMutex);
    if (gVm.load() == vm && gVmGeneration == generation) vm->DetachCurrentThread();
  }
};

thread_local AttachGuard tAttach;

// The JNI version we ask for: the newest that Android and every desktop JDK in use provide.
constexpr jint kJniVersion = JNI_VERSION_1_6;

}  // namespace

void setJavaVM(JavaVM* vm) {
  std::lock_guard lock(gVmMutex);
  gVm.store(vm);
  ++gVmGeneration;
}

JavaVM* javaVM() {
  return gVm.load();
}

JNIEnv* currentEnv() {
  JavaVM* vm = nullptr;
  uint64_t generation = 0;
  {
    std::lock_guard lock(gVmMutex);
    vm = gVm.load();
    generation = gVmGeneration;
  }
  if (vm == nullptr) return nullptr;

  void* env = nullptr;
  const jint status = vm->GetEnv(&env, kJniVersion);
  if (status == JNI_OK) return static_cast<JNIEnv*>(env);
  if (status != JNI_EDETACHED) return nullptr;

  env = nullptr;
  if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK || env == nullptr) return nullptr;
  tAttach.vm = vm;
  tAttach.generation = generation;
  return static_cast<JNIEnv*>(env);
}

bool clearPendingException(JNIEnv* env) {
  if (env == nullptr || !env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature) {
  info = StaticMethodInfo{};
  if (className == nullptr || methodName == nullptr || signature == nullptr) return false;
  JNIEnv* env = currentEnv();
  if (env == nullptr) return false;

  // Calling into the VM with an exception pending is undefined; one left over by other code is
  // dropped here rather than turned into a crash.
  clearPendingException(env);

  jclass cls = env->FindClass(className);
  if (cls == nullptr) {
    clearPendingException(env);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
  if (method == nullptr) {
    clearPendingException(env);
    env->DeleteLocalRef(cls);
    return false;
  }
  info.env = env;
  info.classID = cls;
  info.methodID = method;
  return true;
}

std::string jstringToUtf8(JNIEnv* env, jstring s) {
  if (env == nullptr || s == nullptr) return {};
  // Read the UTF-16 characters rather than the VM's "modified UTF-8", which encodes supplementary
  // characters as two 3-byte halves and NUL as two bytes: neither is valid UTF-8.
  const jsize length = env->GetStringLength(s);
  if (clearPendingException(env) || length <= 0) return {};
  std::vector<jchar> units(static_cast<size_t>(length));
  env->GetStringRegion(s, 0, length, units.data());
  if (clearPendingException(env)) return {};

  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace eng::jni
