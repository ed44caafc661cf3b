#include "engine/jni/JniSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/JavaStandIn.h"
#include "tests/engine/jni/JniFixture.h"

namespace eng::jni::test {
namespace {

using JniSupportTest = JniFixture;

// The four shapes the ad bridge uses, called exactly as the bridge calls them; the observer must
// see each call with its class, name, signature and decoded arguments, in order.
TEST_F(JniSupportTest, ServesBridgeShapedCallsAndReportsEachToTheObserver) {
  int bannerCalls = 0;
  java.registerStaticMethod(kFacade, "bannerAdTop", "()V", [&](const auto&) {
    ++bannerCalls;
    return Value{};
  });
  java.registerStaticMethod(kFacade, "showRectangleBanner", "(I)V", [](auto&) { return Value{}; });
  java.registerStaticMethod(kFacade, "showIconAd", "(IIII)V", [](auto&) { return Value{}; });
  java.registerStaticMethod(kFacade, "bannerHeight", "()Ljava/lang/String;",
                            [](auto&) { return Value{std::string("50")}; });

  EXPECT_TRUE(callVoid("bannerAdTop", "()V"));
  EXPECT_TRUE(callVoid("showRectangleBanner", "(I)V", jint{4}));
  EXPECT_TRUE(callVoid("showIconAd", "(IIII)V", jint{12}, jint{-7}, jint{300}, jint{0}));
  EXPECT_EQ(callString("bannerHeight"), "50");

  EXPECT_EQ(bannerCalls, 1);
  const std::vector<ObservedCall> expected = {
      {kFacade, "bannerAdTop", "()V", {}},
      {kFacade, "showRectangleBanner", "(I)V", {int32_t{4}}},
      {kFacade, "showIconAd", "(IIII)V", {int32_t{12}, int32_t{-7}, int32_t{300}, int32_t{0}}},
      {kFacade, "bannerHeight", "()Ljava/lang/String;", {}},
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(JniSupportTest, FailedLookupLeavesNoExceptionNoReferenceAndNoCall) {
  java.registerStaticMethod(kFacade, "bannerAdTop", "()V", [](auto&) { return Value{}; });

  // The stand-in fails lookups the way a VM does, with a pending exception for the helper to clear.
  jclass missing = java.env()->FindClass("com/sdk/promolux/Missing");
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(clearPendingException(java.env()));

  struct Case {
    const char* className;
    const char* name;
    const char* signature;
  };
  const Case cases[] = {
      {"com/sdk/promolux/Missing", "bannerAdTop", "()V"},         // no such class
      {kFacade, "bannerAdBottom", "()V"},                         // no such method
      {kFacade, "bannerAdTop", "(I)V"},                           // the method, another signature
      {"com.sdk.promolux.PromoluxVantri", "bannerAdTop", "()V"},  // dotted, not JNI form
      {nullptr, "bannerAdTop", "()V"},
      {kFacade, nullptr, "()V"},
      {kFacade, "bannerAdTop", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className ? c.className : "null") + "." +
                 (c.name ? c.name : "null") + (c.signature ? c.signature : "null"));
    StaticMethodInfo info{java.env(), reinterpret_cast<jclass>(&info), nullptr};
    EXPECT_FALSE(getStaticMethodInfo(info, c.className, c.name, c.signature));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(info.methodID, nullptr);
    EXPECT_FALSE(java.env()->ExceptionCheck());
  }
  EXPECT_TRUE(calls.empty());  // and the fixture checks that no class reference was left behind
}

TEST_F(JniSupportTest, StringAnswersConvertToUtf8) {
  struct Case {
    Value answer;
    std::string text;
    jsize utf16Length;
    std::string modifiedUtf8;  // what GetStringUTFChars hands out
  };
  const Case cases[] = {
      {nullptr, "", 0, ""},  // a null answer
      {std::string("50"), "50", 2, "50"},
      {std::string(""), "", 0, ""},
      {std::string("h\xC3\xA9 \xF0\x9F\x98\x80"), "h\xC3\xA9 \xF0\x9F\x98\x80", 5,
       "h\xC3\xA9 \xED\xA0\xBD\xED\xB8\x80"},  // é and an emoji, a surrogate pair in Java
      {std::string("a\0b", 3), std::string("a\0b", 3), 3,
       "a\xC0\x80"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    java.registerStaticMethod(kFacade, "answer", "()Ljava/lang/String;",
                              [&](auto&) { return c.answer; });
    EXPECT_EQ(callString("answer"), c.text);

    StaticMethodInfo info;
    ASSERT_TRUE(getStaticMethodInfo(info, kFacade, "answer", "()Ljava/lang/String;"));
    JNIEnv* env = info.env;
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(info.classID, info.methodID));
    env->DeleteLocalRef(info.classID);
    if (std::holds_alternative<std::nullptr_t>(c.answer)) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(env->GetStringLength(s), c.utf16Length);
    EXPECT_EQ(env->GetStringUTFLength(s), static_cast<jsize>(c.modifiedUtf8.size()));
    const char* utf = env->GetStringUTFChars(s, nullptr);
    EXPECT_EQ(std::string(utf), c.modifiedUtf8);
    env->ReleaseStringUTFChars(s, utf);
    env->DeleteLocalRef(s);
  }
  EXPECT_EQ(jstringToUtf8(java.env(), nullptr), "");
  EXPECT_EQ(jstringToUtf8(nullptr, nullptr), "");
}

TEST_F(JniSupportTest, CurrentEnvAttachesAThreadAndDetachesItWhenTheThreadEnds) {
  java.registerStaticMethod(kFacade, "bannerAdTop", "()V", [](auto&) { return Value{}; });
  EXPECT_EQ(currentEnv(), java.env());  // the creating thread is attached already
  EXPECT_EQ(java.stats().attachedThreads, 1u);

  JNIEnv* workerEnv = nullptr;
  bool sameEnvTwice = false;
  bool called = false;
  size_t attachedInside = 0;
  std::thread worker([&] {
    workerEnv = currentEnv();
    sameEnvTwice = currentEnv() == workerEnv;
    attachedInside = java.stats().attachedThreads;
    called = callVoid("bannerAdTop", "()V");
  });
  worker.join();

  EXPECT_NE(workerEnv, nullptr);
  EXPECT_NE(workerEnv, java.env());
  EXPECT_TRUE(sameEnvTwice);
  EXPECT_EQ(attachedInside, 2u);
  EXPECT_TRUE(called);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(java.stats().attachedThreads, 1u);  // detached at the thread's end

  setJavaVM(nullptr);
  EXPECT_EQ(currentEnv(), nullptr);
  StaticMethodInfo info;
  EXPECT_FALSE(getStaticMethodInfo(info, kFacade, "bannerAdTop", "()V"));
}

// A thread attached to a VM that is destroyed before the thread ends must not touch it at exit
// (AddressSanitizer reports the use after free if it does).
TEST(JniSupportLifetimeTest, ThreadOutlivingItsVmDoesNotDetachFromIt) {
  auto java = std::make_unique<JavaStandIn>();
  setJavaVM(java->vm());
  std::promise<void> attached;
  std::promise<void> release;
  std::thread worker([&] {
    EXPECT_NE(currentEnv(), nullptr);
    attached.set_value();
    release.get_future().wait();
  });
  attached.get_future().wait();
  java.reset();  // unsets itself as the process's VM
  EXPECT_EQ(javaVM(), nullptr);

  // A new stand-in may reuse the address; the old attachment must not detach from it either.
  JavaStandIn next;
  setJavaVM(next.vm());
  release.set_value();
  worker.join();
  EXPECT_EQ(next.stats().attachedThreads, 1u);
  setJavaVM(nullptr);
}

}  // namespace
}  // namespace eng::jni::test
