/*
 * Checks how a recording device is picked from a list of audio inputs and which names are offered
 * for selection. Both tests share a few named inputs, some of which carry the computer's own sound
 * (loopback) and must not be recorded from. A configured name is tried first, then an automatic
 * choice that passes over loopback inputs and prefers a microphone to a line input. A failure
 * comes back as a message for the user.
 */
#include "ScriptedAudioInputs.h"
#include "voice/MicrophoneChoice.h"

#include <QTest>

namespace {

const AudioInputEntry stereoMix { QStringLiteral("立体声混音 (Realtek High Definition Audio)") };
// The only entry with its second member set. The rows use it as the system default that the
// automatic choice has to pass over.
const AudioInputEntry monitorDefault { QStringLiteral("Monitor of Built-in Audio"), true };
const AudioInputEntry usbMicrophone { QStringLiteral("USB Microphone") };
const AudioInputEntry lineIn { QStringLiteral("Line In") };
// Contains the word Microphone but also Speaker, and counts as loopback, so the loopback test has
// to come before any preference for microphones.
const AudioInputEntry speakerMicrophone { QStringLiteral("Speaker Microphone Combo") };

} // namespace

class tst_MicrophoneChoice : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void names_data();
    void names();
};

void tst_MicrophoneChoice::choice_data()
{
    QTest::addColumn<QList<AudioInputEntry>>("inputs");
    QTest::addColumn<QString>("microphoneName");
    QTest::addColumn<QString>("chosen"); // empty: none
    QTest::addColumn<QString>("error");

    const QString configuredLoopback = QStringLiteral("当前选择的是电脑内部声音输入，请在AI语音设置里改选麦克风。");
    const QString allLoopback = QStringLiteral("系统默认录音设备是电脑内部声音输入，请在Windows声音设置里启用麦克风。");

    // A configured loopback input ends the search with its own message, even though a usable
    // microphone is in the list.
    QTest::newRow("configured loopback refused, others not tried")
        << QList { stereoMix, usbMicrophone } << stereoMix.description << QString() << configuredLoopback;
    QTest::newRow("configured microphone")
        << QList { lineIn, usbMicrophone } << lineIn.description << lineIn.description << QString();
    // Configured names match case-sensitively, so this one counts as absent. The automatic choice
    // then prefers the USB microphone although the line input comes first.
    QTest::newRow("configured name in another case: automatic choice")
        << QList { lineIn, usbMicrophone } << QStringLiteral("line in") << usbMicrophone.description << QString();
    QTest::newRow("configured microphone gone: automatic choice")
        << QList { monitorDefault, usbMicrophone } << QStringLiteral("Gone Mic") << usbMicrophone.description
        << QString();
    QTest::newRow("loopback default, microphone next")
        << QList { monitorDefault, lineIn, usbMicrophone } << QString() << usbMicrophone.description << QString();
    QTest::newRow("loopback default, line input next")
        << QList { monitorDefault, lineIn } << QString() << lineIn.description << QString();
    QTest::newRow("speaker and microphone counts as loopback")
        << QList { speakerMicrophone, lineIn } << QString() << lineIn.description << QString();
    QTest::newRow("only loopback inputs")
        << QList { monitorDefault, stereoMix } << QString() << QString() << allLoopback;
    // The element type is spelled out because an empty brace list gives the compiler nothing to
    // deduce it from.
    QTest::newRow("no inputs") << QList<AudioInputEntry> {} << QString() << QString()
                               << QStringLiteral("未检测到可用麦克风");
}

void tst_MicrophoneChoice::choice()
{
    QFETCH(QList<AudioInputEntry>, inputs);
    QFETCH(QString, microphoneName);
    QFETCH(QString, chosen);
    QFETCH(QString, error);
    ScriptedAudioInputs provider;
    provider.inputs = inputs;
    const AudioInputChoice choice = chooseAudioInput(provider, microphoneName);
    // Success and error exclude each other: in these rows a chosen device comes with an empty
    // error, and a missing one with a message.
    QCOMPARE(choice.found(), !chosen.isEmpty());
    QCOMPARE(choice.description, chosen);
    QCOMPARE(choice.error, error);
}

void tst_MicrophoneChoice::names_data()
{
    QTest::addColumn<QList<AudioInputEntry>>("inputs");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("names");

    // Names are trimmed before they are compared, so the padded USB name is a repeat and the one
    // made of spaces is blank.
    QTest::newRow("loopback, blank and repeated names left out") << QList { monitorDefault, usbMicrophone,
        AudioInputEntry { QStringLiteral("  ") }, stereoMix, AudioInputEntry { QStringLiteral(" USB Microphone ") },
        lineIn } << QString() << QStringList { usbMicrophone.description, lineIn.description };
    QTest::newRow("absent configured microphone listed first")
        << QList { usbMicrophone, lineIn } << QStringLiteral("Desk Mic")
        << QStringList { QStringLiteral("Desk Mic"), usbMicrophone.description, lineIn.description };
    // A configured name already in the list is neither moved to the front nor listed twice.
    QTest::newRow("present configured microphone keeps its place") << QList { usbMicrophone,
        lineIn } << lineIn.description << QStringList { usbMicrophone.description, lineIn.description };
}

void tst_MicrophoneChoice::names()
{
    QFETCH(QList<AudioInputEntry>, inputs);
    QFETCH(QString, configured);
    QFETCH(QStringList, names);
    QCOMPARE(microphoneNames(inputs, configured), names);
}

QTEST_GUILESS_MAIN(tst_MicrophoneChoice)
#include "tst_MicrophoneChoice.moc"
