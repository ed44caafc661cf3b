/*
 * Plays the part of a Java VM inside the process: it supplies JavaVM and JNIEnv function tables
 * that work on C++ objects and routes static Java calls to registered C++ handlers. Native code
 * attaches its thread, looks up a class and a method id, then calls; invokeStatic checks the call,
 * turns the arguments into Values, runs the handler and converts its answer. Impl holds the shared
 * state behind one mutex, which is released while handlers run. Misuse of JNI is noted as text for
 * problems(). A class and method must be registered before native code looks them up.
 */
#include "engine/jni/JavaStandIn.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/base/Utf8.h"
#include "engine/jni/JniSupport.h"

namespace eng::jni {

// The stand-in's model of a VM, its classes, references and threads. A named namespace, not an
// anonymous one: JavaStandIn::Impl, a class with linkage, holds these, and GCC rightly warns
// (-Wsubobject-linkage) when such a class could differ between translation units, as it could
// once a unity build includes this file into a bigger one.
namespace standin {

using Value = JavaStandIn::Value;
using Impl = JavaStandIn::Impl;

// A bound on problems() so that a host that keeps misusing JNI for hours does not grow without
// limit; the first reports are the useful ones.
constexpr size_t kMaxProblems = 1000;

enum class ObjectKind { Class, String, Throwable };

// A Java object the stand-in models. Shared by every reference to it; freed with the last one (or,
// for classes, with the stand-in).
struct JavaObject {
  ObjectKind kind = ObjectKind::String;
  std::string className;     // Class: its own name; Throwable: the name of its class (JNI form)
  std::vector<jchar> chars;  // String: its UTF-16 text; Throwable: its message
};

// WeakGlobal holds its object through the same shared_ptr as the other kinds, so in this model a
// weak reference keeps its object alive. The kind decides which Delete function may remove the
// reference and whether detaching or popping a frame does.
enum class RefKind { Local, Global, WeakGlobal };

struct ThreadState;

// What a jobject handle points at. The handle is the Ref's address; it is only ever compared and
// looked up, never dereferenced before the lookup succeeds.
struct Ref {
  std::shared_ptr<JavaObject> object;
  RefKind kind = RefKind::Local;
  ThreadState* owner = nullptr;  // local references only
  int frame = 0;                 // local references only: the local frame that holds it
};

struct Method {
  std::string className;
  std::string name;
  std::string signature;
  std::vector<char> params;  // one type code each: Z B C S I J F D, or L for any reference type
  char returns = 'V';        // a type code as above, or V
  JavaStandIn::Handler handler;
};

// A registered class. The references that FindClass returns share its one object, so they count as
// the same object in IsSameObject.
struct JavaClass {
  std::shared_ptr<JavaObject> object;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Method>> methods;  // (name, sig)
};

// The JNIEnv handed to one thread. Only pointers, so that the JNIEnv* the functions receive can be
// turned back into its block (the JNIEnv is the first member of a standard-layout struct).
struct EnvBlock {
  JNIEnv env;
  Impl* impl;
  ThreadState* state;
};
static_assert(std::is_standard_layout_v<EnvBlock>);

// The same arrangement for the JavaVM: implOf casts the JavaVM* back to this block, so vm must
// stay the first member.
struct VmBlock {
  JavaVM vm;
  Impl* impl;
};
static_assert(std::is_standard_layout_v<VmBlock>);

struct ThreadState {
  EnvBlock block{};
  std::thread::id thread;
  // Stays until it is cleared, described or replaced, or the thread detaches. While it is set,
  // invokeStatic refuses to run a call.
  std::shared_ptr<JavaObject> pending;  // the pending exception, if any
  int frame = 0;                        // depth of PushLocalFrame
};

// The copy behind one string pointer handed to native code. One of the two members is filled,
// depending on the encoding asked for, and the address of its buffer is the key in Impl::pinned.
struct PinnedChars {
  std::vector<jchar> utf16;
  std::string utf8;
};

}  // namespace standin

namespace {

using standin::EnvBlock;
using standin::Impl;
using standin::JavaClass;
using standin::JavaObject;
using standin::kMaxProblems;
using standin::Method;
using standin::ObjectKind;
using standin::PinnedChars;
using standin::Ref;
using standin::RefKind;
using standin::ThreadState;
using standin::Value;
using standin::VmBlock;

// The handler call in progress on this thread, so throwJavaException knows where the exception
// goes.
struct CallContext {
  Impl* impl = nullptr;
  // Filled by throwJavaException and moved into the thread's pending exception once the handler
  // has ended.
  std::shared_ptr<JavaObject> thrown;
};
// Points at a CallContext on the stack of invokeStatic while a handler runs, and is null when no
// handler is running on this thread.
thread_local CallContext* tCall = nullptr;

// Declared ahead because Impl::attach installs the native table, while the functions that fill it
// need Impl to be complete.
const JNINativeInterface_* nativeTable();
const JNIInvokeInterface_* invokeTable();

// ---- text --------------------------------------------------------------------------------------

// Accepts standard UTF-8 and the VM's modified UTF-8 (C0 80 for NUL, surrogates as 3-byte halves);
// a malformed byte becomes U+FFFD.
std::vector<jchar> utf8ToUtf16(std::string_view s) {
  std::vector<jchar> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    // The first byte gives the sequence length n and the top bits of cp. n stays 0 for a stray
    // continuation byte and for F8 and above, and the test below then rejects the byte.
    size_t n = 0;
    if (b0 < 0x80) {
      cp = b0, n = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1Fu, n = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0Fu, n = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07u, n = 4;
    }
    // The length is tested before the continuation bytes are read, so a sequence cut off by the
    // end of the text is rejected without reading past it.
    bool ok = n != 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if (ok) {
      // Refuses a value written in more bytes than it needs: C1 81 would give 0x41. C0 80 has cp 0
      // and passes as NUL. Surrogate halves pass too: ED A0 BD gives D83D.
      const bool overlong = (n == 2 && cp < 0x80 && cp != 0) || (n == 3 && cp < 0x800) ||
                            (n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
      ok = !overlong;
    }
    // Moves on by one byte, not n, so that a valid character right after a damaged one is still
    // found. E2 82 at the end of the text gives two U+FFFD.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += n;
    // Splits into a surrogate pair. F0 9F 98 80 gives cp 0x1F600; less 0x10000 that is 0xF600,
    // whose upper bits 0x3D make D83D and whose low ten bits 0x200 make DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<jchar>(cp));
    }
  }
  return out;
}

// Standard UTF-8, as handlers see Java strings.
std::string utf16ToUtf8(const jchar* p, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = p[i];
    // Joins a high half with a low half right behind it: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. The bound on i + 1 is tested before p[i + 1] is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (p[i + 1] - 0xDC00u));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A half without its partner has no standard UTF-8 form.
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

// The VM's modified UTF-8, as GetStringUTFChars returns it.
std::string utf16ToModifiedUtf8(const jchar* p, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A zero byte would end the C string early for the caller, so NUL takes two bytes. The other
    // units are passed on one at a time, so a surrogate pair is not joined as it is in
    // utf16ToUtf8.
    if (p[i] == 0) {
      out += "\xC0\x80";
    } else {
      appendUtf8(out, p[i]);
    }
  }
  return out;
}

// Turns the JNI form of a class name into the form Java prints: java/lang/RuntimeException gives
// java.lang.RuntimeException.
std::string dotted(std::string name) {
  for (char& c : name)
    if (c == '/') c = '.';
  return name;
}

// ---- signatures --------------------------------------------------------------------------------

bool parseType(std::string_view sig, size_t& pos, bool allowVoid, char& code) {
  // Reads one type at pos into code and moves pos past it; on failure pos stays where it was.
  // Classes and arrays both give L, because both travel as a jobject.
  if (pos >= sig.size()) return false;
  const char c = sig[pos];
  switch (c) {
    case 'Z':
    case 'B':
    case 'C':
    case 'S':
    case 'I':
    case 'J':
    case 'F':
    case 'D':
      code = c;
      ++pos;
      return true;
    case 'V':
      // Void is legal as a return type only, so parseSignature allows it for that position alone.
      if (!allowVoid) return false;
      code = c;
      ++pos;
      return true;
    case 'L': {
      const size_t end = sig.find(';', pos);
      // The second test refuses "L;", which has no class name in it.
      if (end == std::string_view::npos || end == pos + 1) return false;
      code = 'L';
      pos = end + 1;
      return true;
    }
    case '[': {
      size_t p = pos;
      while (p < sig.size() && sig[p] == '[') ++p;
      char element = 0;
      if (!parseType(sig, p, false, element)) return false;
      code = 'L';
      pos = p;
      return true;
    }
    default:
      return false;
  }
}

// Splits a whole signature into codes: (ILjava/lang/String;[J)V gives params I, L, L and returns
// V. Text after the return type makes it fail. After a failure params may hold the types read so
// far, so the caller must not use it.
bool parseSignature(std::string_view sig, std::vector<char>& params, char& returns) {
  params.clear();
  if (sig.empty() || sig[0] != '(') return false;
  size_t pos = 1;
  while (pos < sig.size() && sig[pos] != ')') {
    char code = 0;
    if (!parseType(sig, pos, false, code)) return false;
    params.push_back(code);
  }
  if (pos >= sig.size()) return false;
  ++pos;
  return parseType(sig, pos, true, returns) && pos == sig.size();
}

// Names the call for the problem notes. The plain name serves the ..., V and A forms alike, since
// invokeStatic is told only the return code.
const char* callFormName(char code) {
  switch (code) {
    case 'Z':
      return "CallStaticBooleanMethod";
    case 'B':
      return "CallStaticByteMethod";
    case 'C':
      return "CallStaticCharMethod";
    case 'S':
      return "CallStaticShortMethod";
    case 'I':
      return "CallStaticIntMethod";
    case 'J':
      return "CallStaticLongMethod";
    case 'F':
      return "CallStaticFloatMethod";
    case 'D':
      return "CallStaticDoubleMethod";
    case 'L':
      return "CallStaticObjectMethod";
    default:
      return "CallStaticVoidMethod";
  }
}

}  // namespace

// ---- the stand-in's state ----------------------------------------------------------------------

struct JavaStandIn::Impl {
  // Guards the state below, apart from vmBlock, which the constructor sets once. It is not
  // recursive: a function that holds it, directly or through Entry, must not call another that
  // takes it.
  mutable std::mutex mutex;
  VmBlock vmBlock{};
  std::map<std::string, JavaClass> classes;
  // Addresses of the registered methods, so that an id coming from native code can be looked up
  // before it is dereferenced.
  std::unordered_set<const Method*> methodIds;
  // Live references of all kinds and threads, keyed by the Ref's own address. Erasing an entry
  // frees the Ref and gives up its share in the object.
  std::unordered_map<const void*, std::unique_ptr<Ref>> refs;
  std::unordered_map<std::thread::id, std::unique_ptr<ThreadState>> threads;
  // Keyed by the address given to the caller, so a release finds its copy without needing the
  // jstring.
  std::unordered_map<const void*, std::unique_ptr<PinnedChars>> pinned;
  CallObserver observer;
  std::vector<std::string> problems;

  // All below: the caller holds `mutex`.

  void note(std::string text) {
    if (problems.size() < kMaxProblems) problems.push_back(std::move(text));
  }

  // Attaching a thread again returns its existing state, so its JNIEnv, local references and
  // pending exception are kept. A new state gets pointers to this Impl and to itself, which Entry
  // reads back from the JNIEnv.
  ThreadState& attach(std::thread::id id) {
    auto& slot = threads[id];
    if (!slot) {
      slot = std::make_unique<ThreadState>();
      slot->thread = id;
      slot->block.env.functions = nativeTable();
      slot->block.impl = this;
      slot->block.state = slot.get();
    }
    return *slot;
  }

  ThreadState* attached(std::thread::id id) {
    auto it = threads.find(id);
    return it == threads.end() ? nullptr : it->second.get();
  }

  // The local references go first, because their owner pointer would dangle once the ThreadState
  // is erased. Global references stay. The thread's JNIEnv and a pending exception end here; for a
  // thread that is not attached nothing happens.
  void detach(std::thread::id id) {
    auto it = threads.find(id);
    if (it == threads.end()) return;
    ThreadState* ts = it->second.get();
    std::erase_if(refs, [ts](const auto& entry) {
      return entry.second->kind == RefKind::Local && entry.second->owner == ts;
    });
    threads.erase(it);
  }

  // Looks the handle up by address without touching what it points at. Null, deleted and foreign
  // handles all give null, so a caller that treats a null handle differently has to test for it
  // first.
  Ref* resolve(jobject handle) {
    if (handle == nullptr) return nullptr;
    auto it = refs.find(static_cast<const void*>(handle));
    return it == refs.end() ? nullptr : it->second.get();
  }

  // The object behind a non-null handle, noting a handle that is not (or no longer) one of ours.
  std::shared_ptr<JavaObject> objectOf(jobject handle, const char* fn) {
    if (handle == nullptr) return nullptr;
    Ref* ref = resolve(handle);
    if (ref == nullptr) {
      note(std::string(fn) + ": unknown or deleted reference");
      return nullptr;
    }
    return ref->object;
  }

  // Gives null in three cases, each noted once: a null handle, an unknown one, which objectOf has
  // already noted, and an object that is not a string.
  std::shared_ptr<JavaObject> stringOf(jobject handle, const char* fn) {
    auto object = objectOf(handle, fn);
    if (object && object->kind != ObjectKind::String) {
      note(std::string(fn) + ": the reference is not a java.lang.String");
      return nullptr;
    }
    if (!object && handle == nullptr) note(std::string(fn) + ": null string");
    return object;
  }

  // Wraps an object in a new Ref. An empty object gives a null handle, which lets callers pass on
  // a failed objectOf unchecked. owner must be set for Local and is ignored for the other kinds.
  jobject newRef(std::shared_ptr<JavaObject> object, RefKind kind, ThreadState* owner) {
    if (!object) return nullptr;
    auto ref = std::make_unique<Ref>();
    ref->object = std::move(object);
    ref->kind = kind;
    if (kind == RefKind::Local) {
      ref->owner = owner;
      ref->frame = owner->frame;
    }
    // The handle is taken first, since ref is empty once it has been moved into the map.
    auto* handle = reinterpret_cast<jobject>(ref.get());
    refs.emplace(ref.get(), std::move(ref));
    return handle;
  }

  jobject newLocal(ThreadState& ts, std::shared_ptr<JavaObject> object) {
    return newRef(std::move(object), RefKind::Local, &ts);
  }

  jstring newString(ThreadState& ts, std::vector<jchar> chars) {
    auto object = std::make_shared<JavaObject>();
    object->kind = ObjectKind::String;
    object->chars = std::move(chars);
    return static_cast<jstring>(newLocal(ts, std::move(object)));
  }

  static std::shared_ptr<JavaObject> makeThrowable(std::string className,
                                                   std::string_view message) {
    auto object = std::make_shared<JavaObject>();
    object->kind = ObjectKind::Throwable;
    object->className = std::move(className);
    object->chars = utf8ToUtf16(message);
    return object;
  }

  // Replaces an exception that is already pending. className is in JNI form, with slashes.
  void raise(ThreadState& ts, std::string className, std::string_view message) {
    ts.pending = makeThrowable(std::move(className), message);
  }
};

namespace {

// ---- entry into a JNI function -----------------------------------------------------------------

// Locks the stand-in for the duration of one JNI function and finds the calling thread's state.
struct Entry {
  Impl& impl;
  ThreadState& ts;
  // Declared after impl, because members are initialised in the order of declaration and the lock
  // needs impl.mutex.
  std::unique_lock<std::mutex> lock;

  Entry(JNIEnv* env, const char* fn)
      : impl(*reinterpret_cast<EnvBlock*>(env)->impl),
        ts(*reinterpret_cast<EnvBlock*>(env)->state),
        lock(impl.mutex) {
    // Use on the wrong thread is noted, but the call goes on with the state of the thread that
    // owns the env.
    if (ts.thread != std::this_thread::get_id())
      impl.note(std::string(fn) + ": JNIEnv used on a thread it does not belong to");
  }

  // Notes (and reports) a call that the JNI rules forbid while an exception is pending.
  bool exceptionPending(const char* fn) {
    // Reports only; the caller decides what follows. invokeStatic gives up, while FindClass and
    // GetStaticMethodID carry on.
    if (!ts.pending) return false;
    impl.note(std::string(fn) + ": called with a Java exception pending");
    return true;
  }
};

Impl* implOf(JavaVM* vm) {
  return reinterpret_cast<VmBlock*>(vm)->impl;
}

// ---- slots the stand-in does not model ---------------------------------------------------------

void noteUnsupported(JNIEnv* env, size_t slot) {
  if (env == nullptr) return;
  Entry e(env, "JNI");
  e.impl.note("unsupported JNI function (slot " + std::to_string(slot) +
              " of JNINativeInterface_)");
}

// Locks by itself rather than through Entry, which needs a JNIEnv, and the calling thread may not
// have one.
void noteUnsupported(JavaVM* vm, size_t slot) {
  if (vm == nullptr) return;
  Impl* impl = implOf(vm);
  std::lock_guard lock(impl->mutex);
  impl->note("unsupported JNI function (slot " + std::to_string(slot) + " of JNIInvokeInterface_)");
}

// The fallback for a first parameter that is neither a JNIEnv* nor a JavaVM*. Overload resolution
// prefers the plain functions above when they match exactly, so unsupported compiles for other
// types as well.
template <class T>
void noteUnsupported(T, size_t) {}

// The index of a function in the table: its offset divided by the size of a pointer. It relies on
// the table being a plain run of pointers.
#define TS_JNI_SLOT(field) (offsetof(JNINativeInterface_, field) / sizeof(void*))

// Slots whose jint result is a status, where 0 would claim success.
constexpr bool returnsStatus(size_t slot) {
  return slot == TS_JNI_SLOT(RegisterNatives) || slot == TS_JNI_SLOT(UnregisterNatives) ||
         slot == TS_JNI_SLOT(MonitorEnter) || slot == TS_JNI_SLOT(MonitorExit);
}

// Notes the slot, then returns nothing, JNI_ERR or a zero value such as null. jsize is a jint too,
// so the type alone cannot tell a status from a length, which is why returnsStatus goes by slot.
template <size_t Slot, class R, class First>
R unsupported(First first) {
  noteUnsupported(first, Slot);
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, jint> && returnsStatus(Slot)) {
    return JNI_ERR;
  } else {
    return R{};
  }
}

// Takes a slot's function type apart so that call gets exactly that signature. There are two
// specialisations because a function with a trailing ellipsis has a type of its own, which the
// first one does not match.
template <size_t Slot, class F>
struct Unsupported;

template <size_t Slot, class R, class First, class... A>
struct Unsupported<Slot, R (*)(First, A...)> {
  static R JNICALL call(First first, A...) { return unsupported<Slot, R>(first); }
};

template <size_t Slot, class R, class First, class... A>
struct Unsupported<Slot, R (*)(First, A..., ...)> {
  static R JNICALL call(First first, A..., ...) { return unsupported<Slot, R>(first); }
};

// Converts to the failing function of whatever slot type it initialises, so a table can be filled
// slot by slot without naming the slots (and whatever a newer <jni.h> adds is covered too).
template <size_t Slot>
struct SlotFiller {
  template <class F>
  operator F() const {
    return &Unsupported<Slot, F>::call;
  }
};

template <class Table, size_t Reserved, size_t... I>
Table filledTable(std::index_sequence<I...>) {
  // Ties the number of initialisers to the size of the table, so a table that holds anything of
  // another size than a pointer fails to build instead of being filled out of step.
  static_assert(sizeof(Table) == (Reserved + sizeof...(I)) * sizeof(void*));
  if constexpr (Reserved == 4) {
    return Table{nullptr, nullptr, nullptr, nullptr, SlotFiller<Reserved + I>{}...};
  } else {
    static_assert(Reserved == 3);
    return Table{nullptr, nullptr, nullptr, SlotFiller<Reserved + I>{}...};
  }
}

template <class Table, size_t Reserved>
Table filledTable() {
  return filledTable<Table, Reserved>(
      std::make_index_sequence<sizeof(Table) / sizeof(void*) - Reserved>());
}

// ---- version, classes, methods -----------------------------------------------------------------

constexpr jint kVersion = JNI_VERSION_1_8;

bool supportedVersion(jint v) {
  return v == JNI_VERSION_1_1 || v == JNI_VERSION_1_2 || v == JNI_VERSION_1_4 ||
         v == JNI_VERSION_1_6 || v == JNI_VERSION_1_8;
}

jint JNICALL getVersion(JNIEnv*) {
  return kVersion;
}

// Finds registered classes only, by their slash form; another name leaves NoClassDefFoundError
// pending and returns null. A successful call makes a new local reference.
jclass JNICALL findClass(JNIEnv* env, const char* name) {
  Entry e(env, "FindClass");
  e.exceptionPending("FindClass");
  const std::string key = name ? name : "";
  auto it = e.impl.classes.find(key);
  if (it == e.impl.classes.end()) {
    e.impl.raise(e.ts, "java/lang/NoClassDefFoundError", key);
    return nullptr;
  }
  return static_cast<jclass>(e.impl.newLocal(e.ts, it->second.object));
}

// The id is the address of the Method, found by the exact text of name and signature. Failure
// raises NoSuchMethodError; a bad class reference is noted as well.
jmethodID JNICALL getStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
  Entry e(env, "GetStaticMethodID");
  e.exceptionPending("GetStaticMethodID");
  auto object = e.impl.objectOf(cls, "GetStaticMethodID");
  if (!object || object->kind != ObjectKind::Class || name == nullptr || sig == nullptr) {
    if (!object || object->kind != ObjectKind::Class)
      e.impl.note("GetStaticMethodID: the class reference is not a class");
    e.impl.raise(e.ts, "java/lang/NoSuchMethodError", name ? name : "");
    return nullptr;
  }
  // The entry is there: a Class object is made only by registerStaticMethod, which puts it in this
  // map under the same name, and entries are not removed.
  JavaClass& javaClass = e.impl.classes.at(object->className);
  auto it = javaClass.methods.find({name, sig});
  if (it == javaClass.methods.end()) {
    e.impl.raise(e.ts, "java/lang/NoSuchMethodError", name);
    return nullptr;
  }
  return reinterpret_cast<jmethodID>(it->second.get());
}

// ---- static calls ------------------------------------------------------------------------------

Value toValue(Impl& impl, char type, const jvalue& v) {
  switch (type) {
    case 'Z':
      return v.z != JNI_FALSE;
    case 'B':
      return int32_t{v.b};
    case 'C':
      return int32_t{v.c};
    case 'S':
      return int32_t{v.s};
    case 'I':
      return int32_t{v.i};
    case 'J':
      return int64_t{v.j};
    case 'F':
      return double{v.f};
    case 'D':
      return v.d;
    default: {
      if (v.l == nullptr) return nullptr;
      auto object = impl.objectOf(v.l, "CallStatic<Type>Method argument");
      if (object && object->kind == ObjectKind::String)
        return utf16ToUtf8(object->chars.data(), object->chars.size());
      return std::monostate{};
    }
  }
}

// Converts a double without the undefined behaviour of an out-of-range cast: NaN gives 0, 300.0 as
// jbyte gives 127, -5.0 as jchar gives 0, and 2.9 as jint gives 2.
template <class T>
T clampedIntegral(double d) {
  if (std::isnan(d)) return 0;
  constexpr auto lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr auto hi = static_cast<double>(std::numeric_limits<T>::max());
  if (d <= lo) return std::numeric_limits<T>::min();
  // For jlong, hi rounds up to 2^63, one more than the maximum. The test must be >= so that a d of
  // exactly 2^63 does not reach the cast.
  if (d >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}

// The handler's result as the method's return type; false when it cannot be one.
bool toJvalue(Impl& impl, ThreadState& ts, char type, const Value& value, jvalue& out) {
  // A void method accepts whatever the handler answered and drops it.
  if (type == 'V') return true;
  if (type == 'L') {
    if (const auto* s = std::get_if<std::string>(&value)) {
      out.l = impl.newString(ts, utf8ToUtf16(*s));
      return true;
    }
    // Leaves out.l as the caller zeroed it, so the Java result is null. A number or bool is
    // refused for a reference return.
    return std::holds_alternative<std::nullptr_t>(value) ||
           std::holds_alternative<std::monostate>(value);
  }
  // Integers stay in n so that a large 64-bit value is not rounded through a double. d is filled
  // from n as well, for the F and D returns.
  double d = 0;
  int64_t n = 0;
  bool isInteger = true;
  if (const auto* b = std::get_if<bool>(&value)) {
    n = *b ? 1 : 0;
  } else if (const auto* i = std::get_if<int32_t>(&value)) {
    n = *i;
  } else if (const auto* l = std::get_if<int64_t>(&value)) {
    n = *l;
  } else if (const auto* f = std::get_if<double>(&value)) {
    d = *f;
    isInteger = false;
  } else {
    return false;
  }
  if (isInteger) d = static_cast<double>(n);
  switch (type) {
    case 'Z':
      out.z = (isInteger ? n != 0 : d != 0) ? JNI_TRUE : JNI_FALSE;
      break;
    // In the narrow types an integer keeps its low bits while a double is clamped: as jbyte,
    // int32_t 300 gives 44 and double 300.0 gives 127.
    case 'B':
      out.b = isInteger ? static_cast<jbyte>(n) : clampedIntegral<jbyte>(d);
      break;
    case 'C':
      out.c = isInteger ? static_cast<jchar>(n) : clampedIntegral<jchar>(d);
      break;
    case 'S':
      out.s = isInteger ? static_cast<jshort>(n) : clampedIntegral<jshort>(d);
      break;
    case 'I':
      out.i = isInteger ? static_cast<jint>(n) : clampedIntegral<jint>(d);
      break;
    case 'J':
      out.j = isInteger ? static_cast<jlong>(n) : clampedIntegral<jlong>(d);
      break;
    case 'F':
      out.f = static_cast<jfloat>(d);
      break;
    case 'D':
      out.d = d;
      break;
    default:
      return false;
  }
  return true;
}

// One static call, whichever of the three forms it came through: `va` for ... and V, `array` for A.
jvalue invokeStatic(JNIEnv* env, jclass cls, jmethodID id, char form, va_list* va,
                    const jvalue* array) {
  // Zeroed as bytes, so that each early return below hands back 0, false or null, whatever the
  // method's type.
  jvalue result;
  std::memset(&result, 0, sizeof result);
  const char* fn = callFormName(form);

  // Copied out under the lock and used after its release, so a handler or observer replaced
  // meanwhile by another thread does not disturb this call. The method's name and signature can be
  // read unlocked because they do not change after registration.
  JavaStandIn::Handler handler;
  JavaStandIn::CallObserver observer;
  std::vector<Value> args;
  const Method* method = nullptr;
  Impl* impl = nullptr;
  {
    Entry e(env, fn);
    impl = &e.impl;
    if (e.exceptionPending(fn)) return result;
    auto object = e.impl.objectOf(cls, fn);
    const auto* candidate = reinterpret_cast<const Method*>(id);
    if (!object || object->kind != ObjectKind::Class) {
      e.impl.note(std::string(fn) + ": the class reference is not a class");
      return result;
    }
    // The set is asked by address alone, so a wild id is caught before candidate is dereferenced.
    if (id == nullptr || !e.impl.methodIds.contains(candidate)) {
      e.impl.note(std::string(fn) + ": unknown method id");
      return result;
    }
    method = candidate;
    if (method->className != object->className) {
      e.impl.note(std::string(fn) + ": " + method->name + " is not a method of " +
                  object->className);
      return result;
    }
    if (method->returns != form) {
      e.impl.note(std::string(fn) + ": " + method->name + method->signature +
                  " does not return that type");
      return result;
    }
    // Both are null only when the A form was given no array, which is fine for a method without
    // parameters.
    if (array == nullptr && va == nullptr && !method->params.empty()) {
      e.impl.note(std::string(fn) + "A: null argument array");
      return result;
    }
    // The registered signature decides what is read, because a variadic call carries no types. The
    // native caller must pass the types the signature names.
    args.reserve(method->params.size());
    for (size_t i = 0; i < method->params.size(); ++i) {
      const char type = method->params[i];
      jvalue v;
      std::memset(&v, 0, sizeof v);
      if (array != nullptr) {
        v = array[i];
      } else {
        // Through ... every integral type narrower than int arrives as int and float as double.
        switch (type) {
          case 'Z':
            v.z = static_cast<jboolean>(va_arg(*va, int));
            break;
          case 'B':
            v.b = static_cast<jbyte>(va_arg(*va, int));
            break;
          case 'C':
            v.c = static_cast<jchar>(va_arg(*va, int));
            break;
          case 'S':
            v.s = static_cast<jshort>(va_arg(*va, int));
            break;
          case 'I':
            v.i = va_arg(*va, jint);
            break;
          case 'J':
            v.j = va_arg(*va, jlong);
            break;
          case 'F':
            v.f = static_cast<jfloat>(va_arg(*va, double));
            break;
          case 'D':
            v.d = va_arg(*va, double);
            break;
          default:
            v.l = va_arg(*va, jobject);
            break;
        }
      }
      args.push_back(toValue(e.impl, type, v));
    }
    handler = method->handler;
    observer = e.impl.observer;
  }

  // The observer and the handler run unlocked: they may call into JNI themselves.
  if (observer) observer(method->className, method->name, method->signature, args);
  CallContext context{impl, nullptr};
  // Saved because a handler may make static calls through JNI, which run another handler on this
  // thread; afterwards the outer handler needs its own context back.
  CallContext* outer = tCall;
  tCall = &context;
  Value value;
  std::string failure;
  try {
    if (handler) value = handler(args);
  } catch (const std::exception& ex) {
    failure = ex.what();
    // An empty text would count as no failure further down, so an exception without one gets a
    // default.
    if (failure.empty()) failure = "exception in a stand-in handler";
  } catch (...) {
    failure = "exception in a stand-in handler";
  }
  tCall = outer;

  // Takes the lock again for the result. An exception set through throwJavaException wins over a
  // C++ one, and either discards the handler's value.
  Entry e(env, fn);
  if (!failure.empty() && !context.thrown)
    context.thrown = Impl::makeThrowable("java/lang/RuntimeException", failure);
  if (context.thrown) {
    e.ts.pending = std::move(context.thrown);
    return result;
  }
  if (!toJvalue(e.impl, e.ts, method->returns, value, result)) {
    e.impl.note(std::string(fn) + ": the handler of " + method->name + method->signature +
                " answered a value of another type");
    std::memset(&result, 0, sizeof result);
  }
  return result;
}

// Maps a type code to the C return type of the Call functions and to the jvalue member that holds
// it, so three templates can serve all return types.
template <char Code>
struct JType;
template <>
struct JType<'Z'> {
  using T = jboolean;
  static T get(const jvalue& v) { return v.z; }
};
template <>
struct JType<'B'> {
  using T = jbyte;
  static T get(const jvalue& v) { return v.b; }
};
template <>
struct JType<'C'> {
  using T = jchar;
  static T get(const jvalue& v) { return v.c; }
};
template <>
struct JType<'S'> {
  using T = jshort;
  static T get(const jvalue& v) { return v.s; }
};
template <>
struct JType<'I'> {
  using T = jint;
  static T get(const jvalue& v) { return v.i; }
};
template <>
struct JType<'J'> {
  using T = jlong;
  static T get(const jvalue& v) { return v.j; }
};
template <>
struct JType<'F'> {
  using T = jfloat;
  static T get(const jvalue& v) { return v.f; }
};
template <>
struct JType<'D'> {
  using T = jdouble;
  static T get(const jvalue& v) { return v.d; }
};
template <>
struct JType<'L'> {
  using T = jobject;
  static T get(const jvalue& v) { return v.l; }
};
// get returns void, so the templates' return statements compile for the void calls too.
template <>
struct JType<'V'> {
  using T = void;
  static void get(const jvalue&) {}
};

// A null args is passed on as it is; invokeStatic judges it, since it knows whether the method has
// parameters.
template <char Code>
typename JType<Code>::T JNICALL callStaticA(JNIEnv* env, jclass cls, jmethodID id,
                                            const jvalue* args) {
  return JType<Code>::get(invokeStatic(env, cls, id, Code, nullptr, args));
}

template <char Code>
typename JType<Code>::T JNICALL callStaticV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  // A va_list parameter may be an array type adjusted to a pointer; a copy is a real va_list.
  va_list copy;
  va_copy(copy, args);
  // Kept in r because va_end has to run before the return.
  const jvalue r = invokeStatic(env, cls, id, Code, &copy, nullptr);
  va_end(copy);
  return JType<Code>::get(r);
}

template <char Code>
typename JType<Code>::T JNICALL callStatic(JNIEnv* env, jclass cls, jmethodID id, ...) {
  va_list args;
  va_start(args, id);
  const jvalue r = invokeStatic(env, cls, id, Code, &args, nullptr);
  va_end(args);
  return JType<Code>::get(r);
}

// ---- exceptions --------------------------------------------------------------------------------

jint JNICALL throwObject(JNIEnv* env, jthrowable obj) {
  Entry e(env, "Throw");
  auto object = e.impl.objectOf(obj, "Throw");
  if (!object || object->kind != ObjectKind::Throwable) {
    e.impl.note("Throw: the reference is not a throwable");
    return JNI_ERR;
  }
  // The object is shared, so the exception stays pending even after obj is deleted.
  e.ts.pending = std::move(object);
  return JNI_OK;
}

// The class lends only its name: raise builds the throwable, and a null message becomes an empty
// one.
jint JNICALL throwNew(JNIEnv* env, jclass cls, const char* message) {
  Entry e(env, "ThrowNew");
  auto object = e.impl.objectOf(cls, "ThrowNew");
  if (!object || object->kind != ObjectKind::Class) {
    e.impl.note("ThrowNew: the class reference is not a class");
    return JNI_ERR;
  }
  e.impl.raise(e.ts, object->className, message ? message : "");
  return JNI_OK;
}

// Returns null when nothing is pending, because newRef gives null for an empty object. Otherwise a
// call makes a new local reference and leaves the exception pending.
jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
  Entry e(env, "ExceptionOccurred");
  return static_cast<jthrowable>(e.impl.newLocal(e.ts, e.ts.pending));
}

void JNICALL exceptionDescribe(JNIEnv* env) {
  Entry e(env, "ExceptionDescribe");
  if (!e.ts.pending) return;
  const std::string message = utf16ToUtf8(e.ts.pending->chars.data(), e.ts.pending->chars.size());
  std::fprintf(stderr, "Exception in the Java stand-in: %s: %s\n",
               dotted(e.ts.pending->className).c_str(), message.c_str());
  // Like the VM's, describing an exception also clears it.
  e.ts.pending.reset();
}

void JNICALL exceptionClear(JNIEnv* env) {
  Entry e(env, "ExceptionClear");
  e.ts.pending.reset();
}

jboolean JNICALL exceptionCheck(JNIEnv* env) {
  Entry e(env, "ExceptionCheck");
  return e.ts.pending ? JNI_TRUE : JNI_FALSE;
}

// Does without Entry, so neither the env nor the mutex is needed to print the message.
[[noreturn]] void JNICALL fatalError(JNIEnv*, const char* message) {
  // The caller does not expect to continue; the VM aborts here too.
  std::fprintf(stderr, "FATAL ERROR in native method: %s\n", message ? message : "");
  std::abort();
}

// ---- references --------------------------------------------------------------------------------

jint JNICALL pushLocalFrame(JNIEnv* env, jint capacity) {
  Entry e(env, "PushLocalFrame");
  if (capacity < 0) return JNI_ERR;
  // A frame is just a depth number. References made from now on carry it, which is how
  // PopLocalFrame finds them; capacity sets no limit.
  ++e.ts.frame;
  return JNI_OK;
}

jobject JNICALL popLocalFrame(JNIEnv* env, jobject keep) {
  Entry e(env, "PopLocalFrame");
  if (e.ts.frame == 0) {
    e.impl.note("PopLocalFrame: no local frame was pushed");
    return nullptr;
  }
  // Resolved before the erase, since keep may belong to the frame that goes. The shared_ptr holds
  // the object until it gets its new reference.
  auto kept = e.impl.objectOf(keep, "PopLocalFrame");
  ThreadState* ts = &e.ts;
  const int frame = ts->frame;
  // With frame 2 on top, this thread's references numbered 2 go and those numbered 0 and 1 stay.
  // Global references have frame 0 too, but the test of kind already leaves them out.
  std::erase_if(e.impl.refs, [ts, frame](const auto& entry) {
    const Ref& ref = *entry.second;
    return ref.kind == RefKind::Local && ref.owner == ts && ref.frame >= frame;
  });
  // Lowered before newLocal, so that the kept reference belongs to the surrounding frame. A null
  // keep gives null.
  --ts->frame;
  return e.impl.newLocal(*ts, std::move(kept));
}

jint JNICALL ensureLocalCapacity(JNIEnv*, jint capacity) {
  return capacity < 0 ? JNI_ERR : JNI_OK;
}

// Takes a reference of whatever kind, so it can make a local one from a global; a null or unknown
// handle gives null.
jobject JNICALL newLocalRef(JNIEnv* env, jobject ref) {
  Entry e(env, "NewLocalRef");
  return e.impl.newLocal(e.ts, e.impl.objectOf(ref, "NewLocalRef"));
}

jobject JNICALL newGlobalRef(JNIEnv* env, jobject ref) {
  Entry e(env, "NewGlobalRef");
  return e.impl.newRef(e.impl.objectOf(ref, "NewGlobalRef"), RefKind::Global, nullptr);
}

jweak JNICALL newWeakGlobalRef(JNIEnv* env, jobject ref) {
  Entry e(env, "NewWeakGlobalRef");
  return e.impl.newRef(e.impl.objectOf(ref, "NewWeakGlobalRef"), RefKind::WeakGlobal, nullptr);
}

// Shared by the three Delete functions. Null is ignored. A reference of another kind is noted and
// kept, while another thread's local reference is noted and still deleted.
void deleteRef(JNIEnv* env, jobject handle, RefKind kind, const char* fn) {
  if (handle == nullptr) return;
  Entry e(env, fn);
  Ref* ref = e.impl.resolve(handle);
  if (ref == nullptr) {
    e.impl.note(std::string(fn) + ": unknown or already deleted reference");
    return;
  }
  if (ref->kind != kind) {
    e.impl.note(std::string(fn) + ": the reference is of another kind");
    return;
  }
  if (kind == RefKind::Local && ref->owner != &e.ts)
    e.impl.note(std::string(fn) + ": the local reference belongs to another thread");
  e.impl.refs.erase(ref);
}

void JNICALL deleteLocalRef(JNIEnv* env, jobject ref) {
  deleteRef(env, ref, RefKind::Local, "DeleteLocalRef");
}

void JNICALL deleteGlobalRef(JNIEnv* env, jobject ref) {
  deleteRef(env, ref, RefKind::Global, "DeleteGlobalRef");
}

void JNICALL deleteWeakGlobalRef(JNIEnv* env, jweak ref) {
  deleteRef(env, ref, RefKind::WeakGlobal, "DeleteWeakGlobalRef");
}

// Compares objects, not handles: a local and a global reference to one string are the same, two
// strings made separately from equal text are not, and two nulls are.
jboolean JNICALL isSameObject(JNIEnv* env, jobject a, jobject b) {
  Entry e(env, "IsSameObject");
  return e.impl.objectOf(a, "IsSameObject") == e.impl.objectOf(b, "IsSameObject") ? JNI_TRUE
                                                                                  : JNI_FALSE;
}

jobjectRefType JNICALL getObjectRefType(JNIEnv* env, jobject handle) {
  Entry e(env, "GetObjectRefType");
  // Uses resolve, not objectOf, so asking about a dead handle leaves no note.
  const Ref* ref = e.impl.resolve(handle);
  if (ref == nullptr) return JNIInvalidRefType;
  switch (ref->kind) {
    case RefKind::Local:
      return JNILocalRefType;
    case RefKind::Global:
      return JNIGlobalRefType;
    case RefKind::WeakGlobal:
      return JNIWeakGlobalRefType;
  }
  return JNIInvalidRefType;
}

// ---- strings -----------------------------------------------------------------------------------

jstring JNICALL newString(JNIEnv* env, const jchar* chars, jsize length) {
  Entry e(env, "NewString");
  // A null pointer is allowed with length 0 and gives an empty string.
  if (length < 0 || (chars == nullptr && length > 0)) {
    e.impl.note("NewString: bad characters or length");
    return nullptr;
  }
  return e.impl.newString(e.ts, std::vector<jchar>(chars, chars + length));
}

jstring JNICALL newStringUTF(JNIEnv* env, const char* utf) {
  Entry e(env, "NewStringUTF");
  if (utf == nullptr) return nullptr;
  return e.impl.newString(e.ts, utf8ToUtf16(utf));
}

jsize JNICALL getStringLength(JNIEnv* env, jstring s) {
  Entry e(env, "GetStringLength");
  auto object = e.impl.stringOf(s, "GetStringLength");
  // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
  return object ? static_cast<jsize>(object->chars.size()) : 0;
}

jsize JNICALL getStringUTFLength(JNIEnv* env, jstring s) {
  Entry e(env, "GetStringUTFLength");
  auto object = e.impl.stringOf(s, "GetStringUTFLength");
  if (!object) return 0;
  // Encodes the text just to measure it, so the count agrees with what GetStringUTFChars hands
  // out. The terminator is not counted.
  return static_cast<jsize>(utf16ToModifiedUtf8(object->chars.data(), object->chars.size()).size());
}

// Serves GetStringChars and GetStringCritical with a new copy per call. The copy lives until it is
// released and counts in pinnedStrings meanwhile.
const jchar* pinChars(JNIEnv* env, jstring s, jboolean* isCopy, const char* fn) {
  Entry e(env, fn);
  auto object = e.impl.stringOf(s, fn);
  if (!object) return nullptr;
  auto pinned = std::make_unique<PinnedChars>();
  pinned->utf16 = object->chars;
  // The terminator also gives an empty string a buffer, and so an address that can serve as its
  // key.
  pinned->utf16.push_back(0);
  const jchar* data = pinned->utf16.data();
  e.impl.pinned.emplace(data, std::move(pinned));
  if (isCopy) *isCopy = JNI_TRUE;
  return data;
}

// Erasing the entry frees the copy, so chars must not be read afterwards. Null is noted, unlike in
// the Delete functions.
void unpin(JNIEnv* env, const void* chars, const char* fn) {
  Entry e(env, fn);
  if (chars == nullptr || e.impl.pinned.erase(chars) == 0)
    e.impl.note(std::string(fn) + ": characters that were not handed out, or released twice");
}

const jchar* JNICALL getStringChars(JNIEnv* env, jstring s, jboolean* isCopy) {
  return pinChars(env, s, isCopy, "GetStringChars");
}

void JNICALL releaseStringChars(JNIEnv* env, jstring, const jchar* chars) {
  unpin(env, chars, "ReleaseStringChars");
}

const jchar* JNICALL getStringCritical(JNIEnv* env, jstring s, jboolean* isCopy) {
  return pinChars(env, s, isCopy, "GetStringCritical");
}

void JNICALL releaseStringCritical(JNIEnv* env, jstring, const jchar* chars) {
  unpin(env, chars, "ReleaseStringCritical");
}

const char* JNICALL getStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
  Entry e(env, "GetStringUTFChars");
  auto object = e.impl.stringOf(s, "GetStringUTFChars");
  if (!object) return nullptr;
  auto pinned = std::make_unique<PinnedChars>();
  pinned->utf8 = utf16ToModifiedUtf8(object->chars.data(), object->chars.size());
  const char* data = pinned->utf8.c_str();
  // A short text may lie inside the std::string object itself. data stays valid because only the
  // unique_ptr moves, not the PinnedChars it points at.
  e.impl.pinned.emplace(data, std::move(pinned));
  if (isCopy) *isCopy = JNI_TRUE;
  return data;
}

void JNICALL releaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
  unpin(env, chars, "ReleaseStringUTFChars");
}

// The string's characters [start, start + length), or false with StringIndexOutOfBoundsException.
bool stringRange(Entry& e, jstring s, jsize start, jsize length, const char* fn,
                 std::shared_ptr<JavaObject>& object) {
  object = e.impl.stringOf(s, fn);
  if (!object) return false;
  // Added in 64 bits so the sum cannot overflow: start 2147483647 with length 1 gives 2147483648,
  // which then fails the test against the size.
  const int64_t end = int64_t{start} + int64_t{length};
  if (start < 0 || length < 0 || end > static_cast<int64_t>(object->chars.size())) {
    e.impl.raise(e.ts, "java/lang/StringIndexOutOfBoundsException",
                 "start " + std::to_string(start) + ", length " + std::to_string(length));
    return false;
  }
  return true;
}

void JNICALL getStringRegion(JNIEnv* env, jstring s, jsize start, jsize length, jchar* buf) {
  Entry e(env, "GetStringRegion");
  std::shared_ptr<JavaObject> object;
  // Leaves before the copy when length is 0, so buf may be null then.
  if (!stringRange(e, s, start, length, "GetStringRegion", object) || length == 0) return;
  std::memcpy(buf, object->chars.data() + start, sizeof(jchar) * static_cast<size_t>(length));
}

void JNICALL getStringUTFRegion(JNIEnv* env, jstring s, jsize start, jsize length, char* buf) {
  Entry e(env, "GetStringUTFRegion");
  std::shared_ptr<JavaObject> object;
  if (!stringRange(e, s, start, length, "GetStringUTFRegion", object)) return;
  const std::string utf =
      utf16ToModifiedUtf8(object->chars.data() + start, static_cast<size_t>(length));
  // The extra byte is the terminator, written even when length is 0. buf needs room for it besides
  // the encoded text, which can take more bytes than length.
  std::memcpy(buf, utf.c_str(), utf.size() + 1);
}

jint JNICALL getJavaVM(JNIEnv* env, JavaVM** vm) {
  Entry e(env, "GetJavaVM");
  if (vm == nullptr) return JNI_ERR;
  *vm = &e.impl.vmBlock.vm;
  return JNI_OK;
}

const JNINativeInterface_* nativeTable() {
  static const JNINativeInterface_ table = [] {
    auto t = filledTable<JNINativeInterface_, 4>();
    t.GetVersion = &getVersion;
    t.FindClass = &findClass;
    t.Throw = &throwObject;
    t.ThrowNew = &throwNew;
    t.ExceptionOccurred = &exceptionOccurred;
    t.ExceptionDescribe = &exceptionDescribe;
    t.ExceptionClear = &exceptionClear;
    t.ExceptionCheck = &exceptionCheck;
    t.FatalError = &fatalError;
    t.PushLocalFrame = &pushLocalFrame;
    t.PopLocalFrame = &popLocalFrame;
    t.EnsureLocalCapacity = &ensureLocalCapacity;
    t.NewLocalRef = &newLocalRef;
    t.DeleteLocalRef = &deleteLocalRef;
    t.NewGlobalRef = &newGlobalRef;
    t.DeleteGlobalRef = &deleteGlobalRef;
    t.NewWeakGlobalRef = &newWeakGlobalRef;
    t.DeleteWeakGlobalRef = &deleteWeakGlobalRef;
    t.IsSameObject = &isSameObject;
    t.GetObjectRefType = &getObjectRefType;
    t.GetStaticMethodID = &getStaticMethodID;
// Fills the three forms of one return type: Int with 'I' sets CallStaticIntMethod,
// CallStaticIntMethodV and CallStaticIntMethodA. The code must be the one for that type, as
// invokeStatic compares it with the signature.
#define TS_JNI_STATIC_CALLS(Type, Code)             \
  t.CallStatic##Type##Method = &callStatic<Code>;   \
  t.CallStatic##Type##MethodV = &callStaticV<Code>; \
  t.CallStatic##Type##MethodA = &callStaticA<Code>;
    TS_JNI_STATIC_CALLS(Object, 'L')
    TS_JNI_STATIC_CALLS(Boolean, 'Z')
    TS_JNI_STATIC_CALLS(Byte, 'B')
    TS_JNI_STATIC_CALLS(Char, 'C')
    TS_JNI_STATIC_CALLS(Short, 'S')
    TS_JNI_STATIC_CALLS(Int, 'I')
    TS_JNI_STATIC_CALLS(Long, 'J')
    TS_JNI_STATIC_CALLS(Float, 'F')
    TS_JNI_STATIC_CALLS(Double, 'D')
    TS_JNI_STATIC_CALLS(Void, 'V')
#undef TS_JNI_STATIC_CALLS
    t.NewString = &newString;
    t.NewStringUTF = &newStringUTF;
    t.GetStringLength = &getStringLength;
    t.GetStringUTFLength = &getStringUTFLength;
    t.GetStringChars = &getStringChars;
    t.ReleaseStringChars = &releaseStringChars;
    t.GetStringUTFChars = &getStringUTFChars;
    t.ReleaseStringUTFChars = &releaseStringUTFChars;
    t.GetStringCritical = &getStringCritical;
    t.ReleaseStringCritical = &releaseStringCritical;
    t.GetStringRegion = &getStringRegion;
    t.GetStringUTFRegion = &getStringUTFRegion;
    t.GetJavaVM = &getJavaVM;
    return t;
  }();
  return &table;
}

// ---- the invocation interface ------------------------------------------------------------------

jint JNICALL destroyJavaVM(JavaVM* vm) {
  Impl* impl = implOf(vm);
  std::lock_guard lock(impl->mutex);
  impl->note("DestroyJavaVM: the stand-in is destroyed by its owner, not through JNI");
  return JNI_ERR;
}

// Also serves the daemon variant. The attach arguments are ignored, and a thread that is already
// attached gets the same env again.
jint JNICALL attachCurrentThread(JavaVM* vm, void** penv, void*) {
  if (penv == nullptr) return JNI_ERR;
  Impl* impl = implOf(vm);
  std::lock_guard lock(impl->mutex);
  *penv = &impl->attach(std::this_thread::get_id()).block.env;
  return JNI_OK;
}

jint JNICALL detachCurrentThread(JavaVM* vm) {
  Impl* impl = implOf(vm);
  std::lock_guard lock(impl->mutex);
  impl->detach(std::this_thread::get_id());
  return JNI_OK;
}

jint JNICALL getEnv(JavaVM* vm, void** penv, jint version) {
  if (penv == nullptr) return JNI_ERR;
  *penv = nullptr;
  // The version is judged first, so a bad one gives JNI_EVERSION even on a thread that is not
  // attached.
  if (!supportedVersion(version)) return JNI_EVERSION;
  Impl* impl = implOf(vm);
  std::lock_guard lock(impl->mutex);
  ThreadState* ts = impl->attached(std::this_thread::get_id());
  if (ts == nullptr) return JNI_EDETACHED;
  *penv = &ts->block.env;
  return JNI_OK;
}

// Made like nativeTable, but with three reserved slots instead of four.
const JNIInvokeInterface_* invokeTable() {
  static const JNIInvokeInterface_ table = [] {
    auto t = filledTable<JNIInvokeInterface_, 3>();
    t.DestroyJavaVM = &destroyJavaVM;
    t.AttachCurrentThread = &attachCurrentThread;
    t.AttachCurrentThreadAsDaemon = &attachCurrentThread;
    t.DetachCurrentThread = &detachCurrentThread;
    t.GetEnv = &getEnv;
    return t;
  }();
  return &table;
}

}  // namespace

// ---- the public face ---------------------------------------------------------------------------

JavaStandIn::JavaStandIn() : impl_(std::make_unique<Impl>()) {
  impl_->vmBlock.vm.functions = invokeTable();
  impl_->vmBlock.impl = impl_.get();
  std::lock_guard lock(impl_->mutex);
  // The constructing thread is attached at once; another thread has to attach through the VM
  // before env() gives it anything.
  impl_->attach(std::this_thread::get_id());
}

JavaStandIn::~JavaStandIn() {
  if (javaVM() == vm()) setJavaVM(nullptr);
}

bool JavaStandIn::registerStaticMethod(std::string className, std::string name,
                                       std::string signature, Handler handler) {
  // Parsed before the lock is taken and before the maps are touched, so a refused registration
  // changes nothing. Class names must be in slash form and must not be array types.
  std::vector<char> params;
  char returns = 'V';
  const bool validClass = !className.empty() && className.find('.') == std::string::npos &&
                          className.find(';') == std::string::npos && className[0] != '[';
  if (!validClass || name.empty() || !parseSignature(signature, params, returns)) return false;

  std::lock_guard lock(impl_->mutex);
  JavaClass& javaClass = impl_->classes[className];
  if (!javaClass.object) {
    javaClass.object = std::make_shared<JavaObject>();
    javaClass.object->kind = ObjectKind::Class;
    javaClass.object->className = className;
  }
  // The key is made of copies, because name and signature are moved into the new Method below.
  auto& method = javaClass.methods[{name, signature}];
  if (!method) {
    method = std::make_unique<Method>();
    method->className = std::move(className);
    method->name = std::move(name);
    method->signature = std::move(signature);
    method->params = std::move(params);
    method->returns = returns;
    impl_->methodIds.insert(method.get());
  }
  method->handler = std::move(handler);
  return true;
}

bool JavaStandIn::throwJavaException(std::string message, std::string className) {
  if (tCall == nullptr || tCall->impl != impl_.get()) return false;
  tCall->thrown = Impl::makeThrowable(std::move(className), message);
  return true;
}

void JavaStandIn::setCallObserver(CallObserver observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

JavaVM* JavaStandIn::vm() {
  return &impl_->vmBlock.vm;
}

// Does not attach: the result is null on a thread that is not attached.
JNIEnv* JavaStandIn::env() {
  std::lock_guard lock(impl_->mutex);
  ThreadState* ts = impl_->attached(std::this_thread::get_id());
  return ts ? &ts->block.env : nullptr;
}

JavaStandIn::Stats JavaStandIn::stats() const {
  std::lock_guard lock(impl_->mutex);
  Stats s;
  // Counts the references of all threads. Weak global references are included in globalRefs.
  for (const auto& [handle, ref] : impl_->refs) {
    if (ref->kind == RefKind::Local) {
      ++s.localRefs;
    } else {
      ++s.globalRefs;
    }
  }
  s.pinnedStrings = impl_->pinned.size();
  s.attachedThreads = impl_->threads.size();
  return s;
}

std::vector<std::string> JavaStandIn::problems() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock, so the caller can read it while other threads add notes.
  return impl_->problems;
}

void JavaStandIn::clearProblems() {
  std::lock_guard lock(impl_->mutex);
  impl_->problems.clear();
}

}  // namespace eng::jni
