// One poll of 100 store-platform push events through the station, from the poll to the last
// acknowledgement: the controller's poll through the signing frame, the pipeline announcing each
// event (a recording voice), persisting its key and acknowledging it. Beside it the floor: the same
// poll and 100 acknowledgements sent one after the other by a bare QtHttpClient with the same token.
#include "BenchTable.h"
#include "StorePlatformBench.h"

#include "FakeStorePlatform.h"
#include "NotificationPipeline.h"
#include "RecordingSpeechService.h"
#include "StorePlatformSession.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString eventsPath = u"api/open/v1/push/events"_s;
// A batch of verification events, new to the station in every round.
void queueBatch(FakeStorePlatform& platform, int round, int batchSize)
{
    for (int i = 0; i < batchSize; ++i) {
        const QString id = u"ev-%1-%2"_s.arg(round).arg(i);
        platform.queuePushEvent(QJsonObject { { u"id"_s, id }, { u"type"_s, u"verify"_s },
            { u"payload"_s,
                QJsonObject { { u"verifyNo"_s, u"V-%1-%2"_s.arg(round).arg(i) },
                    { u"productName"_s, u"双人下午茶套餐"_s }, { u"quantity"_s, 1 }, { u"orderNo"_s, id } } } });
    }
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The log lines are formatted as in the station, then dropped instead of flooding the table.
    qInstallMessageHandler(dropMessage);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int batchSize = options.quick ? 25 : 100;
    QTemporaryDir dir;
    FakeStorePlatform platform;
    if (!dir.isValid() || !platform.start())
        qFatal("no fake store platform");
    platform.openPushQueue();

    StorePlatformBenchClient client(platform, dir);
    QSettings& settings = client.settings;
    GroupBuyRepository& repository = client.repository;
    SettingsStore store(&settings, dir.filePath(u"config.json"_s));
    GroupBuyController groupBuy(&repository, &settings);
    if (!signInToStorePlatform(platform, groupBuy, u"bench"_s, u"pw"_s, u"store-1"_s))
        qFatal("store-platform sign-in failed");
    const QString clientId = repository.zelPushClientId();

    RecordingSpeechService speech;
    // The station's pipeline, and one that keeps the handled keys in memory only, to show the share of
    // the settings file write at the end of each poll.
    const auto makePipeline = [&](QSettings* keyFile) {
        NotificationPipeline::Dependencies deps;
        deps.settingsStore = &store;
        deps.groupBuy = &groupBuy;
        deps.settings = keyFile;
        deps.speakGroupBuy = [&speech](const QString& text) { return speech.speak(text); };
        deps.zelPushClientId = clientId;
        return std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
    };
    const std::unique_ptr<NotificationPipeline> pipeline = makePipeline(&settings);
    const std::unique_ptr<NotificationPipeline> memoryPipeline = makePipeline(nullptr);
    NotificationPipeline* active = pipeline.get();
    QObject::connect(&groupBuy, &GroupBuyController::zelPushEventReceived, &app,
        [&active](const QString& id, const QString& type, const QJsonObject& payload) {
            active->handleZelPushEvent(id, type, payload);
        });
    QObject::connect(
        &groupBuy, &GroupBuyController::zelPushPollFinished, &app, [&active] { active->saveHandledPushKeys(); });

    // Login and device registration happen once, outside the samples.
    if (!groupBuy.pollZelPushEvents(clientId))
        qFatal("first poll failed");
    const QString token = QString::fromUtf8(platform.requestsTo(eventsPath).constLast().header("authorization"));
    // The fake's own checks run in this process: both sides are measured without them.
    platform.checkSignatures = false;
    platform.requireSignature = false;

    int round = 0;
    const auto station = [&] {
        queueBatch(platform, ++round, batchSize);
        const qsizetype acksBefore = platform.pushAcks().size();
        QEventLoop loop;
        bool success = false;
        const auto finished
            = QObject::connect(&groupBuy, &GroupBuyController::zelPushPollFinished, &loop, [&](bool ok) {
                  success = ok;
                  loop.quit();
              });
        const double start = bench::nowSeconds();
        if (!groupBuy.pollZelPushEventsAsync(clientId))
            qFatal("poll refused");
        // The acknowledgements run inside the poll's completion, so its finish follows the last one.
        loop.exec();
        const double seconds = bench::nowSeconds() - start;
        QObject::disconnect(finished);
        if (!success || platform.pushAcks().size() - acksBefore != batchSize || platform.pendingPushEventCount() != 0)
            qFatal("the station did not acknowledge the whole batch");
        return seconds * 1000.0;
    };

    QtHttpClient bare(platform.apiBaseUrl());
    QObject context;
    const auto floor = [&] {
        queueBatch(platform, ++round, batchSize);
        QEventLoop loop;
        QStringList ids;
        int failed = 0;
        ApiRequest poll;
        poll.path = u"%1?clientId=%2&limit=%3"_s.arg(eventsPath, QString::fromUtf8(QUrl::toPercentEncoding(clientId)))
                        .arg(batchSize);
        poll.headers.insert(u"Authorization"_s, token);
        poll.headers.insert(u"X-Open-Client-Id"_s, clientId);
        std::function<void(int)> ackNext = [&](int index) {
            if (index == ids.size()) {
                loop.quit();
                return;
            }
            ApiRequest ack;
            ack.method = ApiRequest::Post;
            ack.path = u"%1/%2/ack"_s.arg(eventsPath, QString::fromUtf8(QUrl::toPercentEncoding(ids.at(index))));
            ack.headers.insert(u"Authorization"_s, token);
            ack.headers.insert(u"X-Open-Client-Id"_s, clientId);
            ack.body = QJsonObject { { u"clientId"_s, clientId } };
            bare.sendAsync(ack, &context, [&, index](ApiResult result) {
                if (!result.isSuccess())
                    ++failed;
                ackNext(index + 1);
            });
        };
        const double start = bench::nowSeconds();
        bare.sendAsync(poll, &context, [&](ApiResult result) {
            for (const QJsonValue& event : result.data().toObject().value(u"records"_s).toArray())
                ids.append(event.toObject().value(u"id"_s).toString());
            ackNext(0);
        });
        loop.exec();
        const double seconds = bench::nowSeconds() - start;
        if (failed > 0 || ids.size() != batchSize || platform.pendingPushEventCount() != 0)
            qFatal("the floor did not acknowledge the whole batch");
        return seconds * 1000.0;
    };

    bench::Figure ours { u"pollZelPushEventsAsync to the last ack"_s, u"ms"_s, {}, false };
    bench::Figure inMemory { u"the same, keys not written"_s, u"ms"_s, {}, false };
    bench::Figure peer { u"bare QtHttpClient: poll + %1 acks"_s.arg(batchSize), u"ms"_s, {}, false };
    // The three take turns, so a busy spell on a shared machine falls on all rather than on one.
    for (int i = 0; i < options.repetitions; ++i) {
        ours.samples << station();
        active = memoryPipeline.get();
        inMemory.samples << station();
        active = pipeline.get();
        peer.samples << floor();
    }
    bench::printTable(
        u"bench_zel_push: a poll of %1 verification events, spoken, persisted and acknowledged"_s.arg(batchSize), ours,
        peer, u"at most 2x the floor's time"_s);
    bench::printNote(u"keys kept in memory only (no settings file): median %1 ms, %2x the floor's time"_s
                         .arg(inMemory.median(), 0, 'f', 1)
                         .arg(inMemory.median() / peer.median(), 0, 'f', 2));
    bench::printNote(u"announcements recorded: %1; persisted keys: %2"_s.arg(speech.spokenTexts.size())
                         .arg(settings.value(QLatin1String(handledPushKeysSettingsKey)).toStringList().size()));
    return 0;
}
