#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Readers that classify, key and voice the store platform's push events and read its retail payment results.
namespace ZelEventReaders {

QString readZelOrderNo(const QJsonObject& object);
QString readProductName(const QJsonObject& object);
QString readVerifyNo(const QJsonObject& object);
// The first positive quantity, searched depth first through the quantity wrappers; 1 when none.
qint32 readVerifyQuantity(const QJsonObject& object);

bool isZelReversalEvent(const QString& type);
bool isZelVerifyEvent(const QString& type, const QJsonObject& payload);
bool isZelNonTicketOrder(const QJsonObject& payload);
bool isZelPaidEvent(const QString& type, const QJsonObject& payload);
QString zelPushDedupKey(const QString& eventId, const QString& type, const QJsonObject& payload);
QString zelPaidSpeechText(const QJsonObject& payload);
QString zelVerifySpeechText(const QJsonObject& payload);

bool isZelRetailPaid(const QJsonObject& result);
bool isZelRetailPaymentFailed(const QJsonObject& result);
QString readZelRetailOrderNo(const QJsonObject& result);
// Normalised payment order numbers of the result, its order and its payment, without repeats.
QStringList readZelPaymentOrderNos(const QJsonObject& result);

} // namespace ZelEventReaders
