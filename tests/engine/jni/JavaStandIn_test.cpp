#include "engine/jni/JavaStandIn.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/jni/JniSupport.h"
#include "tests/engine/jni/JniFixture.h"

namespace eng::jni::test {
namespace {

using JavaStandInTest = JniFixture;

// The V entry wants a ready va_list, which only a variadic function can build, so this wrapper
// turns its own ... into one.
jint callIntV(JNIEnv* env, jclass cls, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  const jint r = env->functions->CallStaticIntMethodV(env, cls, method, args);
  va_end(args);
  return r;
}

// Arguments of every type must decode from the signature whichever form the call takes: through
// ... (narrow ints promoted to int, floats to double), through a va_list, and from a jvalue array.
TEST_F(JavaStandInTest, ArgumentsDecodeFromTheSignatureInEveryCallForm) {
  const char* sig = "(ZBCSIJFDLjava/lang/String;Ljava/lang/Object;)I";
  std::vector<Value> received;
  java.registerStaticMethod(kFacade, "mixed", sig, [&](const std::vector<Value>& args) {
    received = args;
    return Value{int32_t{42}};
  });
  // Booleans stay bool, every integer up to 32 bits arrives as int32_t, float and double both
  // arrive as double, and a null object as nullptr. The variant alternative must match too, not
  // just the number.
  const std::vector<Value> expected = {
      true, int32_t{-3}, int32_t{0x263A},          int32_t{-300}, int32_t{123456}, int64_t{1} << 40,
      1.5,  2.25,        std::string("h\xC3\xA9"), nullptr};

  StaticMethodInfo info;
  ASSERT_TRUE(getStaticMethodInfo(info, kFacade, "mixed", sig));
  JNIEnv* env = info.env;
  jstring text = env->NewStringUTF("h\xC3\xA9");
  // Bit 40 lies outside the low 32 bits, so a long cut to an int anywhere on the way would arrive
  // as 0 and fail the comparison.
  const jlong big = jlong{1} << 40;

  using Form = std::function<jint(jclass, jmethodID)>;
  // The first form uses the member function of JNIEnv; the other three go straight to the function
  // table and so pass env themselves.
  const std::pair<const char*, Form> forms[] = {
      {"C++ wrapper",
       [&](jclass c, jmethodID m) {
         return env->CallStaticIntMethod(c, m, JNI_TRUE, jbyte{-3}, jchar{0x263A}, jshort{-300},
                                         jint{123456}, big, 1.5f, 2.25, text, nullptr);
       }},
      {"table ...",
       [&](jclass c, jmethodID m) {
         return env->functions->CallStaticIntMethod(env, c, m, JNI_TRUE, jbyte{-3}, jchar{0x263A},
                                                    jshort{-300}, jint{123456}, big, 1.5f, 2.25,
                                                    text, nullptr);
       }},
      {"table V",
       [&](jclass c, jmethodID m) {
         return callIntV(env, c, m, JNI_TRUE, jbyte{-3}, jchar{0x263A}, jshort{-300}, jint{123456},
                         big, 1.5f, 2.25, text, nullptr);
       }},
      {"table A",
       [&](jclass c, jmethodID m) {
         jvalue v[10];
         // A jvalue is a union without a type tag, so each slot must be written through the member
         // that its place in the signature calls for.
         v[0].z = JNI_TRUE, v[1].b = -3, v[2].c = 0x263A, v[3].s = -300, v[4].i = 123456;
         v[5].j = big, v[6].f = 1.5f, v[7].d = 2.25, v[8].l = text, v[9].l = nullptr;
         return env->functions->CallStaticIntMethodA(env, c, m, v);
       }},
  };
  for (const auto& [name, call] : forms) {
    SCOPED_TRACE(name);
    // Without this, a form that never reached the handler could pass on the arguments left by the
    // form before it.
    received.clear();
    EXPECT_EQ(call(info.classID, info.methodID), 42);
    EXPECT_EQ(received, expected);
  }
  env->DeleteLocalRef(text);
  env->DeleteLocalRef(info.classID);
}

TEST_F(JavaStandInTest, ResultsConvertToTheReturnType) {
  java.registerStaticMethod(kFacade, "flag", "()Z", [](auto&) { return Value{true}; });
  java.registerStaticMethod(kFacade, "ratio", "(F)F", [](const std::vector<Value>& a) {
    // The F argument is held as a double, so get<float> would not fit here. 0.75 and 1.5 are exact
    // in binary, which allows EXPECT_EQ below.
    return Value{std::get<double>(a[0]) * 2};
  });
  java.registerStaticMethod(kFacade, "stamp", "()J", [](auto&) { return Value{int64_t{1} << 40}; });
  // The conversion cuts towards zero: -7.9 gives -7, where rounding down would give -8.
  java.registerStaticMethod(kFacade, "truncated", "()I", [](auto&) { return Value{-7.9}; });
  java.registerStaticMethod(kFacade, "wrongType", "()I",
                            [](auto&) { return Value{std::string("12")}; });

  JNIEnv* env = java.env();
  jclass cls = env->FindClass(kFacade);
  ASSERT_NE(cls, nullptr);
  auto id = [&](const char* name, const char* sig) {
    return env->GetStaticMethodID(cls, name, sig);
  };
  EXPECT_EQ(env->CallStaticBooleanMethod(cls, id("flag", "()Z")), JNI_TRUE);
  EXPECT_EQ(env->CallStaticFloatMethod(cls, id("ratio", "(F)F"), 0.75f), 1.5f);
  EXPECT_EQ(env->CallStaticLongMethod(cls, id("stamp", "()J")), jlong{1} << 40);
  EXPECT_EQ(env->CallStaticIntMethod(cls, id("truncated", "()I")), -7);

  // Faults of the caller or the handler give 0 and are reported, not hidden.
  EXPECT_EQ(env->CallStaticIntMethod(cls, id("wrongType", "()I")), 0);
  env->CallStaticVoidMethod(cls, id("flag", "()Z"));  // a form that does not match the signature
  EXPECT_EQ(env->CallStaticIntMethod(cls, nullptr), 0);
  // One entry each for the string returned as an int, the void call of a boolean method and the
  // null method ID.
  EXPECT_EQ(java.problems().size(), 3u);
  java.clearProblems();
  EXPECT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(cls);
}

TEST_F(JavaStandInTest, ThrowingMethodLeavesAnExceptionPendingUntilCleared) {
  int handled = 0;
  const std::pair<const char*, JavaStandIn::Handler> throwers[] = {
      {"throwJavaException",
       [&](auto&) {
         ++handled;
         // The throw only marks the exception as pending and control comes back here, so the
         // handler still returns a Value; the caller must get null instead of it.
         java.throwJavaException("no fill");
         return Value{std::string("ignored")};
       }},
      {"C++ exception",
       [&](auto&) -> Value {
         ++handled;
         throw std::runtime_error("handler failed");
       }},
  };
  for (const auto& [name, handler] : throwers) {
    SCOPED_TRACE(name);
    handled = 0;
    java.registerStaticMethod(kFacade, "isAlertLoaded", "()Ljava/lang/String;", handler);
    StaticMethodInfo info;
    ASSERT_TRUE(getStaticMethodInfo(info, kFacade, "isAlertLoaded", "()Ljava/lang/String;"));
    JNIEnv* env = info.env;

    EXPECT_EQ(env->CallStaticObjectMethod(info.classID, info.methodID), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    // ExceptionOccurred hands out a new local reference and leaves the exception pending, so the
    // reference is deleted here and the exception is cleared separately further down.
    jthrowable thrown = env->ExceptionOccurred();
    EXPECT_NE(thrown, nullptr);
    env->DeleteLocalRef(thrown);

    // Calling on with the exception pending is a bridge fault: refused and reported.
    EXPECT_EQ(env->CallStaticObjectMethod(info.classID, info.methodID), nullptr);
    // Still 1 after two calls: the refused one never got as far as the handler.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(java.problems().size(), 1u);
    java.clearProblems();

    // The result tells whether there was anything to clear, hence true the first time and false
    // the second.
    EXPECT_TRUE(clearPendingException(env));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_FALSE(clearPendingException(env));
    env->DeleteLocalRef(info.classID);
  }
  EXPECT_FALSE(java.throwJavaException("outside any call"));
}

TEST_F(JavaStandInTest, EverySlotOfBothFunctionTablesIsFilledAndUnmodelledOnesFailSafely) {
  JNIEnv* env = java.env();
  constexpr size_t kNative = sizeof(JNINativeInterface_) / sizeof(void*);
  std::array<const void*, kNative> native{};
  // Both tables are plain structs of pointers, so a copy into an array lets the loop test each
  // slot by index without naming it.
  std::memcpy(native.data(), env->functions, sizeof(JNINativeInterface_));
  // JNI reserves the first four slots of this table, and the first three of the invoke table
  // below; those may be null.
  for (size_t slot = 4; slot < kNative; ++slot) EXPECT_NE(native[slot], nullptr) << slot;

  JavaVM* vm = java.vm();
  constexpr size_t kInvoke = sizeof(JNIInvokeInterface_) / sizeof(void*);
  std::array<const void*, kInvoke> invoke{};
  std::memcpy(invoke.data(), vm->functions, sizeof(JNIInvokeInterface_));
  for (size_t slot = 3; slot < kInvoke; ++slot) EXPECT_NE(invoke[slot], nullptr) << slot;

  EXPECT_EQ(env->GetArrayLength(nullptr), 0);
  EXPECT_EQ(env->functions->NewObject(env, nullptr, nullptr, 1, 2.0), nullptr);
  EXPECT_EQ(env->GetMethodID(nullptr, "run", "()V"), nullptr);
  EXPECT_EQ(env->GetStaticDoubleField(nullptr, nullptr), 0.0);
  EXPECT_EQ(env->RegisterNatives(nullptr, nullptr, 0), JNI_ERR);  // a status, so not 0 (JNI_OK)
  EXPECT_EQ(vm->DestroyJavaVM(), JNI_ERR);
  // One entry for each of the six calls from GetArrayLength to DestroyJavaVM. GetVersion comes
  // after the clearing because it is modelled and reports nothing.
  EXPECT_EQ(java.problems().size(), 6u);
  java.clearProblems();
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_EQ(env->GetVersion(), JNI_VERSION_1_8);
}

TEST_F(JavaStandInTest, ReferencesAreFreedOverManyCalls) {
  java.registerStaticMethod(kFacade, "bannerHeight", "()Ljava/lang/String;",
                            [](auto&) { return Value{std::string("50")}; });
  JNIEnv* env = java.env();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(callString("bannerHeight"), "50");
    jstring s = env->NewStringUTF("x");
    jobject global = env->NewGlobalRef(s);
    // The global reference alone must now keep the string alive for the character calls that
    // follow.
    env->DeleteLocalRef(s);
    const char* utf = env->GetStringUTFChars(static_cast<jstring>(global), nullptr);
    const jchar* chars = env->GetStringChars(static_cast<jstring>(global), nullptr);
    env->ReleaseStringChars(static_cast<jstring>(global), chars);
    env->ReleaseStringUTFChars(static_cast<jstring>(global), utf);
    env->DeleteGlobalRef(global);
  }
  EXPECT_EQ(java.stats().globalRefs, 0u);

  // Popping a local frame frees what was made in it, except the one reference carried out.
  ASSERT_EQ(env->PushLocalFrame(4), JNI_OK);
  env->NewStringUTF("a");
  jstring keep = env->NewStringUTF("b");
  // The old reference dies with its frame; PopLocalFrame returns a new one to the same string,
  // valid in the outer frame, and only that may be used from here on.
  jobject kept = env->PopLocalFrame(keep);
  // The count covers the loop above as well: a single local reference leaked in any of its 1000
  // rounds would push it past 1.
  EXPECT_EQ(java.stats().localRefs, 1u);
  EXPECT_EQ(jstringToUtf8(env, static_cast<jstring>(kept)), "b");
  env->DeleteLocalRef(kept);
}

TEST(JavaStandInSignatureTest, RegistrationAcceptsOnlyWellFormedSignatures) {
  JavaStandIn java;
  // The refused cases each break one rule, such as void as a parameter in "(V)V", an empty class
  // name in "(L;)V", text after the return type in "()VV" and an array without an element type in
  // "([)V".
  const std::pair<const char*, bool> cases[] = {
      {"()V", true},
      {"([I[[Ljava/lang/String;J)Ljava/lang/Object;", true},
      {"", false},
      {"V", false},
      {"(I", false},
      {"()", false},
      {"(V)V", false},
      {"(L;)V", false},
      {"(Ljava/lang/String)V", false},
      {"()VV", false},
      {"(I)X", false},
      {"([)V", false},
  };
  for (const auto& [sig, valid] : cases) {
    EXPECT_EQ(java.registerStaticMethod(kFacade, "m", sig, [](auto&) { return Value{}; }), valid)
        << sig;
  }
  // JNI writes class names with slashes, so a dotted name is refused even though its signature is
  // well formed.
  EXPECT_FALSE(
      java.registerStaticMethod("com.sdk.Dotted", "m", "()V", [](auto&) { return Value{}; }));
  EXPECT_FALSE(java.registerStaticMethod(kFacade, "", "()V", [](auto&) { return Value{}; }));
}

}  // namespace
}  // namespace eng::jni::test
