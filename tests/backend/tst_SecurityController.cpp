/*
 * Runs SecurityController against a scripted FakeUserVerifier, so that acceptance, cancellation,
 * timeout and a missing device can be produced at will. init() gives every test row its own
 * folder, ini file, verifier, focused window and controller, and cleanup() releases them once no
 * prompt is held. Tests call the controller, watch its signals through spies created beforehand,
 * and then open a second QSettings on the same ini path to see what was stored. Asynchronous
 * requests finish only while events are processed, which is why those tests go through
 * waitForCompletion() or the QTRY macros.
 */
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "FakeUserVerifier.h"
#include "LogCapture.h"
#include "TestFolders.h"
#include "backend/RefundGrant.h"
#include "backend/SecurityController.h"
#include "settings/TokenStore.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// Per-account system verification with a scripted system: refusals, the asynchronous states, the
// synchronous variants and what is remembered in the settings file.
class tst_SecurityController : public QObject {
    Q_OBJECT

private:
    using Script = FakeUserVerifier::Script;
    using Mode = FakeUserVerifier::Mode;

    // Builds the expected settings key separately from the controller. The caller must pass bytes
    // that are already trimmed, lower-cased and UTF-8 encoded: "Alice" would give a different key
    // from "alice". The 32-byte digest becomes 64 hex digits after the group prefix.
    static QString accountKey(const QByteArray& normalised)
    {
        return u"security/biometricAccounts/"_s
            + QString::fromLatin1(QCryptographicHash::hash(normalised, QCryptographicHash::Sha256).toHex());
    }

    // Needs m_folders to be set. As init() makes new folders for every row, nothing stored by one
    // test is seen by the next.
    QString iniPath() const { return m_folders->root() + u"/app.ini"_s; }

    // What a fresh start of the program would read.
    std::unique_ptr<QSettings> reread() const { return std::make_unique<QSettings>(iniPath(), QSettings::IniFormat); }

    // Replaces the current controller. The settings pointer may be null, and the verifier is
    // shared, so its prompt and check counts carry on across a replacement.
    void makeController(QSettings* settings)
    {
        m_controller = std::make_unique<SecurityController>(settings, m_verifier);
        // Applies only to controllers made here; those that tests construct directly keep their
        // default limits.
        m_controller->setVerificationLimits({ 2000, 300 });
    }

    // Waits for the one completion of a started request.
    QList<QVariant> waitForCompletion(QSignalSpy& finished)
    {
        // A completion may already have been recorded, and wait() reports only a new emission, so
        // the list is checked first. Giving up after five seconds returns an empty list.
        if (finished.isEmpty() && !finished.wait(5000))
            return {};
        // A second completion also gives an empty list, so a caller comparing with the three
        // expected arguments fails on duplicates as well as on silence.
        return finished.size() == 1 ? finished.first() : QList<QVariant>();
    }

    // Members are destroyed in reverse order, so the controller goes before the window, verifier,
    // settings and folder that it works with. cleanup() follows the same idea explicitly.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_settings;
    // Shared with the controller, so a test can still answer a held prompt after the controller
    // has been destroyed.
    std::shared_ptr<FakeUserVerifier> m_verifier;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<SecurityController> m_controller;

private slots:
    // Qt Test calls this before every test function and again for every data row, so counts and
    // stored flags start from nothing.
    void init()
    {
        // The folder comes first because iniPath() is derived from it.
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_settings = std::make_unique<QSettings>(iniPath(), QSettings::IniFormat);
        m_verifier = std::make_shared<FakeUserVerifier>();
        m_window = std::make_unique<QWindow>();
        m_window->resize(200, 100);
        m_window->show();
        m_window->requestActivate();
        // Activation is asynchronous. Without a focused window the controller refuses to ask the
        // system, so the tests must not start before focus has arrived.
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_window.get());
        makeController(m_settings.get());
    }

    void cleanup()
    {
        // Any held prompt is answered so that no worker outlives the test.
        m_verifier->answerHeldVerification(6);
        QTRY_COMPARE(m_verifier->initializedDepth(), 0);
        // The controller holds a plain pointer to the settings, so it goes first. The folder goes
        // last because QSettings may still write its file while being destroyed.
        m_controller.reset();
        m_window.reset();
        m_settings.reset();
        m_folders.reset();
    }

    // One enable call with blanks and a capital letter must serve every spelling of the name: "
    // Alice " is trimmed and lower-cased to "alice" before hashing, so lookups for "alice" and
    // "ALICE" reach the same entry while "bob" does not.
    void accountKeyIsTheHashOfTheTrimmedLowerCaseName()
    {
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        QVERIFY(m_controller->enableBiometricWithVerification(u"  Alice "_s));

        QVERIFY(m_controller->biometricEnabledForAccount(u"alice"_s));
        QVERIFY(m_controller->biometricEnabledForAccount(u"ALICE"_s));
        QVERIFY(!m_controller->biometricEnabledForAccount(u"bob"_s));
        QCOMPARE(SecurityController::biometricAccountKey(u" Alice "_s), accountKey("alice"));
        QVERIFY(m_controller->biometricEnabled());
        // The global flag goes from false to true once, so exactly one signal is expected.
        QCOMPARE(enabledChanged.size(), 1);
        QVERIFY(m_controller->errorMessage().isEmpty());

        const auto stored = reread();
        // The account entry is compared as text without conversion, so a change in how it is
        // written shows up here; the global flag below is read through toBool().
        QCOMPARE(stored->value(accountKey("alice")), QVariant(u"true"_s));
        QCOMPARE(stored->value(u"security/biometricEnabled"_s).toBool(), true);
        // The account name itself is never stored.
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lower-casing the content catches the name in any spelling. The hex digest cannot match
        // by accident, because "l" and "i" are not hex digits.
        QVERIFY(!file.readAll().toLower().contains("alice"));
        // The prompt names the account as typed.
        QCOMPARE(m_verifier->prompts().size(), 1);
        // Only the surrounding blanks are dropped for display. The lower-casing used for the key
        // must not reach the prompt.
        QCOMPARE(m_verifier->prompts().first().message, u"开启系统生物验证，当前账号：Alice"_s);
        // The prompt is tied to the window that had focus when the request was made.
        QCOMPARE(m_verifier->prompts().first().window, quintptr(m_window->winId()));
    }

    void nonAsciiAccountsHashTheirUtf8Bytes()
    {
        // Lower-casing has to work beyond ASCII: Ä becomes ä before the text is encoded as UTF-8
        // and hashed.
        QCOMPARE(SecurityController::biometricAccountKey(u" 收银员Ä "_s), accountKey(u"收银员ä"_s.toUtf8()));
        // A name made of blanks yields an empty key rather than the hash of an empty string, so it
        // can never address a stored entry.
        QVERIFY(SecurityController::biometricAccountKey(u"   "_s).isEmpty());
    }

    // Disabling clears the global flag whichever account is named, but removes only the named
    // account's entry. After disabling "bob" the global flag is false while "alice" can still
    // verify.
    void disablingAnotherAccountLeavesTheFirstEnabled()
    {
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        m_controller->disableBiometricForAccount(u"bob"_s);

        QVERIFY(!m_controller->biometricEnabled());
        QCOMPARE(enabledChanged.size(), 1);
        QVERIFY(m_controller->biometricEnabledForAccount(u"alice"_s));
        const auto stored = reread();
        QCOMPARE(stored->value(u"security/biometricEnabled"_s).toBool(), false);
        QVERIFY(stored->contains(accountKey("alice")));
        QVERIFY(!stored->contains(accountKey("bob")));

        // The name is normalised here too, so " Alice" removes the entry written for "alice".
        m_controller->disableBiometricForAccount(u" Alice"_s);
        QVERIFY(!reread()->contains(accountKey("alice")));
        QVERIFY(!m_controller->biometricEnabledForAccount(u"alice"_s));
        QCOMPARE(enabledChanged.size(), 1); // already false
    }

    void disablingClearsTheErrorAndIgnoresABlankAccount()
    {
        // This account was never enabled, so the call is refused and leaves an error text for the
        // next step to clear.
        m_controller->startBiometricVerification(u"x"_s);
        QVERIFY(!m_controller->errorMessage().isEmpty());
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        m_controller->disableBiometricForAccount(u"  "_s);
        QVERIFY(m_controller->errorMessage().isEmpty());
        QVERIFY(enabledChanged.isEmpty());
        // A blank account leaves the global key absent altogether, not merely stored as false.
        QVERIFY(!reread()->contains(u"security/biometricEnabled"_s));
    }

    void startupReadsTheRememberedFlag()
    {
        m_settings->setValue(u"security/biometricEnabled"_s, true);
        m_settings->sync();
        // The flag is read during construction, so a value written beforehand is seen by a new
        // controller.
        SecurityController again(m_settings.get(), m_verifier);
        QVERIFY(again.biometricEnabled());
        // Null settings are accepted and the flag then starts as false.
        SecurityController none(nullptr, m_verifier);
        QVERIFY(!none.biometricEnabled());
    }

    void propertySetterWritesOnlyTheGlobalFlag()
    {
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        // Setting the value it already has neither emits a signal nor creates the key.
        m_controller->setBiometricEnabled(false);
        QVERIFY(enabledChanged.isEmpty());
        QVERIFY(!reread()->contains(u"security/biometricEnabled"_s));

        // Goes through the meta-object system, which covers the property declaration as well as
        // the setter.
        QVERIFY(m_controller->setProperty("biometricEnabled", true));
        QCOMPARE(enabledChanged.size(), 1);
        const auto stored = reread();
        QCOMPARE(stored->value(u"security/biometricEnabled"_s).toBool(), true);
        // The global key must be the only one: setting the property enables no individual account.
        QCOMPARE(stored->allKeys(), QStringList(u"security/biometricEnabled"_s));
    }

    void refusalsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");

        const QString notEnabled = u"客户端未开启系统生物验证"_s;
        const QString unknown = u"无法识别当前账号，请重新登录"_s;
        // The null QString marks the call without an account argument; the test tells it apart
        // with isNull(). A blank account such as "  " is not null and goes to the overload that
        // takes an account.
        QTest::newRow("async verify, reason only") << u"startVerify"_s << QString() << notEnabled;
        QTest::newRow("async verify, account not enabled") << u"startVerify"_s << u"bob"_s << notEnabled;
        QTest::newRow("sync verify, account not enabled") << u"verify"_s << u"bob"_s << notEnabled;
        QTest::newRow("async enable, blank account") << u"startEnable"_s << u"  "_s << unknown;
        QTest::newRow("sync enable, blank account") << u"enable"_s << QString() << unknown;
    }

    // These calls fail in their return value alone: no busy change, no completion signal, and not
    // even an availability check on the verifier. Callers therefore must not wait for a completion
    // after a false return.
    void refusalsBeforeAnyRequest()
    {
        QFETCH(QString, call);
        QFETCH(QString, account);
        QFETCH(QString, message);

        QSignalSpy busyChanged(m_controller.get(), &SecurityController::biometricBusyChanged);
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        bool result = true;
        if (call == u"startVerify"_s)
            result = account.isNull() ? m_controller->startBiometricVerification(u"进入系统设置"_s)
                                      : m_controller->startBiometricVerification(u"进入系统设置"_s, account);
        else if (call == u"verify"_s)
            result = m_controller->verifyBiometric(u"退款"_s, account);
        else if (call == u"startEnable"_s)
            result = m_controller->startEnableBiometricWithVerification(account);
        else
            result = m_controller->enableBiometricWithVerification(account);

        QVERIFY(!result);
        QCOMPARE(m_controller->errorMessage(), message);
        QVERIFY(!m_controller->biometricBusy());
        QVERIFY(busyChanged.isEmpty());
        // Gives a queued completion the chance to arrive before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty());
        QCOMPARE(m_verifier->promptCount(), 0);
        QCOMPARE(m_verifier->availabilityChecks(), 0);
    }

    // These outcomes are shared by the asynchronous enable, asynchronous verify and synchronous
    // tests. The message column serves both as the expected error text and as the completion's
    // third argument; it is empty on success.
    void asynchronousEnable_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");

        QTest::newRow("accept") << int(Script::Accept) << true << QString();
        QTest::newRow("cancel") << int(Script::Cancel) << false << u"已取消系统验证"_s;
        QTest::newRow("timeout") << int(Script::Timeout) << false
                                 << u"Windows Hello 验证超时，请重试或使用登录密码验证"_s;
        QTest::newRow("unavailable") << int(Script::Unavailable) << false
                                     << u"Windows Hello 未检测到可用的验证设备，请检查系统登录选项"_s;
    }

    void asynchronousEnable()
    {
        QFETCH(int, script);
        QFETCH(bool, success);
        QFETCH(QString, message);
        m_verifier->setScript(Script(script));

        QSignalSpy busyChanged(m_controller.get(), &SecurityController::biometricBusyChanged);
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        LogCapture log;

        // The busy state is set before the call returns, so the spies have to exist by now. Of the
        // two busy changes expected in total, the first belongs to the start and the second to the
        // completion.
        QVERIFY(m_controller->startEnableBiometricWithVerification(u"Alice"_s));
        QVERIFY(m_controller->biometricBusy());
        QCOMPARE(busyChanged.size(), 1);

        const QList<QVariant> arguments = waitForCompletion(finished);
        // The completion carries the operation name, the success flag and the message, in that
        // order.
        QCOMPARE(arguments, (QList<QVariant> { u"enable"_s, success, message }));
        QVERIFY(!m_controller->biometricBusy());
        QCOMPARE(busyChanged.size(), 2);
        QCOMPARE(m_controller->errorMessage(), message);
        QCOMPARE(m_controller->biometricEnabled(), success);
        // Only acceptance touches the flags; the failing rows must leave both the global flag and
        // the account entry as they were.
        QCOMPARE(enabledChanged.size(), success ? 1 : 0);
        QCOMPARE(m_controller->biometricEnabledForAccount(u"alice"_s), success);
        QCOMPARE(reread()->contains(accountKey("alice")), success);
        QVERIFY(
            log.allText().contains(u"System verification completed: operation= enable success= %1 message= %2"_s.arg(
                success ? u"true"_s : u"false"_s, message)));
        // An unavailable device ends the request after the availability check, so no prompt is
        // shown. Only a timeout makes the controller cancel a prompt itself; a user's cancel is
        // already an answer.
        QCOMPARE(m_verifier->promptCount(), script == int(Script::Unavailable) ? 0 : 1);
        QCOMPARE(m_verifier->cancelCount(), script == int(Script::Timeout) ? 1 : 0);
        QCoreApplication::processEvents();
        // Processing events once more shows that no second completion was still queued.
        QCOMPARE(finished.size(), 1);
    }

    void asynchronousVerify_data() { asynchronousEnable_data(); }

    void asynchronousVerify()
    {
        QFETCH(int, script);
        QFETCH(bool, success);
        QFETCH(QString, message);
        // Verification requires an enabled account, so this runs under the verifier's initial
        // accepting behaviour, before the row's script is set. The spies come later so that this
        // change is not counted.
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        m_verifier->setScript(Script(script));
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);

        QVERIFY(m_controller->startBiometricVerification(u"进入系统设置"_s, u" Alice "_s));
        QVERIFY(m_controller->biometricBusy());

        QCOMPARE(waitForCompletion(finished), (QList<QVariant> { u"verify"_s, success, message }));
        QVERIFY(!m_controller->biometricBusy());
        QCOMPARE(m_controller->errorMessage(), message);
        // A verification never changes the per-account flag.
        QVERIFY(enabledChanged.isEmpty());
        QVERIFY(m_controller->biometricEnabledForAccount(u"alice"_s));
        // Without a device there is no new prompt, and the last one recorded would be that of the
        // enable call above.
        if (script != int(Script::Unavailable))
            QCOMPARE(m_verifier->prompts().last().message, u"进入系统设置，当前账号：Alice"_s);
    }

    void secondStartWhileBusyIsRefused()
    {
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        // A held prompt stays open until the test answers it, which keeps the controller busy for
        // as long as needed.
        m_verifier->setVerification(Mode::Held);
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);

        QVERIFY(m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        // The prompt is opened asynchronously, so the test waits for it; answering earlier would
        // find nothing to answer.
        QTRY_VERIFY(m_verifier->hasHeldVerification());
        QVERIFY(!m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        QCOMPARE(m_controller->errorMessage(), u"系统验证正在进行"_s);
        // Verify and enable share one busy state, so a running request of either kind blocks the
        // other.
        QVERIFY(!m_controller->startEnableBiometricWithVerification(u"alice"_s));
        QVERIFY(m_controller->biometricBusy());

        // The running request still completes once, and its success clears the earlier refusal text.
        QVERIFY(m_verifier->answerHeldVerification(0));
        QCOMPARE(waitForCompletion(finished), (QList<QVariant> { u"verify"_s, true, QString() }));
        QVERIFY(m_controller->errorMessage().isEmpty());
        QVERIFY(!m_controller->biometricBusy());
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_verifier->promptCount(), 2); // the synchronous enable and the one running request

        // Idle again: a new request may start.
        m_verifier->setVerification(Mode::Answer, 0);
        QVERIFY(m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        // Drops the first request's completion so that waitForCompletion() sees exactly one.
        // Clearing after the start is fine as long as no events are processed in between.
        finished.clear();
        QCOMPARE(waitForCompletion(finished).value(1), QVariant(true));
    }

    void startDoesNotClearAnEarlierError()
    {
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        // The blank account is refused and leaves the error text that must survive the next start.
        m_controller->startEnableBiometricWithVerification(u" "_s);
        m_verifier->setVerification(Mode::Held);
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        QVERIFY(m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        // An accepted start leaves the old text in place; the error is replaced only when the
        // request completes, here with the cancel message.
        QCOMPARE(m_controller->errorMessage(), u"无法识别当前账号，请重新登录"_s);
        QTRY_VERIFY(m_verifier->hasHeldVerification());
        QVERIFY(m_verifier->answerHeldVerification(6));
        QCOMPARE(waitForCompletion(finished).value(2), QVariant(u"已取消系统验证"_s));
    }

    void synchronousVerification_data() { asynchronousEnable_data(); }

    // The blocking variants must give the same results and messages as the asynchronous ones, but
    // through the return value and errorMessage() only.
    void synchronousVerification()
    {
        QFETCH(int, script);
        QFETCH(bool, success);
        QFETCH(QString, message);
        m_verifier->setScript(Script(script));
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        QSignalSpy busyChanged(m_controller.get(), &SecurityController::biometricBusyChanged);

        QCOMPARE(m_controller->enableBiometricWithVerification(u"alice"_s), success);
        QCOMPARE(m_controller->errorMessage(), message);
        QCOMPARE(m_controller->biometricEnabledForAccount(u"alice"_s), success);

        // Verification of an enabled account, synchronously on this thread.
        m_settings->setValue(accountKey("alice"), true);
        QCOMPARE(m_controller->verifyBiometric(u"退款"_s, u"alice"_s), success);
        QCOMPARE(m_controller->errorMessage(), message);

        // Synchronous calls emit neither the busy change nor the completion, not even later from
        // the event queue.
        QVERIFY(busyChanged.isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty());
    }

    void withoutAFocusedWindowTheSystemIsNotAsked()
    {
        // Enabled while the window still has focus, so the later refusals can only come from the
        // missing window.
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        m_window->hide();
        QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
        // Enabling has already caused a check, so the count is compared with this baseline and not
        // with zero.
        const int checks = m_verifier->availabilityChecks();

        QVERIFY(!m_controller->verifyBiometric(u"退款"_s, u"alice"_s));
        const QString refusal = u"无法取得Tillmoro验证窗口，请回到Tillmoro窗口后重试"_s;
        QCOMPARE(m_controller->errorMessage(), refusal);
        // Unlike an account that is not enabled, a missing window does not make the start return
        // false: the request begins and the refusal arrives in the completion signal.
        QVERIFY(m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        QCOMPARE(waitForCompletion(finished), (QList<QVariant> { u"verify"_s, false, refusal }));
        QCOMPARE(m_verifier->availabilityChecks(), checks);
        // The single prompt is the one from enabling.
        QCOMPARE(m_verifier->promptCount(), 1);
    }

    // The result is not cached: two reads, one direct and one through the property system, cause
    // two checks, and the second follows the changed script at once.
    void availabilityIsAskedAtEveryRead()
    {
        QSignalSpy availabilityChanged(m_controller.get(), &SecurityController::availabilityChanged);
        QVERIFY(m_controller->biometricAvailable());
        m_verifier->setScript(Script::Unavailable);
        QVERIFY(!m_controller->property("biometricAvailable").toBool());
        QCOMPARE(m_verifier->availabilityChecks(), 2);
        // The check's message is not kept.
        QVERIFY(m_controller->errorMessage().isEmpty());

        // Refreshing only announces that the value may have changed. The count stays at two
        // because the verifier is asked when someone reads the property again.
        m_controller->refreshAvailability();
        QCOMPARE(availabilityChanged.size(), 1);
        QCOMPARE(m_verifier->availabilityChecks(), 2);
    }

    // Per-account state lives only in the settings. Without them enabling still succeeds and sets
    // the global flag in memory, but the account does not count as enabled, so a following
    // verification is refused.
    void withoutSettingsOnlyTheInMemoryFlagFollows()
    {
        makeController(nullptr);
        QSignalSpy enabledChanged(m_controller.get(), &SecurityController::biometricEnabledChanged);
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s));
        QVERIFY(m_controller->biometricEnabled());
        QCOMPARE(enabledChanged.size(), 1);
        QVERIFY(!m_controller->biometricEnabledForAccount(u"alice"_s));
        QVERIFY(!m_controller->startBiometricVerification(u"退款"_s, u"alice"_s));
        // QSettings may or may not have created the file, so a missing file and an empty one are
        // both accepted.
        QVERIFY(!QFile::exists(iniPath()) || reread()->allKeys().isEmpty());
    }

    void controllerDestroyedWhileTheSystemAsks()
    {
        m_verifier->setVerification(Mode::Held);
        QVERIFY(m_controller->startEnableBiometricWithVerification(u"alice"_s));
        // Makes sure the prompt is really open before the controller is destroyed; otherwise the
        // late answer would not be tested.
        QTRY_VERIFY(m_verifier->hasHeldVerification());
        m_controller.reset();

        // The answer arrives after the controller is gone: nothing is written, nothing crashes.
        QVERIFY(m_verifier->answerHeldVerification(0));
        // Waits until the verifier has been released, then processes events so that anything
        // queued for the destroyed controller would be delivered before the file is checked.
        QTRY_COMPARE(m_verifier->initializedDepth(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!reread()->contains(accountKey("alice")));
    }

    void thisPlatformFallsBackToThePassword()
    {
        // No verifier is passed, so the controller uses its own default. The expectations hold
        // where that default finds no usable device.
        SecurityController platform(m_settings.get());
        QVERIFY(!platform.biometricAvailable());
        QVERIFY(!platform.enableBiometricWithVerification(u"alice"_s));
        QCOMPARE(platform.errorMessage(), u"Windows Hello 未检测到可用的验证设备，请检查系统登录选项"_s);
        QVERIFY(!platform.biometricEnabledForAccount(u"alice"_s));
    }

    // Only a successful verification of the logged-in account lets a refund through.
    void verificationOfTheCurrentAccountStampsTheRefundGrant_data()
    {
        QTest::addColumn<bool>("asynchronous");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("granted");

        // Three cases in two calling styles give six rows. " Alice" is granted because it
        // normalises to the current account "alice"; "bob" passes the prompt but is not the
        // current account; a cancelled prompt grants nothing.
        for (bool asynchronous : { false, true }) {
            const char* how = asynchronous ? "async" : "sync";
            QTest::addRow("%s current account", how) << asynchronous << u" Alice"_s << int(Script::Accept) << true;
            QTest::addRow("%s other account", how) << asynchronous << u"bob"_s << int(Script::Accept) << false;
            QTest::addRow("%s cancelled", how) << asynchronous << u"alice"_s << int(Script::Cancel) << false;
        }
    }

    void verificationOfTheCurrentAccountStampsTheRefundGrant()
    {
        QFETCH(bool, asynchronous);
        QFETCH(QString, account);
        QFETCH(int, script);
        QFETCH(bool, granted);
        // The fakes are declared before the token store, which receives their addresses, so they
        // outlive it.
        FakeDataProtection protection;
        FakeMachineIdentity machine;
        TokenStore tokens(m_settings.get(), { &protection, &machine });
        tokens.setTokens(u"tok"_s, u"ref"_s);
        // The callback supplies the logged-in account, fixed as "alice" here, against which the
        // verified account is matched.
        RefundGrant grant(
            &tokens, [] { return u"alice"_s; }, nullptr);
        m_controller->setRefundGrant(&grant);
        m_settings->setValue(accountKey("alice"), true);
        // Both accounts are enabled, so the row for "bob" fails because of who was verified and
        // not because the verification was refused.
        m_settings->setValue(accountKey("bob"), true);
        QVERIFY(m_controller->enableBiometricWithVerification(u"alice"_s)); // enabling is no verification
        QVERIFY(!grant.isValid());
        // Set only now, so that the enable call above is accepted in the cancelled rows as well.
        m_verifier->setScript(Script(script));

        if (asynchronous) {
            QSignalSpy finished(m_controller.get(), &SecurityController::biometricRequestFinished);
            QVERIFY(m_controller->startBiometricVerification(u"退款"_s, account));
            // The grant may be examined only after the completion; the successful start alone says
            // nothing about the outcome.
            QVERIFY(!waitForCompletion(finished).isEmpty());
        } else {
            m_controller->verifyBiometric(u"退款"_s, account);
        }
        QCOMPARE(grant.isValid(), granted);
        // The grant is local to this function while the controller lives until cleanup(), so the
        // pointer has to be detached here.
        m_controller->setRefundGrant(nullptr);
    }
};

// Supplies main() with the GUI application that the window and focus handling need. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_SecurityController)
#include "tst_SecurityController.moc"
