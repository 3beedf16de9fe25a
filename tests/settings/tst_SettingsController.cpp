/*
 * Exercises SettingsController against a real SettingsStore that writes to a temporary folder, so
 * that edits, saves and reloads pass through an actual config file. Each case builds a controller
 * from the loaded defaults, changes it through setters or Qt's property system, and then checks
 * three things: the values held, the signals sent and, where saving matters, the record read back
 * from the store. Two name lists state the expected property contract and also drive the generic
 * checks and the signal counter. Setters tidy a value on its own, while checks that need several
 * values or a readable format show up in save(). Fakes stand in for the clock and the system
 * printers.
 */
#include "EnvironmentFixture.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include "FakeClock.h"
#include "FakeSystemPrinters.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The order is part of the contract. It is compared with the meta-object's property order and,
// name by name, with the order of the change signals, and it also fixes the order in which
// SignalCounter::notified() reports. A property added to the controller has to be entered here at
// the same position.
const QStringList declaredProperties {
    "apiBaseUrl",
    "serialScannerPortName",
    "serialScannerBaudRate",
    "smartScannerMode",
    "kioskModeEnabled",
    "androidFullscreenEnabled",
    "touchVibrationFeedbackEnabled",
    "touchSoundFeedbackEnabled",
    "pushEnabled",
    "pushEndpointUrl",
    "pushSecret",
    "webSocketUrl",
    "themeMode",
    "systemDarkMode",
    "pageTheme",
    "desktopFloatingWindowEnabled",
    "desktopFloatAnimationMode",
    "desktopAutoStartEnabled",
    "desktopAutoMinimizeEnabled",
    "aiVoicePaymentEnabled",
    "aiVoicePauseDuringSpeechEnabled",
    "aiVoiceAssistantEnabled",
    "aiVoiceRecognitionChannel",
    "aiVoicePaymentWakeWord",
    "aiVoiceCouponWakeWord",
    "aiVoiceWakeupProfile",
    "aiVoiceFarFieldEnabled",
    "aiVoiceSensitivity",
    "aiVoiceMicrophoneName",
    "aiVoiceCustomWakeWordsEnabled",
    "aiVoiceCustomPaymentWakeWords",
    "aiVoiceCustomCouponWakeWords",
    "speechMode",
    "speechEnabled",
    "speechKeepAliveEnabled",
    "speechFloatingWindowEnabled",
    "systemTtsVoiceName",
    "realVoiceVolume",
    "skyVoiceName",
    "sapiVoiceName",
    "speechAudioOutputName",
    "sapiVolume",
    "sapiSpeed",
    "sapiPitch",
    "scheduledTaskEnabled",
    "scheduledTaskType",
    "scheduledTaskTime",
    "groupBuySpeechEnabled",
    "groupBuySpeechMode",
    "groupBuySystemTtsVoiceName",
    "groupBuySimpleSpeechEnabled",
    "groupBuyMobileRequired",
    "voiceTerminalMode",
    "voiceTerminalIds",
    "systemPrintEnabled",
    "printerName",
    "availablePrinterNames",
    "printMerchantName",
    "printHeader",
    "printFooter",
    "printCustomAdvert",
    "printBottomPhotoPath",
    "printAfterPhotoText",
    "printLogoPath",
    "printPaperWidthMm",
    "printMerchantCopy",
    "printCustomerCopy",
    "printRefundEnabled",
    "printNotifyEnabled",
    "printBarcodeEnabled",
    "printGroupBuyEnabled",
    "printGroupBuyBarcodeEnabled",
    "printSignatureLineEnabled",
    "printUnattendedGroupBuyEnabled",
    "printZelRetailMode",
    "suppressPaymentReceiptForZelRetail",
    "zelRetailSpeechEnabled",
    "businessDayStartTime",
    "averageTicketExcludeAmounts",
    "storeOrderKeys",
    "smartScanEnabled",
    "unattendedVerifyEnabled",
    "unattendedCouponAutoVerifyEnabled",
    "unattendedDefaultAmountCents",
    "unattendedVerifyCountMode",
    "backgroundCouponVerifyMode",
    "offlineRetailModeEnabled",
    "scanShortcut",
    "desktopShowWindowShortcut",
    "desktopGroupBuyShortcut",
    "desktopUnattendedVerifyShortcut",
    "desktopBackgroundCouponVerifyShortcut",
    "desktopAiVoiceShortcut",
    "desktopRetailShortcut",
    "crossProgramScanShortcut",
    "wechatCouponsEnabled",
    "wechatCouponsJson",
    "reminderTasksEnabled",
    "reminderSharedTasksEnabled",
    "lastBackupPath",
    "statusMessage",
    "errorMessage",
};

// Names without a write accessor, for which setProperty() fails. apiBaseUrl is not among them: it
// accepts a property write and ignores it, so the tests treat it separately.
const QStringList readOnlyProperties { "systemDarkMode", "availablePrinterNames", "lastBackupPath", "statusMessage",
    "errorMessage" };

// Counts every change signal of the controller by property name.
class SignalCounter : public QObject {
public:
    // Attaches one spy to each property's notify signal, found through the meta-object, so a new
    // property is watched without a change here. Counting starts at construction; whatever the
    // controller signalled earlier is not seen.
    explicit SignalCounter(QObject* target)
    {
        const QMetaObject* mo = target->metaObject();
        // Starting at propertyOffset() skips the properties inherited from QObject, such as
        // objectName.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty property = mo->property(i);
            // QSignalSpy cannot be copied, while QHash needs copyable values, hence the shared
            // pointers.
            auto spy = std::make_shared<QSignalSpy>(target, property.notifySignal());
            m_spies.insert(QString::fromLatin1(property.name()), spy);
        }
        // settingsSaved belongs to no property, so the loop above cannot find it and it gets a spy
        // of its own.
        m_saved = std::make_shared<QSignalSpy>(target, SIGNAL(settingsSaved()));
    }
    // The name must be one of the target's own properties. A missing key yields a null pointer
    // from value(), which is dereferenced here without a check.
    int count(const QString& property) const { return int(m_spies.value(property)->count()); }
    int saved() const { return int(m_saved->count()); }
    // Names of the properties that notified, in declaration order.
    QStringList notified() const
    {
        QStringList names;
        // Walks the name list instead of the hash, whose order is arbitrary, so the result can be
        // compared with a literal list. It therefore tells which properties notified, not in which
        // sequence the signals came.
        for (const QString& name : declaredProperties) {
            if (m_spies.contains(name) && m_spies.value(name)->count() > 0)
                names.append(name);
        }
        return names;
    }
    void clear()
    {
        // as_const keeps the range loop from detaching the hash, that is, from copying it if it is
        // shared.
        for (const auto& spy : std::as_const(m_spies))
            spy->clear();
        m_saved->clear();
    }

private:
    QHash<QString, std::shared_ptr<QSignalSpy>> m_spies;
    std::shared_ptr<QSignalSpy> m_saved;
};

using Edit = std::function<void(SettingsController&)>;

} // namespace

// Makes Edit known to Qt's meta-type system, which carries the cells of a test data table, so
// saveRejects can hold a function in each row. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Edit)

class tst_SettingsController : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test by init(). The store is given a raw pointer to the QSettings, and both
    // work on paths inside the folder, so they are declared in the order they depend on each
    // other.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_legacy;
    std::unique_ptr<SettingsStore> m_store;

    // Shared by init() and saveRejects(), so the file checked for existence is the very one the
    // store would write.
    QString configPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/config.json"); }

    // Loads afresh on each call, so a test that has saved nothing starts from the defaults. The
    // controller receives a raw pointer to m_store and must be gone before cleanup() resets it; a
    // local variable in the test function takes care of that.
    std::unique_ptr<SettingsController> makeController() const
    {
        return std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
    }

    // A record over the defaults with a few members changed.
    SettingsRecord recordWith(const std::function<void(SettingsValues&)>& change) const
    {
        // Works on a copy of the default values and then runs normalizeSettings(), so a test may
        // put untidy input in the lambda and still get a proper record.
        SettingsValues v = defaultSettings().values();
        change(v);
        return normalizeSettings(v);
    }

    // Push is on by default with no address. Switching it off takes the push checks out of save(),
    // so that the outcome depends on the setting the test is about.
    static void makeSavable(SettingsController& c) { c.setPushEnabled(false); }

private slots:
    // Qt Test runs this before every test function and, for data-driven ones, before every row, so
    // no row sees a file left by another.
    void init()
    {
        clearNorvalyEnvironment();
        m_folders = std::make_unique<TestFolders>();
        // If this fails, init() returns at once and Qt Test does not run the test function, which
        // would otherwise use null pointers.
        QVERIFY(m_folders->isValid());
        m_legacy = std::make_unique<QSettings>(
            m_folders->configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat);
        m_store = std::make_unique<SettingsStore>(m_legacy.get(), configPath());
    }

    void cleanup()
    {
        // Released in the reverse order of creation: the store before the QSettings it points to,
        // and the folder last, once nothing uses files in it.
        m_store.reset();
        m_legacy.reset();
        m_folders.reset();
    }

    void propertiesAndSignalsFollowTheContract()
    {
        // The static meta-object is enough here; no controller has to be built to examine its
        // declaration.
        const QMetaObject& mo = SettingsController::staticMetaObject;
        QStringList names;
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
            const QMetaProperty property = mo.property(i);
            const QString name = QString::fromLatin1(property.name());
            names.append(name);
            QVERIFY2(property.hasNotifySignal(), qPrintable(name));
            // The naming rule is the property name plus Changed, for example themeMode and
            // themeModeChanged. The signals carry no argument, so listeners read the new value
            // from the property.
            QCOMPARE(QString::fromLatin1(property.notifySignal().name()), name + QStringLiteral("Changed"));
            QCOMPARE(property.notifySignal().parameterCount(), 0);
            QCOMPARE(property.isWritable(), !readOnlyProperties.contains(name));

            // The expected type is derived from the name. String is the starting point, which
            // covers the mode choices and also voiceTerminalIds, a list kept as text. A property
            // that ends in Enabled or Copy must be a bool; any other bool or int has to be named
            // in the conditions below.
            QMetaType::Type expected = QMetaType::QString;
            if (name.endsWith(QLatin1String("Enabled")) || name.endsWith(QLatin1String("Copy"))
                || name == QLatin1String("systemDarkMode") || name == QLatin1String("groupBuyMobileRequired")
                || name == QLatin1String("suppressPaymentReceiptForZelRetail"))
                expected = QMetaType::Bool;
            else if (QStringList { "serialScannerBaudRate", "realVoiceVolume", "sapiVolume", "sapiSpeed", "sapiPitch",
                         "scheduledTaskType", "printPaperWidthMm", "printZelRetailMode",
                         "unattendedDefaultAmountCents" }
                         .contains(name))
                expected = QMetaType::Int;
            else if (name == QLatin1String("availablePrinterNames"))
                expected = QMetaType::QStringList;
            // QVERIFY2 is used because it can print the property name; a plain comparison in this
            // loop would not tell which property has the wrong type.
            QVERIFY2(property.metaType().id() == expected, qPrintable(name));
        }
        QCOMPARE(names.size(), 102);
        QCOMPARE(names, declaredProperties);

        // The change signals are declared in the same order, then settingsSaved.
        QStringList signalNames;
        // methodOffset() leaves out inherited signals such as destroyed(). Slots and invokable
        // methods are in the same index range, hence the filter on the method type.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                signalNames.append(QString::fromLatin1(mo.method(i).name()));
        }
        // 102 change signals plus settingsSaved make 103.
        QCOMPARE(signalNames.size(), 103);
        QCOMPARE(signalNames.last(), QStringLiteral("settingsSaved"));
        // Safe to index with 102 because both sizes have been checked above; QCOMPARE leaves the
        // function when a size is wrong.
        for (int i = 0; i < 102; ++i)
            QCOMPARE(signalNames.at(i), declaredProperties.at(i) + QStringLiteral("Changed"));
    }

    void everyWritablePropertyNotifiesOnlyOnRealChange_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : declaredProperties) {
            // Read-only names would fail in setProperty(), and apiBaseUrl would never change;
            // apiAddressIgnoresWrites() covers the latter.
            if (!readOnlyProperties.contains(name) && name != QLatin1String("apiBaseUrl"))
                QTest::newRow(qPrintable(name)) << name;
        }
    }

    void everyWritablePropertyNotifiesOnlyOnRealChange()
    {
        QFETCH(QString, name);
        auto controller = makeController();
        // Dependent properties can only move while their switch is on.
        controller->setSmartScanEnabled(true);
        controller->setReminderTasksEnabled(true);
        const QByteArray key = name.toLatin1();
        // Read after both switches are turned on. The rows for smartScanEnabled and
        // reminderTasksEnabled thus start at true and are flipped to false.
        const QVariant original = controller->property(key.constData());

        QList<QVariant> candidates;
        // The test does not know which values a property accepts, so it tries several until one
        // sticks. Each list must hold at least one value that every property of that type takes
        // and that differs from its starting value.
        switch (original.metaType().id()) {
        case QMetaType::Bool:
            candidates = { !original.toBool() };
            break;
        case QMetaType::Int:
            // The mix serves different rules. The paper width takes 80, while scheduledTaskType
            // turns 2 into 0 and needs the 1 to move away from 0.
            candidates = { 80, 1, 0, 2, 50 };
            break;
        default:
            // Free text takes the first entry; choice properties need one of their own keywords.
            // With themeMode at light, x-test and nvda both fall back to light, and dark is the
            // first to change it. A new choice property may need a keyword of its own in this
            // list.
            for (const char* text : { "x-test", "nvda", "dark", "serial", "high", "profile2", "sherpa", "subtle",
                     "blue", "manual", "current", "hotkey", "掌柜收款", "猫猫团购核销" })
                candidates.append(QString::fromUtf8(text));
        }

        SignalCounter counter(controller.get());
        bool changed = false;
        for (const QVariant& candidate : std::as_const(candidates)) {
            // Cleared for each candidate, so the count checked after the loop belongs to the one
            // write that changed the value.
            counter.clear();
            // setProperty() reports whether the property could be written, not whether the value
            // was kept, so it is true for a refused candidate as well.
            QVERIFY(controller->setProperty(key.constData(), candidate));
            if (controller->property(key.constData()) != original) {
                changed = true;
                break;
            }
            // A candidate that left the value as it was must not have been announced.
            QCOMPARE(counter.count(name), 0);
        }
        // Without this check a property that ignores every candidate would get through with
        // nothing proved.
        QVERIFY2(changed, "no candidate value changed the property");
        QCOMPARE(counter.count(name), 1);

        // Writing the value it now holds changes nothing and announces nothing.
        const QVariant current = controller->property(key.constData());
        counter.clear();
        QVERIFY(controller->setProperty(key.constData(), current));
        QCOMPARE(controller->property(key.constData()), current);
        // Looks at all properties, not just the one written, so a dependent property that notifies
        // needlessly is caught too.
        QCOMPARE(counter.notified(), QStringList());
    }

    void writeRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");
        // QVariant columns let numbers and strings share one table. The property name goes through
        // Latin-1, which suffices for identifiers; labels may hold other text.
        const auto row = [](const char* label, const char* name, const QVariant& written, const QVariant& expected) {
            QTest::newRow(label) << QString::fromLatin1(name) << written << expected;
        };
        // Only 58 and 80 are shown as kept. A width of 100 is not moved to the nearest size but
        // falls back to 58.
        row("paper 100", "printPaperWidthMm", 100, 58);
        row("paper 80", "printPaperWidthMm", 80, 80);
        row("paper 58", "printPaperWidthMm", 58, 58);
        // Speed and pitch are clamped with a lower end of 1, so -3 becomes 1 and 150 becomes 100.
        // The volumes below may go down to 0.
        row("speed 0", "sapiSpeed", 0, 1);
        row("speed -3", "sapiSpeed", -3, 1);
        row("speed 150", "sapiSpeed", 150, 100);
        row("pitch 0", "sapiPitch", 0, 1);
        row("real volume 150", "realVoiceVolume", 150, 100);
        row("real volume -1", "realVoiceVolume", -1, 0);
        row("sapi volume 0", "sapiVolume", 0, 0);
        // This mode is clamped to 0 through 2, so 5 becomes 2. scheduledTaskType further down
        // works differently: 2 is replaced by 0, not by the nearest valid value 1.
        row("zel mode 5", "printZelRetailMode", 5, 2);
        row("zel mode -1", "printZelRetailMode", -1, 0);
        row("default amount -5", "unattendedDefaultAmountCents", -5, 0);
        row("default amount 1234", "unattendedDefaultAmountCents", 1234, 1234);
        row("task type 2", "scheduledTaskType", 2, 0);
        row("task type -1", "scheduledTaskType", -1, 0);
        row("task type 1", "scheduledTaskType", 1, 1);
        // The baud rate is taken as given, even when negative.
        row("baud any", "serialScannerBaudRate", -7, -7);
        // Keywords are trimmed and compared without regard to case, then held in lower case;
        // anything unknown becomes all.
        row("terminal Selected", "voiceTerminalMode", QStringLiteral("  Selected "), QStringLiteral("selected"));
        row("terminal current", "voiceTerminalMode", QStringLiteral("current"), QStringLiteral("current"));
        row("terminal other", "voiceTerminalMode", QStringLiteral("当前终端"), QStringLiteral("all"));
        row("coupons blank", "wechatCouponsJson", QStringLiteral("   "), QStringLiteral("[]"));
        // The setter trims, and turns blank into an empty list, but it does not look at the
        // content. [1] is held here although it is no usable rule; judging the list is left to
        // save() and to the matching.
        row("coupons trimmed not validated", "wechatCouponsJson", QStringLiteral(" [1] "), QStringLiteral("[1]"));
        row("port trimmed", "serialScannerPortName", QStringLiteral(" COM3 "), QStringLiteral("COM3"));
        row("merchant trimmed", "printMerchantName", QStringLiteral(" 小店 "), QStringLiteral("小店"));
        row("shortcut trimmed", "desktopRetailShortcut", QStringLiteral(" Ctrl+R "), QStringLiteral("Ctrl+R"));
        row("exclude amounts trimmed", "averageTicketExcludeAmounts", QStringLiteral(" 1,2 "), QStringLiteral("1,2"));
        // From here to the terminal ids, surrounding spaces and the typed form survive the setter.
        // Push values are examined in save(), and save() is also what brings the two times into
        // their stored form.
        row("header unchanged", "printHeader", QStringLiteral("  欢迎光临 "), QStringLiteral("  欢迎光临 "));
        row("secret unchanged", "pushSecret", QStringLiteral(" s3 "), QStringLiteral(" s3 "));
        row("push url unchanged", "pushEndpointUrl", QStringLiteral(" push.example "),
            QStringLiteral(" push.example "));
        row("task time unchanged", "scheduledTaskTime", QStringLiteral("23:30"), QStringLiteral("23:30"));
        row("business start unchanged", "businessDayStartTime", QStringLiteral("0800"), QStringLiteral("0800"));
        row("terminal ids unchanged", "voiceTerminalIds", QStringLiteral(" 3, 3 "), QStringLiteral(" 3, 3 "));
        // A display label is not understood by every choice. 深色 falls back to light here and 低调动画
        // to standard, whereas the wake-up profile, the sensitivity, the verify count and
        // speechMode do accept such labels.
        row("theme Dark", "themeMode", QStringLiteral(" Dark "), QStringLiteral("dark"));
        row("theme 深色", "themeMode", QStringLiteral("深色"), QStringLiteral("light"));
        row("page PURPLE", "pageTheme", QStringLiteral("PURPLE"), QStringLiteral("purple"));
        row("animation 低调动画", "desktopFloatAnimationMode", QStringLiteral("低调动画"), QStringLiteral("standard"));
        row("channel SAPI5", "aiVoiceRecognitionChannel", QStringLiteral("SAPI5"), QStringLiteral("windows"));
        row("profile 方案二", "aiVoiceWakeupProfile", QStringLiteral("方案二"), QStringLiteral("profile2"));
        // Spaces inside the words are removed too, not only at the ends; the comma between the
        // words stays.
        row("wake words compacted", "aiVoiceCustomPaymentWakeWords", QStringLiteral(" 开始 收款, 收钱 "),
            QStringLiteral("开始收款,收钱"));
        row("coupon wake words compacted", "aiVoiceCustomCouponWakeWords", QStringLiteral("a b"), QStringLiteral("ab"));
        row("count 核销两份", "unattendedVerifyCountMode", QStringLiteral("核销两份"), QStringLiteral("2"));
        row("scanner SERIAL", "smartScannerMode", QStringLiteral("SERIAL"), QStringLiteral("serial"));
        row("scanner other", "smartScannerMode", QStringLiteral("usb"), QStringLiteral("command"));
        row("sensitivity 高", "aiVoiceSensitivity", QStringLiteral("高"), QStringLiteral("high"));
        // A wake word outside the known ones is replaced by the default word instead of being kept
        // as typed.
        row("payment wake word unknown", "aiVoicePaymentWakeWord", QStringLiteral("嗨"), QStringLiteral("你好小铃"));
        row("payment wake word known", "aiVoicePaymentWakeWord", QStringLiteral(" 掌柜收款 "),
            QStringLiteral("掌柜收款"));
        row("coupon wake word unknown", "aiVoiceCouponWakeWord", QStringLiteral("x"), QStringLiteral("小铃团购核销"));
        row("speech bogus", "speechMode", QStringLiteral("bogus"), QStringLiteral("real"));
        row("speech NVDA", "speechMode", QStringLiteral(" NVDA "), QStringLiteral("nvda"));
        row("speech 关闭", "speechMode", QStringLiteral("关闭"), QStringLiteral("off"));
        // Group-buy speech has a narrower choice than speechMode: real, system and unknown values
        // all end at sapi5, where speechMode would fall back to real.
        row("group-buy system", "groupBuySpeechMode", QStringLiteral("system"), QStringLiteral("sapi5"));
        row("group-buy real", "groupBuySpeechMode", QStringLiteral("real"), QStringLiteral("sapi5"));
        row("group-buy bogus", "groupBuySpeechMode", QStringLiteral("bogus"), QStringLiteral("sapi5"));
        row("group-buy zdsr", "groupBuySpeechMode", QStringLiteral("zdsr"), QStringLiteral("zdsr"));
        row("group-buy off", "groupBuySpeechMode", QStringLiteral("off"), QStringLiteral("off"));
    }

    void writeRules()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        auto controller = makeController();
        QVERIFY(controller->setProperty(name.toLatin1().constData(), written));
        QCOMPARE(controller->property(name.toLatin1().constData()), expected);
    }

    // The switch mirrors the mode: off means disabled, and any engine means enabled. Writing
    // either one has to update and announce both.
    void speechModeAndSwitchMoveTogether()
    {
        auto c = makeController();
        QCOMPARE(c->speechMode(), QStringLiteral("real"));
        SignalCounter counter(c.get());

        c->setSpeechEnabled(false);
        QCOMPARE(c->speechMode(), QStringLiteral("off"));
        QCOMPARE(counter.notified(), (QStringList { "speechMode", "speechEnabled" }));

        counter.clear();
        c->setSpeechMode(QStringLiteral("nvda"));
        QVERIFY(c->speechEnabled());
        QCOMPARE(counter.notified(), (QStringList { "speechMode", "speechEnabled" }));

        // Switching on again picks the recorded voice, even from another engine.
        counter.clear();
        c->setSpeechEnabled(true);
        QCOMPARE(c->speechMode(), QStringLiteral("real"));
        // speechEnabled was already true, so only the mode notifies. Writing true is therefore not
        // a no-op: it moves nvda to real although the switch itself does not change.
        QCOMPARE(counter.notified(), QStringList { "speechMode" });
    }

    void groupBuySpeechNeverUsesRealOrSystem()
    {
        auto c = makeController();
        // Set before the counter exists, so its own signals stay out of the counts below.
        c->setGroupBuySpeechMode(QStringLiteral("nvda"));
        SignalCounter counter(c.get());
        c->setGroupBuySpeechEnabled(true);
        // As with speechMode, switching on resets the engine, here from nvda to sapi5.
        QCOMPARE(c->groupBuySpeechMode(), QStringLiteral("sapi5"));
        QCOMPARE(counter.notified(), QStringList { "groupBuySpeechMode" });

        counter.clear();
        c->setGroupBuySpeechEnabled(false);
        QCOMPARE(c->groupBuySpeechMode(), QStringLiteral("off"));
        QVERIFY(!c->groupBuySpeechEnabled());
        QCOMPARE(counter.notified(), (QStringList { "groupBuySpeechEnabled", "groupBuySpeechMode" }));

        // The static helper gives the switch priority: with false, any mode yields off; with true,
        // an allowed engine such as skyvoice passes through.
        QCOMPARE(SettingsController::groupBuySpeechModeValue(QStringLiteral("nvda"), false), QStringLiteral("off"));
        QCOMPARE(
            SettingsController::groupBuySpeechModeValue(QStringLiteral("skyvoice"), true), QStringLiteral("skyvoice"));
    }

    void backgroundVerifyNeedsSmartScan()
    {
        auto c = makeController();
        QVERIFY(!c->smartScanEnabled());
        SignalCounter counter(c.get());
        // With smart scan off the requested mode is forced to off. That equals the current value,
        // so nothing is announced.
        c->setBackgroundCouponVerifyMode(QStringLiteral("hotkey"));
        QCOMPARE(c->backgroundCouponVerifyMode(), QStringLiteral("off"));
        QCOMPARE(counter.notified(), QStringList());

        c->setSmartScanEnabled(true);
        // The earlier request was not remembered, so the mode must be written again once the
        // switch is on.
        c->setBackgroundCouponVerifyMode(QStringLiteral(" HOTKEY "));
        QCOMPARE(c->backgroundCouponVerifyMode(), QStringLiteral("hotkey"));

        counter.clear();
        // Switching off also resets the dependent mode and announces both, so no background mode
        // is left active without smart scan.
        c->setSmartScanEnabled(false);
        QCOMPARE(c->backgroundCouponVerifyMode(), QStringLiteral("off"));
        QCOMPARE(counter.notified(), (QStringList { "smartScanEnabled", "backgroundCouponVerifyMode" }));
    }

    void sharedRemindersNeedReminders()
    {
        auto c = makeController();
        // Refused while reminders are off, and not remembered either: the write is repeated below
        // once the main switch is on.
        c->setReminderSharedTasksEnabled(true);
        QVERIFY(!c->reminderSharedTasksEnabled());
        c->setReminderTasksEnabled(true);
        c->setReminderSharedTasksEnabled(true);
        QVERIFY(c->reminderSharedTasksEnabled());

        SignalCounter counter(c.get());
        // Turning the main switch off takes the shared one with it, the same dependency as smart
        // scan and background verification.
        c->setReminderTasksEnabled(false);
        QVERIFY(!c->reminderSharedTasksEnabled());
        QCOMPARE(counter.notified(), (QStringList { "reminderTasksEnabled", "reminderSharedTasksEnabled" }));
    }

    void crossProgramShortcutIsTheScanShortcut()
    {
        auto c = makeController();
        // Records the signals directly because SignalCounter cannot show their sequence.
        QStringList order;
        connect(c.get(), &SettingsController::scanShortcutChanged, this, [&order] { order << "scan"; });
        connect(c.get(), &SettingsController::crossProgramScanShortcutChanged, this, [&order] { order << "cross"; });
        c->setCrossProgramScanShortcut(QStringLiteral(" Ctrl+F2 "));
        QCOMPARE(c->scanShortcut(), QStringLiteral("Ctrl+F2"));
        QCOMPARE(c->crossProgramScanShortcut(), QStringLiteral("Ctrl+F2"));
        QCOMPARE(order, (QStringList { "scan", "cross" }));
        c->setScanShortcut(QStringLiteral("Ctrl+F3"));
        QCOMPARE(c->crossProgramScanShortcut(), QStringLiteral("Ctrl+F3"));
        // Two signals per write: both names notify whichever of them was written, since they share
        // one value.
        QCOMPARE(order.size(), 4);
    }

    void apiAddressIgnoresWrites()
    {
        auto c = makeController();
        const QString before = c->apiBaseUrl();
        QVERIFY(!before.isEmpty());
        SignalCounter counter(c.get());
        // Returns true because the property has a write accessor; it is the setter that leaves the
        // address alone. Compare systemDarkMode, where the same call fails.
        QVERIFY(c->setProperty("apiBaseUrl", QStringLiteral("https://elsewhere.example/")));
        QCOMPARE(c->apiBaseUrl(), before);
        QCOMPARE(counter.notified(), QStringList());
    }

    void systemDarkModeIsSetByTheProgram()
    {
        auto c = makeController();
        QVERIFY(!c->systemDarkMode());
        // Refused by the property system, while the C++ setter used below works. The second call
        // with the same value must not notify again.
        QVERIFY(!c->setProperty("systemDarkMode", true));
        QSignalSpy spy(c.get(), &SettingsController::systemDarkModeChanged);
        c->setSystemDarkMode(true);
        c->setSystemDarkMode(true);
        QVERIFY(c->systemDarkMode());
        QCOMPARE(spy.count(), 1);
    }

    void constructionTakesTheRecordSilently()
    {
        const SettingsRecord record = recordWith([](SettingsValues& v) {
            v.aiVoiceCustomPaymentWakeWords = QStringLiteral("开始 收款");
            // An engine that group-buy speech does not allow, combined with an enabled switch: the
            // engine is replaced by sapi5 and the switch stays on.
            v.groupBuySpeechMode = SpeechMode::Real;
            v.groupBuySpeechEnabled = true;
            v.speechMode = SpeechMode::Zdsr;
            v.businessDayStartTime = QStringLiteral("7:30");
            v.printerName = QStringLiteral(" Receipt ");
            v.pushEndpointUrl = QUrl(QStringLiteral("https://push.example/hook"));
            v.themeMode = QStringLiteral("dark");
        });
        SettingsController c(m_store.get(), record);
        QCOMPARE(c.aiVoiceCustomPaymentWakeWords(), QStringLiteral("开始收款"));
        QCOMPARE(c.groupBuySpeechMode(), QStringLiteral("sapi5"));
        QVERIFY(c.groupBuySpeechEnabled());
        QCOMPARE(c.speechMode(), QStringLiteral("zdsr"));
        QVERIFY(c.speechEnabled());
        QCOMPARE(c.businessDayStartTime(), QStringLiteral("07:30"));
        QCOMPARE(c.pushEndpointUrl(), QStringLiteral("https://push.example/hook"));
        QCOMPARE(c.themeMode(), QStringLiteral("dark"));
        // Before any printer query the list holds just the configured printer, with its name
        // trimmed. With no printer configured it is empty, as the second controller shows.
        QCOMPARE(c.availablePrinterNames(), QStringList { QStringLiteral("Receipt") });
        QCOMPARE(c.wechatCouponsJson(), QStringLiteral("[]"));
        QVERIFY(c.statusMessage().isEmpty());
        QVERIFY(c.errorMessage().isEmpty());
        QVERIFY(c.lastBackupPath().isEmpty());

        SettingsController noPrinter(m_store.get(), recordWith([](SettingsValues&) {}));
        QCOMPARE(noPrinter.availablePrinterNames(), QStringList());
    }

    void reloadNotifiesOnlyWhatChangedInTheFile()
    {
        auto c = makeController();
        // Saved straight through the store, behind the controller's back, so the file and the
        // controller differ in exactly these two values.
        QVERIFY(m_store->save(recordWith([](SettingsValues& v) {
            v.themeMode = QStringLiteral("dark");
            v.sapiVolume = 40;
        })));
        SignalCounter counter(c.get());
        QVERIFY(c->reload());
        QCOMPARE(c->themeMode(), QStringLiteral("dark"));
        QCOMPARE(c->sapiVolume(), 40);
        QCOMPARE(counter.notified(), (QStringList { "themeMode", "sapiVolume" }));
        // Reading the file is not a save, so settingsSaved stays silent.
        QCOMPARE(counter.saved(), 0);
    }

    void loadStepSettlesDependentValues()
    {
        auto c = makeController();
        c->setSmartScanEnabled(true);
        c->setBackgroundCouponVerifyMode(QStringLiteral("hotkey"));
        c->setReminderTasksEnabled(true);
        c->setReminderSharedTasksEnabled(true);
        // Both main switches are on before and after the reload, so the loaded dependent values
        // have to survive it. For group-buy speech the record says disabled, and the mode has to
        // follow to off.
        QVERIFY(m_store->save(recordWith([](SettingsValues& v) {
            v.smartScanEnabled = true;
            v.backgroundCouponVerifyMode = QStringLiteral("system");
            v.reminderTasksEnabled = true;
            v.reminderSharedTasksEnabled = true;
            v.groupBuySpeechEnabled = false;
            v.pageTheme = QStringLiteral("blue");
        })));
        QVERIFY(c->reload());
        QCOMPARE(c->backgroundCouponVerifyMode(), QStringLiteral("system"));
        QVERIFY(c->reminderSharedTasksEnabled());
        QCOMPARE(c->groupBuySpeechMode(), QStringLiteral("off"));
        QVERIFY(!c->groupBuySpeechEnabled());
        QCOMPARE(c->pageTheme(), QStringLiteral("blue"));
    }

    void discardRestoresStoredValues()
    {
        auto c = makeController();
        c->setThemeMode(QStringLiteral("dark"));
        c->setSapiSpeed(77);
        c->setSpeechMode(QStringLiteral("off"));
        // Created after the edits, so it sees only what discardChanges() does to the message.
        QSignalSpy status(c.get(), &SettingsController::statusMessageChanged);
        QVERIFY(c->discardChanges());
        // Nothing has been saved yet, so the stored values are the defaults.
        QCOMPARE(c->themeMode(), QStringLiteral("light"));
        QCOMPARE(c->sapiSpeed(), 10);
        QCOMPARE(c->speechMode(), QStringLiteral("real"));
        QCOMPARE(c->statusMessage(), QStringLiteral("已取消未保存修改"));
        // A single change: the message is not set and then altered again within one discard.
        QCOMPARE(status.count(), 1);

        // A plain reload clears the message instead of reporting a discard.
        QVERIFY(c->reload());
        QVERIFY(c->statusMessage().isEmpty());
    }

    // Nothing edited, or an edit set back by hand: nothing is thrown away, and nothing is said.
    void discardWithoutAnEditSaysNothing()
    {
        auto c = makeController();
        QSignalSpy status(c.get(), &SettingsController::statusMessageChanged);
        QVERIFY(c->discardChanges());
        QVERIFY(c->statusMessage().isEmpty());
        const QString theme = c->themeMode();
        c->setThemeMode(QStringLiteral("dark"));
        // Whether there is something to discard is judged by value, not by whether a setter was
        // called: dark and then back to the old theme counts as no edit.
        c->setThemeMode(theme);
        QVERIFY(c->discardChanges());
        QVERIFY(c->statusMessage().isEmpty());
        QCOMPARE(status.count(), 0);
    }

    // The next action takes the last one's report away and leaves the edits as they are.
    void clearMessagesKeepsTheEdits()
    {
        auto c = makeController();
        // Succeeds on untouched defaults, although push is on without an address;
        // untouchedPushSettingsDoNotBlockOtherSaves() covers that rule.
        QVERIFY(c->save());
        QCOMPARE(c->statusMessage(), QStringLiteral("设置已保存"));
        c->setSapiSpeed(77);
        c->clearMessages();
        QVERIFY(c->statusMessage().isEmpty());
        QVERIFY(c->errorMessage().isEmpty());
        QCOMPARE(c->sapiSpeed(), 77);
    }

    // Each row pairs an edit of a default controller with the exact message save() must give.
    // Checks that come before the intended one have to pass, which is why rows for later settings
    // call makeSavable() first.
    void saveRejects_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("message");

        QTest::newRow("serial scanner without port") << Edit([](SettingsController& c) {
            c.setSmartScanEnabled(true);
            c.setSmartScannerMode(QStringLiteral("serial"));
            // The setter trims the port to nothing, so a name made of spaces counts as no port.
            c.setSerialScannerPortName(QStringLiteral("  "));
        }) << QStringLiteral("串口模式下请选择智能扫码盒COM口");
        QTest::newRow("push without endpoint") << Edit([](SettingsController& c) {
            c.setPushEnabled(true);
            // The setter keeps these spaces; it is save() that treats a blank address as missing.
            // The secret is filled in, so it cannot be the cause.
            c.setPushEndpointUrl(QStringLiteral("   "));
            c.setPushSecret(QStringLiteral("s"));
        }) << QStringLiteral("请先输入推送地址");
        QTest::newRow("push endpoint invalid") << Edit([](SettingsController& c) {
            c.setPushEnabled(true);
            // A scheme with no host is present but unusable, which gives a different message from
            // a blank address.
            c.setPushEndpointUrl(QStringLiteral("http://"));
            c.setPushSecret(QStringLiteral("s"));
        }) << QStringLiteral("推送地址无效");
        QTest::newRow("push without secret") << Edit([](SettingsController& c) {
            c.setPushEnabled(true);
            // An address without a scheme is good enough to pass, so the check reaches the secret,
            // which is blank.
            c.setPushEndpointUrl(QStringLiteral("push.example.com"));
            c.setPushSecret(QStringLiteral("  "));
        }) << QStringLiteral("请先输入推送密钥");
        QTest::newRow("order subscription over https") << Edit([](SettingsController& c) {
            makeSavable(c);
            c.setWebSocketUrl(QStringLiteral("https://api.example/ws"));
        }) << QStringLiteral("订单订阅地址无效，请使用 ws:// 或 wss:// 地址");
        QTest::newRow("order subscription empty") << Edit([](SettingsController& c) {
            makeSavable(c);
            c.setWebSocketUrl(QString());
        }) << QStringLiteral("订单订阅地址无效，请使用 ws:// 或 wss:// 地址");
        QTest::newRow("scheduled time unreadable") << Edit([](SettingsController& c) {
            makeSavable(c);
            // The time is judged only while the task is enabled; with the task off, unreadable
            // text is saved as it is.
            c.setScheduledTaskEnabled(true);
            c.setScheduledTaskTime(QStringLiteral("25:99"));
        }) << QStringLiteral("时间格式输入不正确，请使用 2330 这样的 HHmm 格式");
        QTest::newRow("coupon list not JSON") << Edit([](SettingsController& c) {
            makeSavable(c);
            c.setWechatCouponsJson(QStringLiteral("[{"));
        }) << QStringLiteral("微信优惠券配置格式不正确");
        QTest::newRow("coupon rule invalid (feature off)") << Edit([](SettingsController& c) {
            makeSavable(c);
            // The list is checked even when the feature is off. The space inside the tag is what
            // makes this rule invalid.
            c.setWechatCouponsEnabled(false);
            c.setWechatCouponsJson(QStringLiteral("[{\"name\":\"a\",\"tag\":\"a b\",\"thresholdCents\":1,"
                                                  "\"mode\":\"exact\"}]"));
        }) << QStringLiteral("微信优惠券名称、优惠标记、门槛金额、使用日期、时间或活动有效期无效");
        QTest::newRow("first failing check wins") << Edit([](SettingsController& c) {
            // The scanner, push and subscription settings are all wrong here; the scanner is
            // checked first and its message alone is reported.
            c.setSmartScanEnabled(true);
            c.setSmartScannerMode(QStringLiteral("serial"));
            c.setPushEnabled(true);
            c.setPushEndpointUrl(QString());
            c.setWebSocketUrl(QStringLiteral("ftp://x"));
        }) << QStringLiteral("串口模式下请选择智能扫码盒COM口");
    }

    void saveRejects()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, message);
        auto c = makeController();
        edit(*c);
        // Taken after the edit and before save(), so it holds the values as the setters left them.
        // Calling the lambda on the spot allows the map to be const.
        const QVariantMap before = [&c] {
            QVariantMap values;
            for (const QString& name : declaredProperties)
                values.insert(name, c->property(name.toLatin1().constData()));
            return values;
        }();
        SignalCounter counter(c.get());
        QVERIFY(!c->save());
        QCOMPARE(c->errorMessage(), message);
        QVERIFY(c->statusMessage().isEmpty());
        QCOMPARE(counter.saved(), 0);
        // The folder is new for every row, so a missing file proves that the refused save wrote
        // nothing.
        QVERIFY(!QFile::exists(configPath()));
        // The user's edits stay for correcting.
        for (const QString& name : declaredProperties) {
            // errorMessage is the one property a refused save may change; all the others,
            // statusMessage included, must match the snapshot.
            if (name != QLatin1String("errorMessage"))
                QCOMPARE(c->property(name.toLatin1().constData()), before.value(name));
        }
    }

    void saveRejectsAnInvalidApiAddress()
    {
        // The property ignores writes, so an invalid address can reach the controller only through
        // the record it is built from.
        SettingsController c(m_store.get(), recordWith([](SettingsValues& v) {
            v.apiBaseUrl = QUrl();
            v.pushEnabled = false;
        }));
        QVERIFY(!c.save());
        QCOMPARE(c.errorMessage(), QStringLiteral("API 地址无效"));
    }

    // Feeds untidy but acceptable input through save() and compares two results: what the
    // properties show afterwards and what the store holds. They differ on purpose for the push
    // address.
    void saveWritesNormalisedSettings()
    {
        auto c = makeController();
        c->setPushEnabled(true);
        c->setPushEndpointUrl(QStringLiteral("push.example.com"));
        c->setPushSecret(QStringLiteral("secret-1"));
        c->setWebSocketUrl(QStringLiteral("WS://orders.example:8080/ws/main"));
        // The two times end in different forms: the business day as HH:mm, so 800 becomes 08:00,
        // and the task time as HHmm, so 23:30 becomes 2330.
        c->setBusinessDayStartTime(QStringLiteral("800"));
        c->setScheduledTaskEnabled(true);
        c->setScheduledTaskTime(QStringLiteral(" 23:30 "));
        c->setScheduledTaskType(1);
        c->setThemeMode(QStringLiteral("dark"));
        c->setSpeechMode(QStringLiteral("nvda"));
        c->setGroupBuySpeechMode(QStringLiteral("zdsr"));
        c->setWechatCouponsEnabled(true);
        // Untidy in several ways: spaces around the name, the threshold as a string, and days that
        // are unsorted with 3 given twice.
        c->setWechatCouponsJson(QStringLiteral(" [ {\"name\":\" 满十 \",\"tag\":\"T1\",\"thresholdCents\":\"1000\","
                                               "\"mode\":\"atLeast\",\"days\":[3,1,3]} ] "));

        SignalCounter counter(c.get());
        QVERIFY2(c->save(), qPrintable(c->errorMessage()));
        QCOMPARE(c->statusMessage(), QStringLiteral("设置已保存"));
        QVERIFY(c->errorMessage().isEmpty());
        QCOMPARE(counter.saved(), 1);
        QCOMPARE(c->businessDayStartTime(), QStringLiteral("08:00"));
        QCOMPARE(c->scheduledTaskTime(), QStringLiteral("2330"));
        // The list is written back in compact form with keys in alphabetical order and absent
        // fields filled in, so it begins with activityEndAt although the input had no such key.
        // Days 3,1,3 become 1,3, and the threshold turns into a number.
        QVERIFY(c->wechatCouponsJson().startsWith(QLatin1String("[{\"activityEndAt\":\"\"")));
        QVERIFY(c->wechatCouponsJson().contains(QLatin1String("\"days\":[1,3]")));
        QVERIFY(c->wechatCouponsJson().contains(QLatin1String("\"thresholdCents\":1000")));
        QCOMPARE(counter.count("businessDayStartTime"), 1);
        QCOMPARE(counter.count("scheduledTaskTime"), 1);
        QCOMPARE(counter.count("wechatCouponsJson"), 1);
        // Properties are not reloaded from the record after a save.
        QCOMPARE(c->pushEndpointUrl(), QStringLiteral("push.example.com"));

        const SettingsRecord stored = m_store->load(defaultSettings());
        // The scheme is added in the stored record only; the property still shows the address as
        // typed.
        QCOMPARE(stored.pushEndpointUrl(), QUrl(QStringLiteral("http://push.example.com")));
        QCOMPARE(stored.pushSecret(), QStringLiteral("secret-1"));
        QCOMPARE(stored.webSocketUrl(), QUrl(QStringLiteral("ws://orders.example:8080/ws/main")));
        QCOMPARE(stored.businessDayStartTime(), QStringLiteral("08:00"));
        QCOMPARE(stored.scheduledTaskTime(), QStringLiteral("2330"));
        QCOMPARE(stored.scheduledTaskType(), 1);
        QCOMPARE(stored.themeMode(), QStringLiteral("dark"));
        QCOMPARE(stored.speechMode(), SpeechMode::Nvda);
        QCOMPARE(stored.groupBuySpeechMode(), SpeechMode::Zdsr);
        QVERIFY(stored.groupBuySpeechEnabled());
        QCOMPARE(stored.wechatCouponsJson(), c->wechatCouponsJson());

        // Saving the same again changes no setting; only the message is cleared and set anew.
        counter.clear();
        QVERIFY(c->save());
        QCOMPARE(counter.notified(), QStringList { "statusMessage" });
        // settingsSaved reports a completed save, not a changed value, so it is sent again even
        // though no setting differs.
        QCOMPARE(counter.saved(), 1);
    }

    // A fresh station has push on with no address: a theme or printer change must still be
    // stored, while an edit of the push values themselves is checked as before.
    void untouchedPushSettingsDoNotBlockOtherSaves()
    {
        auto c = makeController();
        // Both checks pin down the starting point of this case: should the defaults change, the
        // save below would no longer prove anything.
        QVERIFY(c->pushEnabled());
        QVERIFY(c->pushEndpointUrl().isEmpty());
        c->setPageTheme(QStringLiteral("purple"));
        QVERIFY(c->save());
        QVERIFY(c->errorMessage().isEmpty());
        const SettingsRecord stored = m_store->load(defaultSettings());
        QCOMPARE(stored.pageTheme(), QStringLiteral("purple"));
        QVERIFY(stored.pushEnabled());

        // Editing one push value brings the whole group under the checks, and the missing address
        // is reported before anything else.
        c->setPushSecret(QStringLiteral("s"));
        QVERIFY(!c->save());
        QCOMPARE(c->errorMessage(), QStringLiteral("请先输入推送地址"));
        c->setPushEndpointUrl(QStringLiteral("http://"));
        QVERIFY(!c->save());
        QCOMPARE(c->errorMessage(), QStringLiteral("推送地址无效"));
        // Neither refused save reached the file, so the secret typed above is not in the store.
        QCOMPARE(m_store->load(defaultSettings()).pushSecret(), QString());
    }

    void saveKeepsAnUnreadableTimeWhileTheTaskIsOff()
    {
        auto c = makeController();
        makeSavable(*c);
        c->setScheduledTaskEnabled(false);
        c->setScheduledTaskTime(QStringLiteral("later"));
        QVERIFY(c->save());
        QCOMPARE(c->scheduledTaskTime(), QStringLiteral("later"));
        // Stored as typed too, so reopening the settings shows it again.
        QCOMPARE(m_store->load(defaultSettings()).scheduledTaskTime(), QStringLiteral("later"));
        c->setScheduledTaskTime(QStringLiteral(" 930 "));
        QVERIFY(c->save());
        // Trimmed but not padded: 930 stays three digits, while 7:05 below becomes 0705 in both
        // the property and, through it, the next display.
        QCOMPARE(m_store->load(defaultSettings()).scheduledTaskTime(), QStringLiteral("930"));
        c->setScheduledTaskTime(QStringLiteral("7:05"));
        QVERIFY(c->save());
        QCOMPARE(c->scheduledTaskTime(), QStringLiteral("0705"));
        // Enabled with no time is allowed: the task simply has nothing to arm.
        c->setScheduledTaskEnabled(true);
        c->setScheduledTaskTime(QString());
        QVERIFY(c->save());
    }

    void saveReportsAStoreFailure()
    {
        // A regular file where the settings folder should be.
        const QString blocker = m_folders->root() + QStringLiteral("/blocked");
        QFile file(blocker);
        // Opening for writing creates the file. A folder of the same name then cannot be made,
        // which forces the failure without relying on access rights.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A store of its own, declared before the controller that points to it so that it is
        // destroyed after it.
        SettingsStore store(m_legacy.get(), blocker + QStringLiteral("/config.json"));
        SettingsController c(&store, store.load(defaultSettings()));
        makeSavable(c);
        SignalCounter counter(&c);
        QVERIFY(!c.save());
        // The message names the folder that could not be created, not the config file inside it.
        QCOMPARE(c.errorMessage(), QStringLiteral("无法创建目录：") + blocker);
        QCOMPARE(counter.saved(), 0);
    }

    void printerListRefreshes()
    {
        auto c = makeController();
        c->setPrinterName(QStringLiteral("Gone"));
        auto printers = std::make_unique<FakeSystemPrinters>();
        // Ownership moves to the controller below; this plain pointer keeps the fake reachable and
        // is valid only as long as the controller holds it.
        FakeSystemPrinters* fake = printers.get();
        // Unsorted, with b twice, and the default printer is deliberately not among the names.
        fake->names = { QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("b") };
        fake->defaultName = QStringLiteral("Kitchen");
        c->setSystemPrinters(std::move(printers));

        QSignalSpy spy(c.get(), &SettingsController::availablePrinterNamesChanged);
        c->refreshAvailablePrinterNames();
        // The default printer comes first even though the system list lacks it, followed by the
        // other names sorted and without the duplicate. The configured printer Gone is not added.
        QCOMPARE(c->availablePrinterNames(), (QStringList { "Kitchen", "A", "b" }));
        QCOMPARE(spy.count(), 1);
        c->refreshAvailablePrinterNames();
        // The second refresh asks the system again, as the query count shows, but an equal list is
        // not announced.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(fake->queries, 2);
        // A configured printer that the system does not list stays selected; refreshing never
        // edits the setting.
        QCOMPARE(c->printerName(), QStringLiteral("Gone"));
    }

    void couponMatchingUsesCurrentValues()
    {
        auto c = makeController();
        // A fixed date makes the weekday rule predictable. The controller receives only a pointer,
        // so moving the clock later takes effect at once.
        FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0))); // a Monday
        c->setClock(&clock);
        // One rule applies by itself from 1000 cents on day 1, Monday; the other is manual and has
        // no weekday limit.
        c->setWechatCouponsJson(QStringLiteral(
            "[{\"name\":\"auto\",\"tag\":\"A1|A2\",\"thresholdCents\":1000,\"mode\":\"atLeast\",\"days\":[1]},"
            "{\"name\":\"pick\",\"tag\":\"M1\",\"thresholdCents\":500,\"mode\":\"manual\"}]"));
        QCOMPARE(c->matchingWechatCouponsJson(1500, false), QStringLiteral("[]")); // feature off

        c->setWechatCouponsEnabled(true);
        // With false only rules that apply by themselves are returned: 1500 reaches 1000 on a
        // Monday, so auto matches. With true only the manual rule comes back.
        const QJsonArray automatic
            = QJsonDocument::fromJson(c->matchingWechatCouponsJson(1500, false).toUtf8()).array();
        QCOMPARE(automatic.size(), 1);
        QCOMPARE(automatic.first().toObject().value(QStringLiteral("tag")).toString(), QStringLiteral("A1|A2"));
        const QJsonArray manual = QJsonDocument::fromJson(c->matchingWechatCouponsJson(1500, true).toUtf8()).array();
        QCOMPARE(manual.size(), 1);
        QCOMPARE(manual.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("pick"));
        // An amount of zero or less matches nothing, in either mode.
        QCOMPARE(c->matchingWechatCouponsJson(0, true), QStringLiteral("[]"));
        QCOMPARE(c->matchingWechatCouponsJson(-1, false), QStringLiteral("[]"));

        clock.current = clock.current.addDays(1); // Tuesday: the weekly rule rests
        QCOMPARE(c->matchingWechatCouponsJson(1500, false), QStringLiteral("[]"));

        // One broken rule switches every rule off.
        c->setWechatCouponsJson(c->wechatCouponsJson().replace(QLatin1String("\"M1\""), QLatin1String("\"M 1\"")));
        QCOMPARE(c->matchingWechatCouponsJson(1500, true), QStringLiteral("[]"));
    }
};

// Provides main() with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(tst_SettingsController)
#include "tst_SettingsController.moc"
