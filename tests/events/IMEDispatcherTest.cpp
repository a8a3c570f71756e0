/*
 * Exercises the single shared IMEDispatcher through delegates that write every call they get into
 * a log. Constructing a delegate registers it and destroying it removes it; being registered
 * brings keyboard notifications, while text goes to the one delegate that is attached. The tests
 * drive attach, detach and dispatch calls, then compare the log, so the order of calls is checked
 * as well as their presence. The last part deletes delegates from inside the dispatcher's own
 * questions and notices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessera/events/TSIMEDispatcher.h"

using namespace tessera;

namespace {

// A delegate that records every call made on it into a shared log.
class RecordingDelegate : public IMEDelegate {
public:
    // Both answers default to true, so a test names them only when a delegate should refuse.
    RecordingDelegate(std::string name, std::vector<std::string>* log, bool canAttach = true, bool canDetach = true)
        : _name(std::move(name)), _log(log), _canAttach(canAttach), _canDetach(canDetach) {}

    bool canAttachWithIME() override { return _canAttach; }
    bool canDetachWithIME() override { return _canDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override { record("didDetach"); }
    // Builds the string from pointer and length, so the log shows exactly the bytes that were
    // announced and needs no terminating zero.
    void insertText(const char* text, size_t len) override { record("insert:" + std::string(text, len)); }
    void deleteBackward() override { record("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override {
        // Logs the height of the end rectangle, which shows that the info reaches the delegate
        // intact.
        record("willShow:" + std::to_string(static_cast<int>(info.end.size.height)));
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { record("didShow"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { record("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { record("didHide"); }

private:
    void record(const std::string& what) { _log->push_back(_name + ":" + what); }

    std::string _name;
    std::vector<std::string>* _log;

public:
    // Public so that a test can change an answer midway, as when a delegate that refused to let go
    // has to be released.
    bool _canAttach;
    bool _canDetach;

    friend class IMEDispatcherTest;
};

// The base answers no to both questions.
class PlainDelegate : public IMEDelegate {};

class IMEDispatcherTest : public ::testing::Test {
protected:
    IMEDispatcher* ime() { return IMEDispatcher::getInstance(); }
    // Declared in the fixture, so it outlives the delegates that tests create as locals and that
    // write to it through a pointer.
    std::vector<std::string> _log;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(IMEDispatcherTest, AttachedDelegateAloneReceivesText) {
    RecordingDelegate a("a", &_log);
    RecordingDelegate b("b", &_log);
    EXPECT_TRUE(a.attachWithIME());
    // The length counts bytes: in UTF-8 the first letter takes one and the accented one two, which
    // makes 3.
    ime()->dispatchInsertText("hé", 3);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(_log, (Log{"a:didAttach", "a:insert:hé", "a:delete"}));

    _log.clear();
    EXPECT_TRUE(b.attachWithIME()); // a consents to let go
    ime()->dispatchInsertText("x", 1);
    // The old delegate hears of its detachment before the new one hears of its attachment, and b
    // alone gets the text.
    EXPECT_EQ(_log, (Log{"a:didDetach", "b:didAttach", "b:insert:x"}));
    EXPECT_TRUE(b.detachWithIME());
}

TEST_F(IMEDispatcherTest, ReattachingTheAttachedDelegateDetachesThenAttaches) {
    RecordingDelegate a("a", &_log);
    ASSERT_TRUE(a.attachWithIME());
    _log.clear();
    // Attaching again is not skipped as a no-op: the delegate goes through a full detach and
    // attach, and its handlers must cope with that.
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(_log, (Log{"a:didDetach", "a:didAttach"}));
    EXPECT_TRUE(a.detachWithIME());
}

TEST_F(IMEDispatcherTest, ConsentIsNeededOnBothSides) {
    RecordingDelegate refuses("r", &_log, false, true);
    EXPECT_FALSE(refuses.attachWithIME());
    // With nobody attached the text is dropped; being registered does not make the refusing
    // delegate a receiver.
    ime()->dispatchInsertText("lost", 4);
    EXPECT_TRUE(_log.empty());

    RecordingDelegate clingy("c", &_log, true, false);
    RecordingDelegate other("o", &_log);
    ASSERT_TRUE(clingy.attachWithIME());
    _log.clear();
    EXPECT_FALSE(other.attachWithIME()); // the attached one will not let go
    EXPECT_FALSE(clingy.detachWithIME());
    // After both refusals the attachment is unchanged, so the text still reaches the first
    // delegate, and no didDetach or didAttach was logged in between.
    ime()->dispatchInsertText("k", 1);
    EXPECT_EQ(_log, (Log{"c:insert:k"}));

    PlainDelegate plain;
    EXPECT_FALSE(plain.attachWithIME());
    // The dispatcher is shared between tests, so the delegate is made willing and detached before
    // the test ends.
    clingy._canDetach = true;
    EXPECT_TRUE(clingy.detachWithIME());
}

TEST_F(IMEDispatcherTest, DetachRefusesOthersAndNull) {
    RecordingDelegate a("a", &_log);
    RecordingDelegate b("b", &_log);
    ASSERT_TRUE(a.attachWithIME());
    // Only the attached delegate can detach; b's request fails and leaves a attached, as the
    // successful detach further down shows.
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_FALSE(ime()->detachDelegateWithIME(nullptr));
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
    EXPECT_TRUE(a.detachWithIME());
    // A second detach finds nothing attached and reports false.
    EXPECT_FALSE(a.detachWithIME());
}

TEST_F(IMEDispatcherTest, EmptyOrNullTextIsDropped) {
    RecordingDelegate a("a", &_log);
    ASSERT_TRUE(a.attachWithIME());
    _log.clear();
    // Either condition is enough to drop the text: a length of 0 with a valid pointer, or a null
    // pointer with a length of 3.
    ime()->dispatchInsertText("abc", 0);
    ime()->dispatchInsertText(nullptr, 3);
    EXPECT_TRUE(_log.empty());
    EXPECT_TRUE(a.detachWithIME());
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    RecordingDelegate first("first", &_log);
    RecordingDelegate second("second", &_log);
    // Only the first delegate is attached, yet both must be notified, so keyboard notices do not
    // depend on attachment. The second was constructed later and is therefore called first.
    ASSERT_TRUE(first.attachWithIME());
    _log.clear();
    IMEKeyboardNotificationInfo info{Rect(0, 0, 320, 0), Rect(0, 0, 320, 216), 0.25f};
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidShow(info);
    ime()->dispatchKeyboardWillHide(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(_log, (Log{"second:willShow:216", "first:willShow:216", "second:didShow", "first:didShow",
                         "second:willHide", "first:willHide", "second:didHide", "first:didHide"}));
    EXPECT_TRUE(first.detachWithIME());
}

TEST_F(IMEDispatcherTest, DestroyingTheAttachedDelegateSilentlyClearsTheAttachment) {
    auto doomed = std::make_unique<RecordingDelegate>("d", &_log);
    ASSERT_TRUE(doomed->attachWithIME());
    _log.clear();
    // Destruction must clear the dispatcher's pointer, or the dispatches below would call into
    // freed memory. The delegate gets no didDetach on the way out.
    doomed.reset();
    EXPECT_TRUE(_log.empty()); // no didDetach
    ime()->dispatchInsertText("x", 1);
    ime()->dispatchDeleteBackward();
    IMEKeyboardNotificationInfo info{};
    ime()->dispatchKeyboardDidShow(info);
    EXPECT_TRUE(_log.empty());

    RecordingDelegate next("n", &_log);
    EXPECT_TRUE(next.attachWithIME()); // nothing left to detach
    EXPECT_EQ(_log, (Log{"n:didAttach"}));
    EXPECT_TRUE(next.detachWithIME());
}

TEST_F(IMEDispatcherTest, RegistrationIsOncePerDelegate) {
    RecordingDelegate a("a", &_log);
    ime()->addDelegate(&a); // already there from construction
    ime()->addDelegate(nullptr);
    IMEKeyboardNotificationInfo info{};
    ime()->dispatchKeyboardDidHide(info);
    // One entry shows that the second addDelegate() did not create a second registration; a
    // duplicate would be notified twice.
    EXPECT_EQ(_log, (Log{"a:didHide"}));

    ime()->removeDelegate(&a);
    EXPECT_FALSE(a.attachWithIME()) << "an unregistered delegate cannot attach";
    // Removing a delegate that is no longer registered, or a null one, has to be harmless.
    ime()->removeDelegate(&a);
    ime()->removeDelegate(nullptr);
    ime()->addDelegate(&a); // back for its destructor
}

TEST_F(IMEDispatcherTest, DelegateRemovedDuringANotificationIsNotCalledAfterwards) {
    RecordingDelegate older("older", &_log);
    // Built after the older delegate, so it is called first and can remove the other while the
    // notification is still going round.
    struct Closer : RecordingDelegate {
        using RecordingDelegate::RecordingDelegate;
        IMEDelegate* victim = nullptr;
        void keyboardWillHide(IMEKeyboardNotificationInfo& info) override {
            RecordingDelegate::keyboardWillHide(info);
            IMEDispatcher::getInstance()->removeDelegate(victim);
        }
    } closer("closer", &_log);
    closer.victim = &older;
    IMEKeyboardNotificationInfo info{};
    ime()->dispatchKeyboardWillHide(info);
    // The older delegate was registered when the dispatch began but removed before its turn, so it
    // must be passed over. A dispatcher walking a plain copy of the list would fail here.
    EXPECT_EQ(_log, (Log{"closer:willHide"}));
    // Registered again so that its destructor finds it in place.
    ime()->addDelegate(&older);
}

namespace {

// A delegate whose questions and notices run a step of the test, as a script's handler
// would, and are logged.
class HookedDelegate : public IMEDelegate {
public:
    HookedDelegate(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    // Logs the moment of deletion, so the expected logs can show at which step a delegate
    // disappeared.
    ~HookedDelegate() override { _log->push_back(_name + ":gone"); }

    bool canAttachWithIME() override { return run("canAttach", onCanAttach); }
    bool canDetachWithIME() override { return run("canDetach", onCanDetach); }
    void didAttachWithIME() override { run("didAttach", onDidAttach); }
    void didDetachWithIME() override { run("didDetach", onDidDetach); }

    std::function<void()> onCanAttach, onCanDetach, onDidAttach, onDidDetach;

private:
    // The hook may delete this delegate: nothing of it is read after the hook.
    bool run(const char* what, const std::function<void()>& hook) {
        // Logged before the hook runs, because afterwards the name and the log pointer may be
        // gone.
        _log->push_back(_name + ":" + what);
        if (hook) {
            // The hook is a member of the delegate it may delete. Running a local copy keeps the
            // callable and its captures alive until it returns.
            const std::function<void()> step = hook;
            step();
        }
        // Every question is answered with yes, so an attach fails in these tests only because of a
        // deletion. The two notices ignore the value.
        return true;
    }

    std::string _name;
    std::vector<std::string>* _log;
};

} // namespace

// The old delegate's questions may delete the new one and the other way round; the
// dispatcher goes on with what is left and never calls a deleted delegate.
TEST_F(IMEDispatcherTest, DelegatesDeletedFromInsideAnAttachAreNotCalledAgain) {
    struct Case {
        const char* what;
        // Sets up one case by storing a deleter in a hook. The deleters are passed by value, so
        // the hook can keep its own copy.
        std::function<void(HookedDelegate& old, std::function<void()> deleteOld, std::function<void()> deleteNew,
                           HookedDelegate& fresh)>
            arm;
        bool attached;
        Log log;
    };
    const Case cases[] = {
        {"the old one's canDetach deletes the new one",
         [](HookedDelegate& old, auto, auto deleteNew, HookedDelegate&) { old.onCanDetach = deleteNew; }, false,
         {"old:canDetach", "new:gone"}},
        {"the new one's canAttach deletes the old one",
         [](HookedDelegate&, auto deleteOld, auto, HookedDelegate& fresh) { fresh.onCanAttach = deleteOld; }, true,
         {"old:canDetach", "new:canAttach", "old:gone", "new:didAttach"}},
        {"the old one's didDetach deletes the new one",
         [](HookedDelegate& old, auto, auto deleteNew, HookedDelegate&) { old.onDidDetach = deleteNew; }, false,
         {"old:canDetach", "new:canAttach", "old:didDetach", "new:gone"}},
        {"the new one's canAttach deletes itself",
         [](HookedDelegate&, auto, auto deleteNew, HookedDelegate& fresh) { fresh.onCanAttach = deleteNew; }, false,
         {"old:canDetach", "new:canAttach", "new:gone"}},
    };
    for (const Case& c : cases) {
        // Declared before the delegates, since their destructors still append to it.
        Log log;
        auto old = std::make_unique<HookedDelegate>("old", &log);
        auto fresh = std::make_unique<HookedDelegate>("new", &log);
        // Taken in advance because a hook may reset the unique_ptr while the attach call is
        // running.
        HookedDelegate* freshRaw = fresh.get();
        ASSERT_TRUE(old->attachWithIME());
        log.clear();
        // Hooks are set after the first attach, so only the attach under test triggers them. The
        // deleters capture the unique_ptrs by reference, which leaves those null after a deletion
        // and avoids a second delete.
        c.arm(*old, [&old] { old.reset(); }, [&fresh] { fresh.reset(); }, *fresh);
        EXPECT_EQ(ime()->attachDelegateWithIME(freshRaw), c.attached) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
        ime()->dispatchInsertText("x", 1);  // reaches only a live delegate
        // The new delegate survives in the second case alone. There the old one vanished before it
        // could be told, so no didDetach is logged, and the new one is attached and can detach.
        if (fresh != nullptr) {
            EXPECT_EQ(fresh->detachWithIME(), c.attached) << c.what;
        }
        old.reset();
        fresh.reset();
    }
}
